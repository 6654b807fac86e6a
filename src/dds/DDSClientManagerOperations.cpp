// The reads and writes of the DDS device link. Each call is one request on the configuration topic;
// the operations differ only in the nodes they address, the path and value lists and the exchange.
// Every DDS failure becomes a driver error in one place (guarded).
#include <algorithm>
#include <climits>
#include <cstdint>

#include "dds/ConfigurationRequest.h"
#include "dds/DDSClientManager.h"
#include "dds/DDSConfigurationTopic.h"
#include "dds/DDSException.h"
#include "link/device/LinkErrors.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/http/TransferExceptions.h"

namespace {

constexpr ErrorCode kInternal = E_ZELTOSWITCH_INTERNAL;
// Raised by guarded for a missed deadline and compared again in getValueWithin to tell a time-out
// from other failures, so both places must use the same code.
constexpr ErrorCode kTimeout = E_ZELTOSWITCH_TIMEOUT;

// The paths are wrapped in a group without nodes just so that groupWithKey does the joining; the
// callers address nodeList() instead.
PathList withKey(const PathList& basePaths, const std::string& key) {
    return groupWithKey(DDSAddressGroup{{}, basePaths}, key).basePaths;
}

// Keeps the group's order and tests for card as a plain substring anywhere in the base path, so an
// empty card keeps every path and an unknown one gives an empty list. The key is appended as it
// stands, with no separator added.
PathList matchingWithKey(const DDSAddressGroup& group, const std::string& card, const std::string& key) {
    PathList out;
    for (const std::string& base : group.basePaths)
        if (base.find(card) != std::string::npos) out.push_back(base + key);
    return out;
}

// The texts between "(" and ")" after the first "args" of a device message, cut at ","; the whole
// message when it names no arguments. Never reads past the end of the message.
std::vector<std::string> remoteInserts(const std::string& message) {
    std::string arguments = message;
    const auto args = message.find("args");
    if (args != std::string::npos) {
        // The search starts at "args", so a parenthesis earlier in the message is not mistaken for
        // the argument list. For "Bad (x) args(7,abc)" the inserts are "7", "abc" and three empty
        // texts.
        const auto open = message.find('(', args);
        if (open != std::string::npos) {
            const auto close = message.find(')', open);
            arguments =
                message.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
    }
    // Always five entries, because rethrowRemoteError reads indexes 0 to 4 without a check;
    // further pieces are dropped.
    std::vector<std::string> inserts(5);
    const std::deque<std::string> pieces = splitAtChar(arguments, ',');
    for (std::size_t i = 0; i < inserts.size() && i < pieces.size(); ++i)
        inserts[i] = pieces[i];
    return inserts;
}

} // namespace

// Leaves only by an exception. Codes 404 and 405 keep the device's own message and skip the text
// lookup; any other code goes out unchanged with a text formatted for it.
void DDSClientManager::rethrowRemoteError(const DDSRemoteException& e) const {
    const std::int32_t code = e.code();
    if (code == 404 || code == 405) throw jboe::BadTransfer(e.what(), code);
    const ErrorManager& texts = linkErrorTexts(errorTexts());
    std::string text;
    // If splitting or formatting with five inserts throws, the whole device message becomes the
    // single insert, so the device's code still reaches the caller.
    try {
        const std::vector<std::string> inserts = remoteInserts(e.what());
        text = texts.formatMessage(code, inserts[0], inserts[1], inserts[2], inserts[3], inserts[4]);
    } catch (const std::exception&) {
        text = texts.formatMessage(code, e.what());
    }
    throw InternalException(code, text);
}

// The handlers run from derived to base: DDSRemoteException and DDSTimeoutException are both
// DDSExceptions and would lose their own treatment if the general handler came first. Exceptions
// of other types pass through unchanged.
template <class Operation> void DDSClientManager::guarded(Operation operation) const {
    try {
        operation();
    } catch (const DDSRemoteException& e) {
        rethrowRemoteError(e);
    } catch (const DDSTimeoutException&) {
        throw InternalException(kTimeout,
                                linkErrorTexts(errorTexts()).formatMessage(kTimeout, "Timeout exceeded."));
    } catch (const DDSException& e) {
        // The plain failures carry no driver code of their own; their message stays the insert.
        const ErrorCode code = e.code() == 0 ? kInternal : e.code();
        throw InternalException(code, linkErrorTexts(errorTexts()).formatMessage(code, e.what()));
    }
}

// Returns once the addressed nodes have answered. The request goes to all of them before any reply
// is read, so an error from one node undoes nothing at the others, and after a time-out some may
// still have carried it out.
void DDSClientManager::write(const std::vector<std::string>& nodes, const PathList& paths,
                             const ObjectList& values) {
    guarded([&] {
        // Built anew for each call, since the exchange alters it: the node count in sequenceNum is
        // replaced by the sequence number, and hosts ends at the last node.
        topic::OrvConfiguration request = buildOrvConfigurationRequest(nodes, paths, values);
        topic_->request(request, requestTimeoutSeconds, requestTimeoutNanoseconds);
    });
}

// Appends to results and does not clear them. A time-out adds nothing, because replies are
// converted only after all have arrived; a value that fails conversion leaves those before it in
// the list.
void DDSClientManager::readList(const std::vector<std::string>& nodes, const PathList& paths,
                                ObjectList& results) {
    guarded([&] {
        topic::OrvConfiguration request = buildOrvConfigurationRequest(nodes, paths);
        topic_->requestValues(request, requestTimeoutSeconds, requestTimeoutNanoseconds, results);
    });
}

// The result is assigned last, so a failed read leaves it as it was. No value at all, or more than
// one in a reply, is an error.
void DDSClientManager::readOne(const std::vector<std::string>& nodes, const PathList& paths,
                               jboe::Object& result) {
    guarded([&] {
        topic::OrvConfiguration request = buildOrvConfigurationRequest(nodes, paths);
        topic_->requestValue(request, requestTimeoutSeconds, requestTimeoutNanoseconds, result);
    });
}

void DDSClientManager::getPathsKey(const PathList& basePaths, const std::string& key, ObjectList& results) {
    getAddresses(withKey(basePaths, key), results);
}

void DDSClientManager::getGroupKeys(std::int32_t index, const PathList& keys, ObjectList& results) {
    // Emptied before the lookup and the exchange, so a failure in either leaves no values of an
    // earlier call.
    results.clear();
    const DDSAddressGroup& g = group(index);
    readList(g.nodeNames, groupWithKeys(g, keys).basePaths, results);
}

// Since readOne refuses a reply with several values, card has to be specific enough to select one
// path per node.
void DDSClientManager::getCardKey(std::int32_t index, const std::string& card, const std::string& key,
                                  jboe::Object& result) {
    const DDSAddressGroup& g = group(index);
    readOne(g.nodeNames, matchingWithKey(g, card, key), result);
}

void DDSClientManager::getGroupKey(std::int32_t index, const std::string& key, ObjectList& results) {
    results.clear();
    const DDSAddressGroup& g = group(index);
    readList(g.nodeNames, groupWithKey(g, key).basePaths, results);
}

void DDSClientManager::getAddresses(const PathList& paths, ObjectList& results) {
    readList(nodeList(), paths, results);
}

void DDSClientManager::getAddress(const std::string& path, ObjectList& results) {
    readList(nodeList(), {path}, results);
}

void DDSClientManager::getValue(const std::string& path, jboe::Object& result) {
    readOne(nodeList(), {path}, result);
}

std::int64_t DDSClientManager::exchangeLimitMs() const {
    // Widened to 64 bits before multiplying, so a large number of seconds cannot overflow. Parts
    // of a millisecond are cut off: 2 s and 500999999 ns give 2500.
    return std::int64_t{requestTimeoutSeconds} * 1000 + requestTimeoutNanoseconds / 1000000;
}

void DDSClientManager::setExchangeLimitMs(std::int64_t ms) {
    // Zero and negative limits are ignored and the current one stays.
    if (ms <= 0) return;
    requestTimeoutSeconds = static_cast<std::int32_t>(std::min<std::int64_t>(ms / 1000, INT32_MAX));
    // The remainder is at most 999, so the product stays below one second and fits 32 bits: 1500
    // ms becomes 1 s and 500000000 ns.
    requestTimeoutNanoseconds = static_cast<std::uint32_t>(ms % 1000) * 1000000;
}

// Returns false only for a time-out, with result untouched; other failures are thrown as in
// getValue.
bool DDSClientManager::getValueWithin(const std::string& path, jboe::Object& result, std::int64_t timeoutMs) {
    // The shorter limit holds for this one exchange and is put back however it ends.
    struct Restore {
        // Both fields are saved as they are, because going through exchangeLimitMs would lose the
        // part below a millisecond.
        DDSClientManager& link;
        std::int32_t seconds;
        std::uint32_t nanoseconds;
        ~Restore() {
            link.requestTimeoutSeconds = seconds;
            link.requestTimeoutNanoseconds = nanoseconds;
        }
    } restore{*this, requestTimeoutSeconds, requestTimeoutNanoseconds};
    // Only ever shortens the limit. A timeout of 0 or less becomes 1 ms, as setExchangeLimitMs
    // would otherwise ignore it and leave the full limit in force.
    if (timeoutMs < exchangeLimitMs()) setExchangeLimitMs(std::max<std::int64_t>(timeoutMs, 1));
    try {
        readOne(nodeList(), {path}, result);
    } catch (const InternalException& e) {
        // A reply that comes later carries this exchange's sequence number: no later one takes it.
        if (e.code != kTimeout) throw;
        return false;
    }
    return true;
}

void DDSClientManager::putPathsKey(const PathList& basePaths, const std::string& key,
                                   const ObjectList& values) {
    putAddresses(withKey(basePaths, key), values);
}

void DDSClientManager::putPathsKeyAll(const PathList& basePaths, const std::string& key,
                                      const jboe::Object& value) {
    putAddressesAll(withKey(basePaths, key), value);
}

void DDSClientManager::putGroupKeys(std::int32_t index, const PathList& keys, const ObjectList& values) {
    const DDSAddressGroup& g = group(index);
    // One full run of the values for each base path: two base paths and the values a, b give a, b,
    // a, b.
    ObjectList repeated;
    for (std::size_t i = 0; i < g.basePaths.size(); ++i)
        repeated.insert(repeated.end(), values.begin(), values.end());
    write(g.nodeNames, groupWithKeys(g, keys).basePaths, repeated);
}

void DDSClientManager::putGroupKeysAll(std::int32_t index, const PathList& keys, const jboe::Object& value) {
    const DDSAddressGroup& g = group(index);
    // The single value is not repeated here as in putGroupKeys; the request builder receives a
    // one-element list beside all the paths.
    write(g.nodeNames, groupWithKeys(g, keys).basePaths, {value});
}

// Several base paths may match card; they all go out in one request with the one value.
void DDSClientManager::putCardKey(std::int32_t index, const std::string& card, const std::string& key,
                                  const jboe::Object& value) {
    const DDSAddressGroup& g = group(index);
    write(g.nodeNames, matchingWithKey(g, card, key), {value});
}

void DDSClientManager::putGroupKey(std::int32_t index, const std::string& key, const ObjectList& values) {
    const DDSAddressGroup& g = group(index);
    write(g.nodeNames, groupWithKey(g, key).basePaths, values);
}

void DDSClientManager::putGroupKeyAll(std::int32_t index, const std::string& key, const jboe::Object& value) {
    const DDSAddressGroup& g = group(index);
    write(g.nodeNames, groupWithKey(g, key).basePaths, {value});
}

void DDSClientManager::putAddresses(const PathList& paths, const ObjectList& values) {
    write(nodeList(), paths, values);
}

void DDSClientManager::putAddressesAll(const PathList& paths, const jboe::Object& value) {
    write(nodeList(), paths, {value});
}

void DDSClientManager::putAddress(const std::string& path, const ObjectList& values) {
    write(nodeList(), {path}, values);
}

void DDSClientManager::putValue(const std::string& path, const jboe::Object& value) {
    write(nodeList(), {path}, {value});
}
