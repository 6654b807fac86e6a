#pragma once
// One emulated object-protocol card: its class listing, a tree of values by object path, and hooks
// per path through which card features answer reads and writes with behaviour of their own.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/HttpReply.h"
#include "link/jboe/Object.h"

namespace emulator {

class HttpCard;

struct HttpRequest {
    std::string method;                 // "GET" or "PUT"
    std::string objectPath;             // below the card, e.g. "switch/coil_states"; "" is the card itself
    const jboe::Object* body = nullptr; // the decoded body of a PUT, null when there is none
};

using HttpHook = std::function<HttpReply(HttpCard& card, const HttpRequest& request)>;

class HttpCard {
public:
    HttpCard(std::string name, std::vector<std::string> classes);

    const std::string& name() const { return name_; }

    void setValue(const std::string& objectPath, const jboe::Object& value);
    std::optional<jboe::Object> value(const std::string& objectPath) const;
    void eraseValue(const std::string& objectPath);

    // A hook replaces the value tree for its path and method. Hooks run on the emulator's thread with
    // the card locked, so they may use the card's own operations but must not block.
    void onGet(const std::string& objectPath, HttpHook hook);
    void onPut(const std::string& objectPath, HttpHook hook);

    // GET: a hook, else a stored value, else the class listing for "" (each class name with "/"),
    // else 404. PUT: a hook, else the decoded body is stored (400 when it did not decode).
    HttpReply handle(const HttpRequest& request);

private:
    HttpReply read(const std::string& objectPath);
    HttpReply write(const HttpRequest& request);

    const std::string name_;
    const std::vector<std::string> classes_;
    mutable std::recursive_mutex mutex_;
    std::map<std::string, jboe::Object> values_;
    std::map<std::string, HttpHook> getHooks_;
    std::map<std::string, HttpHook> putHooks_;
};

} // namespace emulator
