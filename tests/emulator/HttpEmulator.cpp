#include "emulator/HttpEmulator.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <stdexcept>

#include "emulator/HttpCodec.h"
#include "emulator/HttpConnection.h"

namespace emulator {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct HttpEmulator::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};

    void accept(HttpEmulator& emulator) {
        acceptor.async_accept([this, &emulator](boost::system::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            if (!ec) {
                emulator.accepted();
                serveConnection(std::move(socket), emulator);
            }
            accept(emulator);
        });
    }
};

HttpEmulator::HttpEmulator(const std::string& address, unsigned short port)
    : impl_(std::make_unique<Impl>()), address_(address) {
    const tcp::endpoint endpoint(asio::ip::make_address(address), port);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    port_ = impl_->acceptor.local_endpoint().port();
    impl_->accept(*this);
    thread_ = std::thread([this] { impl_->io.run(); });
}

HttpEmulator::~HttpEmulator() {
    stop();
}

void HttpEmulator::stop() {
    if (!thread_.joinable()) return;
    impl_->io.stop();
    thread_.join();
    // Dropping the pending handlers closes every open connection.
    impl_.reset();
}

std::string HttpEmulator::host() const {
    return address_ + ":" + std::to_string(port_);
}

std::string HttpEmulator::cardPath(const std::string& name) const {
    return host() + "/card/" + name + "/";
}

HttpCard& HttpEmulator::addCard(const std::string& name, std::vector<std::string> classes) {
    std::lock_guard lock(mutex_);
    auto& slot = cards_[name];
    slot = std::make_unique<HttpCard>(name, std::move(classes));
    return *slot;
}

HttpCard& HttpEmulator::card(const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto it = cards_.find(name);
    if (it == cards_.end()) throw std::out_of_range("no emulated card " + name);
    return *it->second;
}

void HttpEmulator::script(const std::string& target, HttpScript script) {
    std::lock_guard lock(mutex_);
    const auto method = script.method;
    scripts_.insert_or_assign({target, method}, std::move(script));
}

void HttpEmulator::clearScripts() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

std::vector<HttpLoggedRequest> HttpEmulator::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void HttpEmulator::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

HttpInFlight HttpEmulator::inFlight(const std::string& card) const {
    std::lock_guard lock(mutex_);
    const auto it = inFlight_.find(card);
    return it == inFlight_.end() ? HttpInFlight{} : it->second;
}

HttpInFlight HttpEmulator::totalInFlight() const {
    std::lock_guard lock(mutex_);
    return total_;
}

int HttpEmulator::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

int HttpEmulator::connectionsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void HttpEmulator::accepted() {
    std::lock_guard lock(mutex_);
    ++connections_;
    ++open_;
}

void HttpEmulator::connectionClosed() {
    std::lock_guard lock(mutex_);
    --open_;
}

std::string HttpEmulator::cardOf(const std::string& target, std::string* objectPath) const {
    static const std::string prefix = "/card/";
    if (target.compare(0, prefix.size(), prefix) != 0) return {};
    const auto slash = target.find('/', prefix.size());
    std::string name =
        target.substr(prefix.size(), slash == std::string::npos ? slash : slash - prefix.size());
    if (!cards_.count(name)) return {};
    *objectPath = slash == std::string::npos ? std::string() : target.substr(slash + 1);
    return name;
}

HttpReply HttpEmulator::listing() const {
    jboe::Object names;
    names.resize(0);
    std::size_t i = 0;
    for (const auto& [name, card] : cards_)
        names[i++] = jboe::Object(name + "/");
    return HttpReply::withValue(names);
}

HttpEmulator::Plan HttpEmulator::respond(const std::string& method, const std::string& target,
                                         const std::string& body, bool chunked, HttpHeaders headers) {
    Plan plan;
    std::optional<HttpScript> script;
    HttpCard* card = nullptr;
    std::string objectPath;
    {
        std::lock_guard lock(mutex_);
        HttpLoggedRequest entry{method,       target,  cardOf(target, &objectPath), body,
                                std::nullopt, chunked, std::move(headers)};
        if (!body.empty()) entry.body = decodeJboe(body);
        plan.card = entry.card;
        if (!plan.card.empty()) {
            card = cards_.at(plan.card).get();
            auto& count = inFlight_[plan.card];
            count.max = std::max(count.max, ++count.now);
            total_.max = std::max(total_.max, ++total_.now);
        }
        for (const auto& key : {std::pair{target, method}, std::pair{target, std::string()}}) {
            if (const auto it = scripts_.find(key); it != scripts_.end() && !script) script = it->second;
        }
        if (target == "/card/" && !(script && script->replacesReply())) plan.reply = listing();
        log_.push_back(std::move(entry));
    }
    if (script && script->replacesReply()) {
        plan.reply = script->reply();
    } else if (card) {
        // Outside the emulator's lock, so that a card's hooks may script or read the log.
        const auto decoded = body.empty() ? std::nullopt : decodeJboe(body);
        plan.reply = card->handle(HttpRequest{method, objectPath, decoded ? &*decoded : nullptr});
    } else if (target != "/card/") {
        plan.reply = HttpReply::empty(404);
    }
    plan.delay = plan.reply.delay;
    if (script) {
        plan.reply.headers.insert(plan.reply.headers.end(), script->headers.begin(), script->headers.end());
        plan.delay += script->delay;
        plan.drop = script->dropConnection;
    }
    return plan;
}

void HttpEmulator::finished(const std::string& card) {
    if (card.empty()) return;
    std::lock_guard lock(mutex_);
    --inFlight_[card].now;
    --total_.now;
}

} // namespace emulator
