// The object-protocol device link: each operation maps onto the owned jboe::Client. The client
// takes vectors, the device link's lists are deques; the conversion happens here, once.
#include "link/device/HTTPClientManager.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>

namespace {

jboe::Client::Paths toPaths(const PathList& list) {
    return jboe::Client::Paths(list.begin(), list.end());
}

jboe::Client::Objects toObjects(const ObjectList& list) {
    return jboe::Client::Objects(list.begin(), list.end());
}

// Runs its action however the scope is left.
template <typename Action> struct OnExit {
    Action action;
    ~OnExit() { action(); }
};
template <typename Action> OnExit(Action) -> OnExit<Action>;

long clampedMs(std::int64_t ms) {
    return static_cast<long>(std::min<std::int64_t>(ms, LONG_MAX));
}

// Runs a read on a working copy of the results (so the client's sizing rules apply to what the
// caller passed) and moves the values back, also when the run raises: the values that arrived stay
// the caller's, and a target the card left alone (204) holds what it held before.
template <typename Read> void readInto(ObjectList& results, Read read) {
    jboe::Client::Objects values(std::make_move_iterator(results.begin()),
                                 std::make_move_iterator(results.end()));
    const OnExit moveBack{[&] {
        results.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    }};
    read(values);
}

} // namespace

HTTPClientManager::HTTPClientManager() = default;

HTTPClientManager::~HTTPClientManager() = default;

void HTTPClientManager::reset() {
    forgetCards();
    client_.reset();
}

void HTTPClientManager::setCaching(bool enabled) {
    client_.setCaching(enabled);
}

std::int32_t HTTPClientManager::registerAddressGroup(const PathList& basePaths) {
    return client_.registerAddressGroup(toPaths(basePaths));
}

PathList HTTPClientManager::getAddressGroup(std::int32_t group) {
    const jboe::Client::Paths paths = client_.addressGroup(group);
    return PathList(paths.begin(), paths.end());
}

PathList HTTPClientManager::withKey(const PathList& basePaths, const std::string& key) {
    PathList paths;
    for (const std::string& base : basePaths)
        paths.push_back(base + key);
    return paths;
}

jboe::Client::Paths HTTPClientManager::expandGroup(std::int32_t group, const PathList& keys) {
    jboe::Client::Paths paths;
    client_.expandAddressGroup(group, toPaths(keys), paths);
    return paths;
}

// No matching base path leaves the list empty, which the client refuses as "empty arguments"
// before any transfer.
jboe::Client::Paths HTTPClientManager::expandMatching(std::int32_t group, const std::string& card,
                                                      const std::string& key) {
    jboe::Client::Paths paths;
    client_.expandAddressGroupMatching(group, card, {key}, paths);
    return paths;
}

void HTTPClientManager::getPathsKey(const PathList& basePaths, const std::string& key, ObjectList& results) {
    getAddresses(withKey(basePaths, key), results);
}

void HTTPClientManager::getGroupKeys(std::int32_t group, const PathList& keys, ObjectList& results) {
    const jboe::Client::Paths paths = expandGroup(group, keys);
    readInto(results, [&](jboe::Client::Objects& values) { client_.get(paths, values); });
}

void HTTPClientManager::getCardKey(std::int32_t group, const std::string& card, const std::string& key,
                                   jboe::Object& result) {
    const jboe::Client::Paths paths = expandMatching(group, card, key);
    if (paths.empty()) throw jboe::EmptyTransfer("empty arguments");
    // The first request reads into the caller's value itself, so that it keeps what arrived when
    // the run raises and stays as it was when the card answers without a value.
    jboe::Client::Objects values(paths.size());
    values.front() = std::move(result);
    const OnExit moveBack{[&] { result = std::move(values.front()); }};
    client_.get(paths, values);
}

void HTTPClientManager::getGroupKey(std::int32_t group, const std::string& key, ObjectList& results) {
    readInto(results, [&](jboe::Client::Objects& values) { client_.getGroup(group, key, values); });
}

void HTTPClientManager::getAddresses(const PathList& paths, ObjectList& results) {
    const jboe::Client::Paths list = toPaths(paths);
    readInto(results, [&](jboe::Client::Objects& values) { client_.get(list, values); });
}

void HTTPClientManager::getAddress(const std::string& path, ObjectList& results) {
    getAddresses(PathList{path}, results);
}

void HTTPClientManager::getValue(const std::string& path, jboe::Object& result) {
    client_.queueFor(path).pending.push_back({&path, &result});
    client_.perform(jboe::Client::Mode::read);
}

void HTTPClientManager::putPathsKey(const PathList& basePaths, const std::string& key,
                                    const ObjectList& values) {
    putAddresses(withKey(basePaths, key), values);
}

void HTTPClientManager::putPathsKeyAll(const PathList& basePaths, const std::string& key,
                                       const jboe::Object& value) {
    putAddressesAll(withKey(basePaths, key), value);
}

