// The run of the transport: starting queued requests on pooled handles, driving libcurl's multi
// interface until every started transfer has completed, and collecting the outcome.
#include <algorithm>

#include "link/http/Client.h"
#include "platform/StopLine.h"
#include "platform/ThreadCancellation.h"

namespace jboe {
namespace {

constexpr long pollCapMs = 1000;

template <typename Value> void setOption(CURL* easy, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK)
        throw BadTransfer("failed to set-up handle", code);
}

} // namespace

void Client::perform(Mode mode) {
    // Whatever way a run ends, it leaves no request queued and no transfer running that still
    // points at the caller's paths and objects.
    struct Guard {
        Client& client;
        ~Guard() { client.discardLeftovers(); }
    } guard{*this};

    if (!multi_) makeMultiHandle();
    Outcome outcome;
    if (caching_) applyCache(mode);
    int recorded = 0;
    bool first = true;
    for (;;) {
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(multi_, &running); code != CURLM_OK)
            throw BadTransfer("failed to perform transfer", code);
        int started = 0;
        if (first || running != recorded) {
            first = false;
            int left = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi_, &left))
                finishRequest(*message, outcome);
            if (outcome.errors.empty() || everyRequest_) started = startPending(mode);
            recorded = running + started;
        }
        if (recorded <= 0) break;
        if (started == 0) waitForSockets();
        // In a long wait a cancellation acts between two polls, and a pulled stop line ends it
        // there; the guard drops the unfinished transfers, and their connections with them, so no
        // late answer reaches a later request.
        if (cancellation::LongWait::active()) cancellation::longWaitStep();
    }
    if (!outcome.errors.empty())
        throw BadTransfer("error during transfer", outcome.errors, outcome.socketErrors,
                          std::move(outcome.failed));
    if (!outcome.warnings.empty()) throw CheckTransfer("warning during transfer", outcome.warnings);
}

void Client::applyCache(Mode mode) {
    for (auto& [key, queue] : queues_) {
        for (auto& request : queue.pending) {
            if (!request.path) continue;
            if (mode == Mode::write)
                cache_.invalidate(*request.path);
            else if (cache_.lookup(*request.path, *request.object))
                request.path = nullptr;
        }
    }
}

int Client::startPending(Mode mode) {
    int started = 0;
    for (auto& [key, queue] : queues_) {
        while (!queue.pending.empty()) {
            if (!queue.pending.front().path) {
                queue.pending.pop_front();
                continue;
            }
            if (queue.number == 0) queue.number = ++queueCounter_;
            Handle* handle = handleFor(queue);
            if (!handle) break;
            handle->busy = queue.number;
            const auto request = queue.pending.front();
            queue.pending.pop_front();
            startRequest(*handle, request, mode);
            ++started;
        }
    }
    return started;
}

// A queue's idle slot is used first; else one slot is refilled from the pool: an empty one, or one
// whose handle went on to carry another queue's request. A queue's own busy slots are never taken,
// so no card has more than two transfers in flight.
Client::Handle* Client::handleFor(RequestQueue& queue) {
    for (Handle* slot : queue.slots)
        if (slot && slot->busy == 0) return slot;
    int refill = -1;
    if (!queue.slots[1])
        refill = 1;
    else if (!queue.slots[0])
        refill = 0;
    else
        for (int i = 0; i < 2 && refill < 0; ++i)
            if (queue.slots[i]->busy != queue.number) refill = i;
    if (refill < 0) return nullptr;
    Handle* handle = acquireHandle();
    if (handle) queue.slots[refill] = handle;
    return handle;
}

Client::Handle* Client::acquireHandle() {
    for (std::size_t tries = 0; tries < poolSize; ++tries) {
        poolIndex_ = (poolIndex_ + 1) % poolSize;
        auto& slot = pool_[poolIndex_];
        if (!slot) {
            auto handle = std::make_unique<Handle>();
            configureHandle(*handle);
            slot = std::move(handle);
            return slot.get();
        }
        if (slot->busy == 0) return slot.get();
    }
    return nullptr;
}

