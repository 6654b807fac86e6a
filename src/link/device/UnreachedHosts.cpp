/*
 * Keeps a list of the hosts that could not be used, each with a cause in words, and raises driver
 * errors that carry the list. A host enters by record or recordUnresolved, may have its cause
 * reworded by noteSilence, and leaves by answered. Each entry also tells whether the host answered
 * nothing at all, which decides whether its cause may be replaced and whether raiseFor adds the
 * list to its error.
 */
#include "link/device/UnreachedHosts.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include "link/device/LinkErrors.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/http/TransferExceptions.h"
#include "link/tarlo/TarloStatus.h"

namespace {

// The causes a user can act on, by the transfer result that tells them. Each means that the
// transfer never met the host.
struct NamedCause {
    int code;
    const char* cause;
};
constexpr NamedCause kCauses[] = {
    {CURLE_COULDNT_CONNECT, "connection refused"},
    {CURLE_OPERATION_TIMEDOUT, "time-out"},
    {CURLE_COULDNT_RESOLVE_HOST, kNameResolutionFailed},
};
// The socket errors of a connection that found no way to the host; libcurl gives them all as a
// connection that failed.
constexpr int kNoRoute[] = {EHOSTUNREACH, ENETUNREACH};

// The cause of a transfer failure that never met the host; none for one the host answered.
std::optional<std::string> causeOfSilence(const std::set<int>& codes, const std::set<int>& socketErrors) {
    // Tested before the table, since libcurl reports these errors as CURLE_COULDNT_CONNECT and
    // they would otherwise read "connection refused".
    for (int error : kNoRoute)
        if (socketErrors.count(error) != 0) return "no route to host";
    // When a transfer carries several codes, the order of the table decides: a refused connection
    // wins over a time-out.
    for (const NamedCause& named : kCauses)
        if (codes.count(named.code) != 0) return named.cause;
    return std::nullopt;
}

std::optional<std::string> causeOfSilence(const std::exception& failure) {
    // The pointer form of the cast gives null for other exception types, which then count as
    // having no known silence.
    const auto* transfer = dynamic_cast<const jboe::BadTransfer*>(&failure);
    if (transfer == nullptr) return std::nullopt;
    return causeOfSilence(transfer->codes(), transfer->socketErrors());
}

} // namespace

std::string causeOfReadFailure(const std::exception& failure) {
    return causeOfSilence(failure).value_or(failure.what());
}

std::string causeOfFailedRequest(const jboe::FailedRequest& failed) {
    std::set<int> socketErrors;
    // 0 stands for no socket error and must not enter the set.
    if (failed.socketError != 0) socketErrors.insert(failed.socketError);
    const std::set<int> codes{failed.code};
    // With no named cause, a BadTransfer is built only for its message. value_or copies the text
    // before that temporary is destroyed.
    return causeOfSilence(codes, socketErrors)
        .value_or(jboe::BadTransfer("error during transfer", codes).what());
}

std::string causeOfTarloFailure(int status, const ErrorManager* errors) {
    // The same word as in the table above, so that a time-out reads alike whichever protocol met
    // it.
    if (status == TARLO_TIMEOUT) return "time-out";
    return linkErrorTexts(errors).formatMessage(static_cast<ErrorCode>(status));
}

// The pointer leads into the list, so use it before entries are added, removed or sorted.
UnreachedHosts::Host* UnreachedHosts::find(const std::string& host) {
    const auto it =
        std::find_if(hosts_.begin(), hosts_.end(), [&](const Host& known) { return known.host == host; });
    return it == hosts_.end() ? nullptr : &*it;
}

void UnreachedHosts::answered(const std::string& host) {
    std::erase_if(hosts_, [&](const Host& known) { return known.host == host; });
}

void UnreachedHosts::noteSilence(const std::string& host, const std::string& cause) {
    Host* known = find(host);
    // A host that did answer keeps its recorded failure, which says more than a later silence. A
    // host not in the list is not added.
    if (known != nullptr && known->answeredNothing) known->cause = cause;
}

bool UnreachedHosts::noted(const std::string& host) const {
    return std::any_of(hosts_.begin(), hosts_.end(), [&](const Host& known) { return known.host == host; });
}

void UnreachedHosts::record(const std::string& host, const std::exception& failure) {
    // The first failure of a host stays until answered() removes it; later ones are dropped.
    if (noted(host)) return;
    const std::optional<std::string> silence = causeOfSilence(failure);
    // A recognised silence gives the cause and sets answeredNothing; any other failure is kept in
    // its own words with the flag false.
    hosts_.push_back({host, silence.value_or(failure.what()), silence.has_value(), false});
}

void UnreachedHosts::recordUnresolved(const std::string& host) {
    if (!noted(host)) hosts_.push_back({host, kNameResolutionFailed, true, true});
}

bool UnreachedHosts::anyUnresolved() const {
    return std::any_of(hosts_.begin(), hosts_.end(), [](const Host& known) { return known.unresolved; });
}

void UnreachedHosts::putInOrder(const std::vector<std::string>& order) {
    const auto place = [&](const Host& known) {
        // A host missing from the order gets the place order.size(), so it sorts last. With the
        // order a, b the list c, b, a becomes a, b, c. The stable sort keeps such hosts in the
        // sequence they were recorded.
        return std::find(order.begin(), order.end(), known.host) - order.begin();
    };
    std::stable_sort(hosts_.begin(), hosts_.end(),
                     [&](const Host& a, const Host& b) { return place(a) < place(b); });
}

bool UnreachedHosts::answeredNothing(const std::string& host) const {
    for (const Host& known : hosts_)
        if (known.host == host) return known.answeredNothing;
    // A host never recorded counts as not silent, so raiseFor then raises the plain error.
    return false;
}

std::string UnreachedHosts::elaboration() const {
    std::string text;
    for (const Host& known : hosts_) {
        // Puts the separator between entries only, as in "a: time-out; b: connection refused".
        if (!text.empty()) text += "; ";
        text += known.host + ": " + known.cause;
    }
    return text;
}

void UnreachedHosts::raiseNoModules(const ErrorManager* errors) const {
    raise(E_ZELTOSWITCH_NO_MODULES_INITIALIZED, errors);
}

void UnreachedHosts::raise(ErrorCode code, const ErrorManager* errors) const {
    raiseElaborated(code, {}, errors);
}

void UnreachedHosts::raiseFor(ErrorCode code, const std::string& host, const ErrorManager* errors) const {
    // raiseLinkError does not return, so the line below runs only for a silent host. It then lists
    // all the recorded hosts, not just this one.
    if (!answeredNothing(host)) raiseLinkError(code, {}, errors);
    raiseElaborated(code, {}, errors);
}

void UnreachedHosts::raiseUnresolved(const ErrorManager* errors) const {
    raiseElaborated(E_ZELTOSWITCH_INTERNAL, "hostname unreachable", errors);
}

void UnreachedHosts::raiseElaborated(ErrorCode code, const std::string& insert,
                                     const ErrorManager* errors) const {
    // With no host recorded the plain text is raised, which avoids a message ending in "\r\n" and
    // nothing after it.
    if (hosts_.empty()) raiseLinkError(code, insert, errors);
    raiseLinkErrorWith(code, insert, elaboration(), errors);
}
