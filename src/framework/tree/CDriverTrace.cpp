// Starting the XML trace at Initialize, and where its stylesheet is looked for.
#include <filesystem>

#include "framework/config/IviRoot.h"
#include "framework/errors/CErrorReporter.h"
#include "framework/tree/CDriver.h"

namespace framework {

namespace {

constexpr int kCannotOpenFile = 4;

} // namespace

HRESULT CDriver::StartTrace() {
    const HRESULT hr = traceSink_->Start(identifier, TraceFolder());
    if (SUCCEEDED(hr) || traceSink_->UnopenedPath().empty()) return hr;
    // The code says what kept the file from being made; the text is the framework's, with the file.
    CErrorReporter* reporter = GetErrorReporter();
    std::string text;
    if (!reporter) return hr;
    if (HRESULT formatted = reporter->FormatMessageFromTable(kCannotOpenFile, {}, text); FAILED(formatted))
        return formatted;
    return reporter->ReportHResult(hr, text + "\r\n" + traceSink_->UnopenedPath());
}

std::string CDriver::TraceFolder() {
    const std::string components = JoinPath(IviStandardRootDir(), "Components");
    const std::string company = JoinPath(components, kCompanyName);
    std::error_code ec;
    if (std::filesystem::is_directory(company, ec)) return company;
    return JoinPath(components, kFrameworkMakerFolder);
}

} // namespace framework
