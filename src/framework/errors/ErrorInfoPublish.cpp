// The one place where a report becomes the thread's COM error information.
#include "framework/errors/CErrorReporter.h"
#include "framework/errors/ResultCodes.h"

namespace framework {

HRESULT CErrorReporter::Publish(const ErrorDetails& details) {
    return details.hr == 0 ? DISP_E_EXCEPTION : details.hr;
}

std::string CErrorReporter::PendingErrorDescription() {
    return std::string();
}

} // namespace framework
