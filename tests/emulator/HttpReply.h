#pragma once
// What the emulator sends back for one request, and what a test can script for a path.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/jboe/Object.h"

namespace emulator {

// The body's "Content-Type": the tagged binary encoding, plain text, or no header at all.
enum class HttpBodyKind { jboe, text, none };

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    int status = 200;
    HttpBodyKind kind = HttpBodyKind::none;
    // Sent as is when set; otherwise a jboe reply carries the encoded value, a text reply the string.
    std::optional<std::string> rawBody;
    std::optional<jboe::Object> value;
    HttpHeaders headers;
    // The card holds the reply this long before it goes out (a script's delay adds to it).
    std::chrono::milliseconds delay{0};
    // Set: the card may answer sooner, with what this gives once it gives one (a wait whose scan an
    // abort on another connection ended). Asked on the emulator's thread at once and then every
    // 10 ms while the reply is held; other connections are served meanwhile.
    std::function<std::optional<HttpReply>()> settle;
    // Set: no reply at all. The connection stays open and answers nothing more, until the client
    // leaves it, as a card that holds a request it never answers.
    bool silent = false;

    static HttpReply withValue(const jboe::Object& value, int status = 200);
    // A value the card changes by itself (relay states, odometers, flags of running work): marked
    // "Cache-Control: no-cache", so that the driver keeps none of them and reads each one anew.
    static HttpReply changing(const jboe::Object& value);
    static HttpReply withText(std::string text, int status = 200);
    static HttpReply empty(int status);
    static HttpReply none();
    // The bytes that go on the wire.
    std::string body() const;
};

// A script for one request target. When it sets a status, kind, value or raw body the reply is the
// script's alone and the card never sees the request; otherwise the card answers and the script only
// adds headers, delays the reply or drops the connection.
struct HttpScript {
    std::string method; // empty: every method
    std::optional<int> status;
    std::optional<HttpBodyKind> kind;
    std::optional<jboe::Object> value;
    std::optional<std::string> rawBody;
    HttpHeaders headers;
    std::chrono::milliseconds delay{0};
    bool dropConnection = false; // close the connection instead of answering

    bool replacesReply() const { return status || kind || value || rawBody; }
    HttpReply reply() const;
    // A script whose reply is exactly these bytes with this status and body kind.
    static HttpScript replying(int status, HttpBodyKind kind, std::string body);
};

} // namespace emulator
