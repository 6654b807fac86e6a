#pragma once
// A loopback HTTP server that plays any number of object-protocol cards: "/card/" lists them,
// "/card/<name>/" is a card's class listing and "/card/<name>/<object path>" its values. Tests script
// replies per request target, read the request log and watch how many requests each card had in
// flight. It listens on an ephemeral port from construction until stop() or destruction.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/HttpCard.h"
#include "emulator/HttpReply.h"

namespace emulator {

struct HttpLoggedRequest {
    std::string method;
    std::string target; // as sent, e.g. "/card/slot1_2/common/serial"
    std::string card;   // the card addressed, empty for the listing or an unknown target
    std::string rawBody;
    std::optional<jboe::Object> body; // the decoded body, when it decoded
    bool chunked = false;             // the body came with chunked transfer encoding
    HttpHeaders headers;              // the request's header fields, names as sent
};

struct HttpInFlight {
    int now = 0;
    int max = 0; // the most requests of the card seen in flight at one time
};

class HttpEmulator {
public:
    explicit HttpEmulator(const std::string& address = "127.0.0.1", unsigned short port = 0);
    ~HttpEmulator();
    HttpEmulator(const HttpEmulator&) = delete;
    HttpEmulator& operator=(const HttpEmulator&) = delete;

    unsigned short port() const { return port_; }
    // The host part of request paths: "127.0.0.1:<port>".
    std::string host() const;
    // host() + "/card/" + name + "/", the base path of a card.
    std::string cardPath(const std::string& name) const;

    HttpCard& addCard(const std::string& name, std::vector<std::string> classes = {"switch", "common"});
    HttpCard& card(const std::string& name);

    // Scripts the replies to one request target ("/card/..."), replacing an earlier script of the
    // same target and method.
    void script(const std::string& target, HttpScript script);
    void clearScripts();

    std::vector<HttpLoggedRequest> requests() const;
    void clearLog();
    HttpInFlight inFlight(const std::string& card) const;
    HttpInFlight totalInFlight() const; // over every card
    // Connections accepted so far; tells whether clients keep their connections alive.
    int connections() const;
    // Connections open now: accepted and not yet closed by either side.
    int connectionsOpen() const;

    void stop();

    // Used by the connections of the server.
    struct Plan {
        std::string card; // whose in-flight count the request holds until finished()
        HttpReply reply;
        std::chrono::milliseconds delay{0};
        bool drop = false;
    };
    Plan respond(const std::string& method, const std::string& target, const std::string& body, bool chunked,
                 HttpHeaders headers = {});
    void finished(const std::string& card);
    void accepted();
    void connectionClosed();

private:
    struct Impl;

    std::string cardOf(const std::string& target, std::string* objectPath) const;
    HttpReply listing() const;

    std::unique_ptr<Impl> impl_;
    unsigned short port_ = 0;
    std::string address_;

    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<HttpCard>> cards_;
    std::map<std::pair<std::string, std::string>, HttpScript> scripts_; // (target, method)
    std::vector<HttpLoggedRequest> log_;
    std::map<std::string, HttpInFlight> inFlight_;
    HttpInFlight total_;
    int connections_ = 0;
    int open_ = 0;
    std::thread thread_;
};

} // namespace emulator
