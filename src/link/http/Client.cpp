/*
 * Sets up the transport and turns path lists into queued requests. get, put and putAll check their
 * sizes, sort the requests into one queue per card and call perform, which runs them. The queues
 * hold pointers into the caller's paths and objects, so neither container may be resized or
 * destroyed before perform returns. Address groups are lists of base paths that the expand methods
 * join with suffixes to make such path lists.
 */
#include "link/http/Client.h"

#include "link/http/CurlGlobal.h"

namespace jboe {

// The multi handle is made for the first transfer: a session that never sends (a simulated one)
// makes no handle of libcurl's, and so no socket.
Client::Client() {
    if (const CURLcode init = curlGlobalResult(); init != CURLE_OK)
        throw BadTransfer("failed to initialize network stack", init);
}

Client::~Client() {
    for (auto& handle : pool_) {
        // libcurl wants an easy handle taken out of the multi handle before either of them is
        // cleaned up. The slots are null afterwards, so the reset below finds no handle to
        // release.
        if (handle && handle->busy) curl_multi_remove_handle(multi_, handle->easy);
        handle.reset();
    }
    reset();
    if (multi_) curl_multi_cleanup(multi_);
}

void Client::makeMultiHandle() {
    multi_ = newMultiHandle();
    if (!multi_) throw BadTransfer("failed to allocate network handle");
}

void Client::reset() {
    // Numbers given out by registerAddressGroup end here: the next group registered is 0 again, so
    // an old index either throws or names a new group.
    groups_.clear();
    queues_.clear();
    for (auto& handle : pool_) {
        if (handle && handle->busy) release(*handle);
    }
    cache_.clear();
    caching_ = false;
}

void Client::setCaching(bool on) {
    if (!on) cache_.clear();
    caching_ = on;
}

int Client::registerAddressGroup(const Paths& basePaths) {
    groups_.emplace_back(basePaths.begin(), basePaths.end());
    return static_cast<int>(groups_.size() - 1);
}

const std::deque<std::string>& Client::group(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= groups_.size())
        throw BadTransfer("invalid address group", index);
    return groups_[static_cast<std::size_t>(index)];
}

Client::Paths Client::addressGroup(int index) const {
    const auto& bases = group(index);
    return Paths(bases.begin(), bases.end());
}

void Client::expandAddressGroup(int index, const Paths& suffixes, Paths& out) const {
    const auto& bases = group(index);
    // Bases A and B with suffixes x and y give Ax, Bx, Ay, By; results read over such a list come
    // in that order.
    for (const auto& suffix : suffixes)
        for (const auto& base : bases)
            out.push_back(base + suffix);
}

void Client::expandAddressGroupMatching(int index, const std::string& fragment, const Paths& suffixes,
                                        Paths& out) const {
    const auto& bases = group(index);
    for (const auto& suffix : suffixes)
        for (const auto& base : bases)
            if (base.find(fragment) != std::string::npos) out.push_back(base + suffix);
}

std::string Client::queueKey(const std::string& path) {
    const auto card = path.find("card/");
    // The search starts behind "card/", so "/x/card/7/port" gives "/x/card/7". Without a card the
    // key ends at the first "/" from index 4 on: "/abcd/e" gives "/abcd". A path with no such "/"
    // is its own key.
    const auto slash = card != std::string::npos ? path.find('/', card + 5) : path.find('/', 4);
    return slash == std::string::npos ? path : path.substr(0, slash);
}

Client::RequestQueue& Client::queueFor(const std::string& path) {
    return queues_[queueKey(path)];
}

// Pairs n paths with `count` objects: a multiple of n gives each path count / n consecutive objects,
// a divisor of n gives each object n / count consecutive paths.
void Client::expandArguments(const Paths& paths, const Object* objects, std::size_t count) {
    // Callers have ruled out an empty path list, which would make the divisions below divide by
    // zero.
    const std::size_t n = paths.size();
    if (count % n == 0) {
        // Two paths and six objects give k = 3: objects 0 to 2 go to the first path, 3 to 5 to the
        // second.
        const std::size_t k = count / n;
        for (std::size_t i = 0; i < count; ++i)
            queueFor(paths[i / k]).pending.push_back({&paths[i / k], const_cast<Object*>(&objects[i])});
        return;
    }
    if (n % count != 0) throw BadTransfer("failed to expand arguments");
    // Six paths and two objects give k = 3: the first three paths share object 0, the others
    // object 1.
    const std::size_t k = n / count;
    for (std::size_t i = 0; i < n; ++i)
        queueFor(paths[i]).pending.push_back({&paths[i], const_cast<Object*>(&objects[i / k])});
}

void Client::get(const Paths& paths, Objects& results) {
    if (paths.empty()) throw EmptyTransfer("empty arguments");
    // Sized before queueing, since growing the vector later would move the objects the requests
    // point to.
    if (results.empty()) results.resize(paths.size());
    // expandArguments would also accept a divisor of the path count, but then several replies
    // would be read into one object.
    if (results.size() % paths.size() != 0) throw BadTransfer("mismatched argument sizes");
    expandArguments(paths, results.data(), results.size());
    perform(Mode::read);
}

// Writes only read their objects; the queue holds one pointer type for both directions.
void Client::put(const Paths& paths, const Objects& values) {
    if (paths.empty() || values.empty()) throw EmptyTransfer("empty arguments");
    if (values.size() % paths.size() != 0 && paths.size() % values.size() != 0)
        throw BadTransfer("mismatched argument sizes");
    expandArguments(paths, values.data(), values.size());
    perform(Mode::write);
}

void Client::putAll(const Paths& paths, const Object& value) {
    if (paths.empty()) throw EmptyTransfer("empty arguments");
    for (const auto& path : paths)
        queueFor(path).pending.push_back({&path, const_cast<Object*>(&value)});
    perform(Mode::write);
}

void Client::putEach(const Paths& paths, const Object& value) {
    everyRequest_ = true;
    // perform may leave by an exception; the guard clears the flag on that way too, so that later
    // writes stop at a failure again.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{everyRequest_};
    putAll(paths, value);
}

void Client::getGroup(int index, const std::string& key, Objects& results) {
    // The local list outlives its requests because get returns only after perform.
    Paths paths;
    expandAddressGroup(index, {key}, paths);
    get(paths, results);
}

} // namespace jboe
