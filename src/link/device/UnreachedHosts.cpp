#include "link/device/UnreachedHosts.h"

#include <curl/curl.h>

#include "link/device/LinkErrors.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/http/TransferExceptions.h"

namespace {

// The causes a user can act on, by the transfer result that tells them.
struct NamedCause {
    int code;
    const char* cause;
};
constexpr NamedCause kCauses[] = {
    {CURLE_COULDNT_CONNECT, "connection refused"},
    {CURLE_OPERATION_TIMEDOUT, "time-out"},
    {CURLE_COULDNT_RESOLVE_HOST, "name resolution failed"},
};

} // namespace

std::string causeOfReadFailure(const std::exception& failure) {
    if (const auto* transfer = dynamic_cast<const jboe::BadTransfer*>(&failure)) {
        for (const NamedCause& named : kCauses)
            if (transfer->codes().count(named.code) != 0) return named.cause;
    }
    return failure.what();
}

void UnreachedHosts::record(const std::string& host, const std::exception& failure) {
    for (const auto& [known, cause] : hosts_)
        if (known == host) return;
    hosts_.emplace_back(host, causeOfReadFailure(failure));
}

std::string UnreachedHosts::elaboration() const {
    std::string text;
    for (const auto& [host, cause] : hosts_) {
        if (!text.empty()) text += "; ";
        text += host + ": " + cause;
    }
    return text;
}

void UnreachedHosts::raiseNoModules(const ErrorManager* errors) const {
    if (hosts_.empty()) raiseLinkError(E_ZELTOSWITCH_NO_MODULES_INITIALIZED, {}, errors);
    raiseLinkErrorWith(E_ZELTOSWITCH_NO_MODULES_INITIALIZED, elaboration(), errors);
}
