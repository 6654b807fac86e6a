/*
 * Answers requests to one emulated card from a map of values by object path. A hook registered for
 * the path and method goes first, then the stored value, then an error status. The public methods
 * lock and the private read and write rely on the lock that handle already holds.
 */
#include "emulator/HttpCard.h"

namespace emulator {

HttpCard::HttpCard(std::string name, std::vector<std::string> classes)
    : name_(std::move(name)), classes_(std::move(classes)) {}

void HttpCard::setValue(const std::string& objectPath, const jboe::Object& value) {
    std::lock_guard lock(mutex_);
    values_[objectPath] = value;
}

// Returns a copy, so the caller can use it after the lock is released; nullopt means that nothing
// is stored at the path.
std::optional<jboe::Object> HttpCard::value(const std::string& objectPath) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(objectPath);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void HttpCard::eraseValue(const std::string& objectPath) {
    std::lock_guard lock(mutex_);
    values_.erase(objectPath);
}

void HttpCard::onGet(const std::string& objectPath, HttpHook hook) {
    std::lock_guard lock(mutex_);
    getHooks_[objectPath] = std::move(hook);
}

void HttpCard::onPut(const std::string& objectPath, HttpHook hook) {
    std::lock_guard lock(mutex_);
    putHooks_[objectPath] = std::move(hook);
}

HttpReply HttpCard::handle(const HttpRequest& request) {
    // The lock stays held while a hook runs, so requests from several threads reach the hooks of a
    // card one at a time.
    std::lock_guard lock(mutex_);
    const bool isPut = request.method == "PUT";
    const auto& hooks = isPut ? putHooks_ : getHooks_;
    if (const auto hook = hooks.find(request.objectPath); hook != hooks.end())
        return hook->second(*this, request);
    if (isPut) return write(request);
    if (request.method == "GET") return read(request.objectPath);
    return HttpReply::empty(405);
}

HttpReply HttpCard::read(const std::string& objectPath) {
    if (const auto it = values_.find(objectPath); it != values_.end())
        return HttpReply::withValue(it->second);
    // The empty path lists the classes, {"switch", "common"} as ["switch/", "common/"], unless a
    // value was stored there.
    if (objectPath.empty()) {
        jboe::Object listing;
        listing.resize(0);
        for (std::size_t i = 0; i < classes_.size(); ++i)
            listing[i] = jboe::Object(classes_[i] + "/");
        return HttpReply::withValue(listing);
    }
    return HttpReply::empty(404);
}

HttpReply HttpCard::write(const HttpRequest& request) {
    // A PUT without a body leaves the old value in place; one with a body may also create a new
    // path.
    if (!request.body) return HttpReply::empty(400);
    values_[request.objectPath] = *request.body;
    return HttpReply::empty(200);
}

} // namespace emulator