void HTTPClientManager::putGroupKeys(std::int32_t group, const PathList& keys, const ObjectList& values) {
    client_.put(expandGroup(group, keys), toObjects(values));
}

void HTTPClientManager::putGroupKeysAll(std::int32_t group, const PathList& keys, const jboe::Object& value) {
    client_.putAll(expandGroup(group, keys), value);
}

void HTTPClientManager::putCardKey(std::int32_t group, const std::string& card, const std::string& key,
                                   const jboe::Object& value) {
    client_.putAll(expandMatching(group, card, key), value);
}

void HTTPClientManager::putGroupKey(std::int32_t group, const std::string& key, const ObjectList& values) {
    client_.put(expandGroup(group, {key}), toObjects(values));
}

void HTTPClientManager::putGroupKeyAll(std::int32_t group, const std::string& key,
                                       const jboe::Object& value) {
    client_.putAll(expandGroup(group, {key}), value);
}

void HTTPClientManager::putAddresses(const PathList& paths, const ObjectList& values) {
    client_.put(toPaths(paths), toObjects(values));
}

void HTTPClientManager::putAddressesAll(const PathList& paths, const jboe::Object& value) {
    client_.putAll(toPaths(paths), value);
}

void HTTPClientManager::putAddress(const std::string& path, const ObjectList& values) {
    putAddresses(PathList{path}, values);
}

void HTTPClientManager::putValueWithin(const std::string& path, const jboe::Object& value,
                                       std::int64_t timeoutMs) {
    // The limit holds for this one write and is put back however it ends.
    const long saved = client_.transferTimeout();
    const OnExit restore{[&] { client_.setTransferTimeout(saved); }};
    if (saved > 0 && timeoutMs > saved) client_.setTransferTimeout(clampedMs(timeoutMs));
    putValue(path, value);
}

// Every write is under way at once, one transfer per card, and each card's outcome is its own: a
// card that never answers holds no other card's write.
std::vector<ClientManager::PathOutcome>
HTTPClientManager::putEachWithin(const PathList& paths, const jboe::Object& value, std::int64_t timeoutMs) {
    std::vector<PathOutcome> outcomes(paths.size());
    if (paths.empty()) return outcomes;
    const long saved = client_.transferTimeout();
    const OnExit restore{[&] { client_.setTransferTimeout(saved); }};
    if (saved <= 0 || timeoutMs < saved)
        client_.setTransferTimeout(clampedMs(std::max<std::int64_t>(timeoutMs, 1)));
    try {
        client_.putEach(toPaths(paths), value);
    } catch (const jboe::CheckTransfer&) {
        // a status below 400 other than 200: the writes were taken
    } catch (const jboe::BadTransfer& e) {
        if (e.failedRequests().empty()) {
            // the run itself failed: no write is known to have arrived
            for (PathOutcome& outcome : outcomes)
                outcome.failure = std::current_exception();
            return outcomes;
        }
        for (const jboe::FailedRequest& failed : e.failedRequests())
            for (std::size_t i = 0; i < paths.size(); ++i) {
                if (paths[i] != failed.path || outcomes[i].failure) continue;
                outcomes[i].answered = failed.code != CURLE_OPERATION_TIMEDOUT;
                std::set<int> socketErrors;
                if (failed.socketError != 0) socketErrors.insert(failed.socketError);
                outcomes[i].failure = std::make_exception_ptr(
                    jboe::BadTransfer("error during transfer", {failed.code}, socketErrors, {failed}));
                break;
            }
    }
    return outcomes;
}

void HTTPClientManager::setExchangeLimitMs(std::int64_t ms) {
    if (ms > 0) client_.setTransferTimeout(clampedMs(ms));
}

bool HTTPClientManager::getValueWithin(const std::string& path, jboe::Object& result,
                                       std::int64_t timeoutMs) {
    const long saved = client_.transferTimeout();
    const OnExit restore{[&] { client_.setTransferTimeout(saved); }};
    // A limit of 0 would mean none at all.
    if (saved <= 0 || timeoutMs < saved)
        client_.setTransferTimeout(clampedMs(std::max<std::int64_t>(timeoutMs, 1)));
    try {
        getValue(path, result);
    } catch (const jboe::BadTransfer& e) {
        // Only a transfer cut by its limit is a card that did not answer in time; a timed-out
        // transfer's connection goes with it, so no late reply can answer a later request.
        if (e.codes() != std::set<int>{CURLE_OPERATION_TIMEDOUT}) throw;
        return false;
    }
    return true;
}

void HTTPClientManager::putValue(const std::string& path, const jboe::Object& value) {
    // The queue holds one pointer type for both directions; a write only reads its object.
    client_.queueFor(path).pending.push_back({&path, const_cast<jboe::Object*>(&value)});
    client_.perform(jboe::Client::Mode::write);
}