void Client::configureHandle(Handle& handle) {
    CURL* easy = handle.easy;
    for (const char* header :
         {"Expect:", "Content-Type: application/jboe", "Accept: application/jboe,text/*"}) {
        curl_slist* extended = curl_slist_append(handle.headers, header);
        if (!extended) throw BadTransfer("failed to set-up handle", CURLE_OUT_OF_MEMORY);
        handle.headers = extended;
    }
    setOption(easy, CURLOPT_PRIVATE, static_cast<void*>(&handle));
    setOption(easy, CURLOPT_NOSIGNAL, 1L);
    setOption(easy, CURLOPT_TCP_NODELAY, 1L);
    setOption(easy, CURLOPT_CONNECTTIMEOUT_MS, 0L);
    setOption(easy, CURLOPT_TIMEOUT_MS, transferTimeoutMs);
    // Paths carry no scheme; a host part must never be able to select anything but plain HTTP.
    setOption(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    setOption(easy, CURLOPT_PROTOCOLS_STR, "http");
    setOption(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    // Cards sit on the instrument network and are always reached directly: an empty proxy keeps
    // libcurl from following the proxy variables of the environment.
    setOption(easy, CURLOPT_PROXY, "");
    setOption(easy, CURLOPT_HTTPHEADER, handle.headers);
    setOption(easy, CURLOPT_HEADERFUNCTION, &Client::onHeader);
    setOption(easy, CURLOPT_WRITEFUNCTION, &Client::onBody);
    setOption(easy, CURLOPT_READFUNCTION, &Client::onUpload);
    setOption(easy, CURLOPT_OPENSOCKETFUNCTION, &Client::onOpenSocket);
}

void Client::startRequest(Handle& handle, const RequestQueue::Request& request, Mode mode) {
    handle.clearRequest();
    handle.path = request.path;
    try {
        CURL* easy = handle.easy;
        setOption(easy, CURLOPT_HEADERDATA, static_cast<void*>(&handle));
        setOption(easy, CURLOPT_URL, request.path->c_str());
        setOption(easy, CURLOPT_TIMEOUT_MS, transferTimeout_);
        if (mode == Mode::read) {
            handle.target = request.object;
            handle.decoder.reset(*request.object);
            handle.noStore = !caching_;
            setOption(easy, CURLOPT_WRITEDATA, static_cast<void*>(&handle));
            setOption(easy, CURLOPT_READDATA, static_cast<void*>(nullptr));
            setOption(easy, CURLOPT_HTTPGET, 1L);
        } else {
            handle.encoder.reset(*request.object);
            handle.noStore = true;
            setOption(easy, CURLOPT_READDATA, static_cast<void*>(&handle));
            setOption(easy, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
            setOption(easy, CURLOPT_UPLOAD, 1L);
            setOption(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
        }
    } catch (...) {
        handle.clearRequest();
        handle.busy = 0;
        throw;
    }
    if (const CURLMcode code = curl_multi_add_handle(multi_, handle.easy); code != CURLM_OK) {
        handle.clearRequest();
        handle.busy = 0;
        throw BadTransfer("failed to add connection handle", code);
    }
}

void Client::finishRequest(const CURLMsg& message, Outcome& outcome) {
    if (message.msg != CURLMSG_DONE) {
        outcome.errors.insert(-1);
        return;
    }
    void* owner = nullptr;
    if (const CURLcode code = curl_easy_getinfo(message.easy_handle, CURLINFO_PRIVATE, &owner);
        code != CURLE_OK || !owner)
        throw BadTransfer("failed to release handle", code);
    Handle& handle = *static_cast<Handle*>(owner);

    if (message.data.result != CURLE_OK) {
        // The system's own error tells a refused connection from a host with no route to it.
        long socketError = 0;
        if (curl_easy_getinfo(message.easy_handle, CURLINFO_OS_ERRNO, &socketError) != CURLE_OK)
            socketError = 0;
        fail(outcome, handle, message.data.result, static_cast<int>(socketError));
    } else {
        readReply(handle, outcome);
    }
    if (!handle.noStore && handle.path) cache_.store(*handle.path, handle.body);
    for (const auto& item : handle.invalidations)
        cache_.invalidate(resolvePath(*handle.path, item));

    handle.clearRequest();
    handle.busy = 0;
    if (const CURLMcode code = curl_multi_remove_handle(multi_, handle.easy); code != CURLM_OK)
        throw BadTransfer("failed to remove handle", code);
}

// The outcome of a transfer that libcurl completed: its status and what the body gave the target.
void Client::readReply(Handle& handle, Outcome& outcome) {
    long status = 0;
    if (const CURLcode code = curl_easy_getinfo(handle.easy, CURLINFO_RESPONSE_CODE, &status);
        code != CURLE_OK) {
        fail(outcome, handle, code);
        return;
    }
    if (status >= 400) {
        fail(outcome, handle, static_cast<int>(status));
        return;
    }
    if (status != 200) outcome.warnings.insert(static_cast<int>(status));
    if (!handle.target) return;
    if (handle.kind == Handle::BodyKind::text) {
        *handle.target = Object(std::move(handle.body));
        return;
    }
    const bool decoded = handle.kind == Handle::BodyKind::jboe && handle.decoder.complete();
    // A body that began but ended before its value was complete is a failed read, not half a value.
    if (handle.received > 0 && !decoded) fail(outcome, handle, CURLE_PARTIAL_FILE);
    // A complete value is kept, and so is the answer of a status that carries no value (204 and the
    // like): answered from the cache, the target stays as the card's reply left it. A 200 promises
    // a value, so one that brought none is not worth repeating.
    if (!decoded && !(handle.received == 0 && status != 200)) handle.noStore = true;
}

void Client::fail(Outcome& outcome, Handle& handle, int code, int socketError) {
    outcome.errors.insert(code);
    if (socketError != 0) outcome.socketErrors.insert(socketError);
    outcome.failed.push_back({handle.path != nullptr ? *handle.path : std::string(), code, socketError});
    handle.noStore = true;
}

void Client::waitForSockets() {
    long timeout = -1;
    if (const CURLMcode code = curl_multi_timeout(multi_, &timeout); code != CURLM_OK)
        throw BadTransfer("failed to query transfer", code);
    if (timeout == 0) return;
    if (timeout < 0 || timeout > pollCapMs) timeout = pollCapMs;
    int ready = 0;
    // A long wait that a stop may end sleeps beside the stop line, whose pull wakes it at once.
    const StopLine* stop = cancellation::LongWait::active() ? cancellation::LongWait::stopLine() : nullptr;
    curl_waitfd line{stop != nullptr ? stop->descriptor() : -1, CURL_WAIT_POLLIN, 0};
    const unsigned extra = line.fd >= 0 ? 1 : 0;
    if (const CURLMcode code =
            curl_multi_poll(multi_, extra ? &line : nullptr, extra, static_cast<int>(timeout), &ready);
        code != CURLM_OK)
        throw BadTransfer("error waiting for transfer", code);
}

void Client::release(Handle& handle) noexcept {
    curl_multi_remove_handle(multi_, handle.easy);
    handle.clearRequest();
    handle.busy = 0;
}

void Client::discardLeftovers() noexcept {
    for (auto& [key, queue] : queues_)
        queue.pending.clear();
    for (auto& handle : pool_)
        if (handle && handle->busy) release(*handle);
}

std::string Client::resolvePath(const std::string& requestPath, const std::string& item) {
    const auto lastSlash = requestPath.rfind('/');
    auto parts = CacheNode::components(lastSlash == std::string::npos ? std::string()
                                                                      : requestPath.substr(0, lastSlash));
    if (!item.empty() && item.front() == '/' && parts.size() > 1) parts.resize(1);
    std::size_t start = 0;
    for (;;) {
        const auto slash = item.find('/', start);
        const auto piece = item.substr(start, slash == std::string::npos ? slash : slash - start);
        if (piece == "..") {
            if (parts.size() > 1) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string path;
    for (std::size_t i = 0; i < parts.size(); ++i)
        path += (i ? "/" : "") + parts[i];
    if (!item.empty() && item.back() == '/') path += "/";
    return path;
}

} // namespace jboe
