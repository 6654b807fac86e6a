// Starting the XML trace at Initialize, and where its stylesheet is looked for.
#include <filesystem>

#include "framework/config/IviRoot.h"
#include "framework/tree/CDriver.h"

namespace framework {

HRESULT CDriver::StartTrace() {
    return traceSink_->Start(identifier, TraceFolder());
}

std::string CDriver::TraceFolder() {
    const std::string components = JoinPath(IviStandardRootDir(), "Components");
    const std::string company = JoinPath(components, kCompanyName);
    std::error_code ec;
    if (std::filesystem::is_directory(company, ec)) return company;
    return JoinPath(components, kFrameworkMakerFolder);
}

} // namespace framework
