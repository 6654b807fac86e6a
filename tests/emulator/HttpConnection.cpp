#include "emulator/HttpConnection.h"

#include <array>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <optional>

#include "emulator/HttpEmulator.h"

namespace emulator {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Coil images and scan buffers are the largest bodies a card takes.
constexpr std::uint64_t bodyLimit = 64 * 1024 * 1024;
// How often a held reply asks its card again.
constexpr std::chrono::milliseconds kRecheck{10};

const char* contentType(HttpBodyKind kind) {
    switch (kind) {
    case HttpBodyKind::jboe:
        return "application/jboe";
    case HttpBodyKind::text:
        return "text/plain";
    case HttpBodyKind::none:
        break;
    }
    return nullptr;
}

bool mayHaveBody(int status) {
    return status >= 200 && status != 204 && status != 304;
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, HttpEmulator& emulator)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), emulator_(emulator) {}
    // The last handler of the connection has run: it is closed, or its server stops.
    ~Connection() { emulator_.connectionClosed(); }

    void read() {
        parser_.emplace();
        parser_->body_limit(bodyLimit);
        http::async_read(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRequest(ec); });
    }

private:
    void onRequest(beast::error_code ec) {
        if (ec) return close();
        const auto& request = parser_->get();
        keepAlive_ = request.keep_alive();
        HttpHeaders headers;
        for (const auto& field : request)
            headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        auto plan = emulator_.respond(std::string(request.method_string()), std::string(request.target()),
                                      request.body(), parser_->chunked(), std::move(headers));
        card_ = plan.card;
        drop_ = plan.drop;
        if (plan.reply.silent) return holdUnanswered();
        build(plan.reply);
        if (plan.reply.settle) {
            settle_ = std::move(plan.reply.settle);
            due_ = std::chrono::steady_clock::now() + plan.delay;
            return settleOrHold();
        }
        if (plan.delay.count() <= 0) return answer();
        timer_.expires_after(plan.delay);
        timer_.async_wait([self = shared_from_this()](beast::error_code) { self->answer(); });
    }

    // A request the card never answers: whatever else comes on the connection is read and let be,
    // until the client leaves it.
    void holdUnanswered() {
        socket_.async_read_some(asio::buffer(discarded_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (!ec) return self->holdUnanswered();
                                    self->emulator_.finished(self->card_);
                                    self->close();
                                });
    }

    // A held reply: the early one once the card gives it, else the one built when it is due.
    void settleOrHold() {
        if (std::optional<HttpReply> early = settle_()) {
            settle_ = nullptr;
            build(*early);
            return answer();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= due_) {
            settle_ = nullptr;
            return answer();
        }
        timer_.expires_after(std::min<std::chrono::steady_clock::duration>(due_ - now, kRecheck));
        timer_.async_wait([self = shared_from_this()](beast::error_code) { self->settleOrHold(); });
    }

    void build(const HttpReply& reply) {
        response_ = {};
        response_.version(11);
        response_.result(static_cast<unsigned>(reply.status));
        if (const char* type = contentType(reply.kind)) response_.set(http::field::content_type, type);
        for (const auto& [name, value] : reply.headers)
            response_.insert(name, value);
        if (mayHaveBody(reply.status)) response_.body() = reply.body();
        response_.keep_alive(keepAlive_);
        response_.prepare_payload();
    }

    void answer() {
        if (drop_) {
            emulator_.finished(card_);
            return close();
        }
        http::async_write(socket_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->emulator_.finished(self->card_);
            if (ec || !self->keepAlive_) return self->close();
            self->read();
        });
    }

    void close() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    HttpEmulator& emulator_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    std::string card_;
    std::function<std::optional<HttpReply>()> settle_;
    std::chrono::steady_clock::time_point due_;
    bool keepAlive_ = true;
    bool drop_ = false;
    std::array<char, 512> discarded_{};
};

} // namespace

void serveConnection(tcp::socket socket, HttpEmulator& emulator) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Connection>(std::move(socket), emulator)->read();
}

} // namespace emulator
