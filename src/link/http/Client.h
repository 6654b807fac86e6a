#pragma once
// The object-protocol transport: reads (GET) and writes (PUT) of object paths, many at a time over
// libcurl's multi interface on the caller's thread, with address groups to build path lists from and
// an optional cache of small replies. Not for use from two threads at once.
#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/http/CacheNode.h"
#include "link/http/ClientHandle.h"
#include "link/http/RequestQueue.h"
#include "link/http/TransferExceptions.h"
#include "link/jboe/Object.h"

namespace jboe {

class Client {
public:
    using Handle = ClientHandle;
    using CacheNode = jboe::CacheNode;
    using RequestQueue = jboe::RequestQueue;
    using Paths = std::vector<std::string>;
    using Objects = std::vector<Object>;
    enum class Mode { read, write };

    static constexpr std::size_t poolSize = 16;
    static constexpr std::size_t cacheLimit = 512;             // largest reply body kept in the cache
    static constexpr std::size_t textLimit = 16 * 1024 * 1024; // largest text reply body
    // Largest jboe reply body: far above any real reply, low enough that a card sending without end
    // fails its read long before memory runs out (the decoder also bounds the values of one body).
    static constexpr std::size_t replyLimit = 64 * 1024 * 1024;
    static constexpr long transferTimeoutMs = 12000;

    Client();
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Forgets address groups, queued requests and the cache, and turns caching off; handles stay.
    void reset();
    void setCaching(bool on);
    // The limit of each later transfer, in milliseconds (0: none); transferTimeoutMs until changed.
    void setTransferTimeout(long ms) { transferTimeout_ = ms; }
    long transferTimeout() const { return transferTimeout_; }
    bool caching() const { return caching_; }

    int registerAddressGroup(const Paths& basePaths);
    Paths addressGroup(int group) const;
    // out += base + suffix for every suffix (outer) and every base path of the group (inner).
    void expandAddressGroup(int group, const Paths& suffixes, Paths& out) const;
    // The same over the base paths that contain fragment.
    void expandAddressGroupMatching(int group, const std::string& fragment, const Paths& suffixes,
                                    Paths& out) const;

    // Each returns once every request it queued has completed. Paths and objects must stay alive and
    // unchanged until then. results: empty is filled with one value per path, a multiple of the path
    // count reads every path that many times.
    void get(const Paths& paths, Objects& results);
    // values: a multiple of the path count writes several values per path, a divisor of it one value
    // to several paths.
    void put(const Paths& paths, const Objects& values);
    void putAll(const Paths& paths, const Object& value);
    // As putAll, for a write that must reach every card whatever one of them answers: a failed
    // request keeps none of the others from starting; every failure is listed in the BadTransfer.
    void putEach(const Paths& paths, const Object& value);
    void getGroup(int group, const std::string& key, Objects& results);

    // For owners that queue single requests themselves and then call perform.
    virtual RequestQueue& queueFor(const std::string& path);
    virtual void perform(Mode mode);

    // All requests of one card share a queue: the path up to the "/" after "card/" and the card name.
    static std::string queueKey(const std::string& path);
    // An "X-Cache-Invalidate" item as a path of the same form as the request path it came with.
    static std::string resolvePath(const std::string& requestPath, const std::string& item);

private:
    struct Outcome {
        std::set<int> errors;
        std::set<int> warnings;
        std::set<int> socketErrors; // errno of the failed transfers that libcurl knows one of
        std::vector<FailedRequest> failed;
    };
    // Notes the failure of the handle's request in the outcome; its body is not cached.
    static void fail(Outcome& outcome, Handle& handle, int code, int socketError = 0);

    void makeMultiHandle();
    const std::deque<std::string>& group(int index) const;
    void expandArguments(const Paths& paths, const Object* objects, std::size_t count);
    void applyCache(Mode mode);
    int startPending(Mode mode);
    Handle* handleFor(RequestQueue& queue);
    Handle* acquireHandle();
    void configureHandle(Handle& handle);
    void startRequest(Handle& handle, const RequestQueue::Request& request, Mode mode);
    void finishRequest(const CURLMsg& message, Outcome& outcome);
    void readReply(Handle& handle, Outcome& outcome);
    void waitForSockets();
    void discardLeftovers() noexcept;
    void release(Handle& handle) noexcept;

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t onUpload(char* data, std::size_t size, std::size_t count, void* user);
    static curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address);

    std::deque<std::deque<std::string>> groups_;
    std::map<std::string, RequestQueue> queues_;
    std::array<std::unique_ptr<Handle>, poolSize> pool_;
    std::size_t poolIndex_ = 0;
    CacheNode cache_;
    bool caching_ = false;
    bool everyRequest_ = false; // a failure does not stop the requests still queued (putEach)
    long transferTimeout_ = transferTimeoutMs;
    CURLM* multi_ = nullptr; // made for the first transfer
    // Queue numbers mark busy handles; counting over the client's life keeps them unique even for
    // queues that were numbered in earlier runs.
    unsigned queueCounter_ = 0;
};

} // namespace jboe
