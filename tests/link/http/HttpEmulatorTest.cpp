/*
 * Checks the emulated card server itself: listings, status codes, request log, hooks, concurrent
 * connections, shutdown and cache marks. Some tests read and write through the driver's client;
 * others use a raw connection, which gives them control over the request and lets them hold many
 * connections open. Either way the request goes to the server the fixture owns, and the test
 * compares the reply, the card's stored values or the log. Cards, scripts and hooks are set up
 * before the request that needs them.
 */
#include "emulator/HttpEmulator.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <iterator>

#include "emulator/HttpCodec.h"
#include "emulator/SessionCard.h"
#include "link/http/Client.h"

using emulator::HttpCard;
using emulator::HttpReply;
using emulator::HttpRequest;
using jboe::Object;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

class HttpEmulatorTest : public ::testing::Test {
protected:
    // slot1_3 is given the single class common, so that its listing differs from that of slot1_2,
    // which gets the default ones.
    HttpEmulatorTest() {
        server.addCard("slot1_2");
        server.addCard("slot1_3", {"common"});
    }

    // A raw connection to the server, for what the client never sends.
    struct Connection {
        // Connects on construction. The no_delay option keeps a small request from waiting for the
        // acknowledgement of earlier data.
        explicit Connection(const emulator::HttpEmulator& server) : socket(io) {
            socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
            socket.set_option(tcp::no_delay(true));
        }
        // Takes a copy, since prepare_payload changes the message: it sets Content-Length from the
        // body.
        void send(http::request<http::string_body> request) {
            request.prepare_payload();
            http::write(socket, request);
        }
        http::response<http::string_body> receive() {
            http::response<http::string_body> response;
            // The buffer is a member because a read may take in bytes past the end of one
            // response, and the next call must find them.
            http::read(socket, buffer, response);
            return response;
        }
        // Declared before the socket, which is built on it and must be destroyed first.
        asio::io_context io;
        tcp::socket socket;
        boost::beast::flat_buffer buffer;
    };

    // The number 11 is Beast's form of HTTP/1.1, where connections stay open by default.
    static http::request<http::string_body> request(http::verb verb, const std::string& target) {
        http::request<http::string_body> out{verb, target, 11};
        out.set(http::field::host, "127.0.0.1");
        return out;
    }

    emulator::HttpEmulator server;
};

TEST_F(HttpEmulatorTest, ListsItsCardsAndEachCardsClasses) {
    jboe::Client client;
    jboe::Client::Objects results;
    client.get({server.host() + "/card/", server.cardPath("slot1_2"), server.cardPath("slot1_3")}, results);
    Object cards, classes2, classes3;
    cards[0] = Object("slot1_2/");
    cards[1] = Object("slot1_3/");
    classes2[0] = Object("switch/");
    classes2[1] = Object("common/");
    classes3[0] = Object("common/");
    EXPECT_EQ(results, (jboe::Client::Objects{cards, classes2, classes3}));
}

// Three ways to miss: a card that does not exist, a path outside /card/, and a value the card does
// not hold.
TEST_F(HttpEmulatorTest, UnknownTargetsAreNotFound) {
    for (const std::string target : {"/card/slot9_9/x", "/other", "/card/slot1_2/missing"}) {
        Connection connection(server);
        connection.send(request(http::verb::get, target));
        EXPECT_EQ(connection.receive().result_int(), 404u) << target;
    }
}

TEST_F(HttpEmulatorTest, TakesBodiesWithContentLength) {
    Connection connection(server);
    auto put = request(http::verb::put, "/card/slot1_2/switch/coil_states");
    put.body() = emulator::encodeJboe(Object(5));
    connection.send(put);
    EXPECT_EQ(connection.receive().result_int(), 200u);
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].chunked);
    EXPECT_EQ(log[0].card, "slot1_2");
    EXPECT_EQ(log[0].body, Object(5));
    EXPECT_EQ(server.card("slot1_2").value("switch/coil_states"), Object(5));
}

TEST_F(HttpEmulatorTest, RefusesAWriteWhoseBodyDoesNotDecode) {
    Connection connection(server);
    auto put = request(http::verb::put, "/card/slot1_2/v");
    put.body() = "\x3d";
    connection.send(put);
    EXPECT_EQ(connection.receive().result_int(), 400u);
    // A refused body must leave the card without a value at that path.
    EXPECT_FALSE(server.card("slot1_2").value("v"));
}

TEST_F(HttpEmulatorTest, ServesTwentyConnectionsAtOnce) {
    emulator::HttpScript slow;
    slow.delay = 200ms;
    server.script("/card/slot1_2/", slow);
    // Held by pointer because an io_context can be neither copied nor moved, and so neither can a
    // Connection.
    std::vector<std::unique_ptr<Connection>> connections;
    for (int i = 0; i < 20; ++i) {
        connections.push_back(std::make_unique<Connection>(server));
        connections.back()->send(request(http::verb::get, "/card/slot1_2/"));
    }
    // Replies are read only after all twenty requests were sent; with a delay of 200 ms each they
    // overlap, and the peak reaches 20.
    for (auto& connection : connections) {
        const auto response = connection->receive();
        EXPECT_EQ(response.result_int(), 200u);
        EXPECT_EQ(response[http::field::content_type], "application/jboe");
    }
    EXPECT_EQ(server.inFlight("slot1_2").max, 20);
    EXPECT_EQ(server.connections(), 20);
}

TEST_F(HttpEmulatorTest, HooksAnswerForTheirPathAndMethod) {
    HttpCard& card = server.card("slot1_2");
    int writes = 0;
    card.onPut("switch/wait_for_debounce", [&](HttpCard& self, const HttpRequest& r) {
        ++writes;
        // True only if the hook was given a decoded integer body, so reading is_debounced later
        // tests both the hook's argument and its access to the card.
        self.setValue("switch/is_debounced", Object(r.body && r.body->type() == jboe::ObjectType::integer));
        return HttpReply::empty(200);
    });
    card.onGet("common/errors", [](HttpCard&, const HttpRequest&) { return HttpReply::withText("none"); });

    jboe::Client client;
    client.put({server.cardPath("slot1_2") + "switch/wait_for_debounce"}, {Object(100)});
    jboe::Client::Objects results;
    client.get(
        {server.cardPath("slot1_2") + "switch/is_debounced", server.cardPath("slot1_2") + "common/errors"},
        results);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(results, (jboe::Client::Objects{Object(true), Object("none")}));
}

TEST_F(HttpEmulatorTest, StopsAtOnceWithARequestStillWaiting) {
    emulator::HttpScript never;
    never.delay = 30s;
    server.script("/card/slot1_2/", never);
    Connection connection(server);
    connection.send(request(http::verb::get, "/card/slot1_2/"));
    // Stopping before the request has arrived would test an idle server.
    while (server.requests().empty())
        std::this_thread::sleep_for(1ms);
    const auto start = std::chrono::steady_clock::now();
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    boost::system::error_code ec;
    char byte;
    connection.socket.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec) << "the connection was closed";
}

// A card sends every value it changes by itself marked "Cache-Control: no-cache", so that the
// driver's response cache keeps none of them; values that stay as they are go out unmarked.
TEST_F(HttpEmulatorTest, ASessionCardMarksTheValuesItChangesItself) {
    std::ifstream in(std::string(ZELTO_TEST_DATA_DIR) + "/mux.dcf");
    const std::string definition{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The card made with 105 answers under slot1_5, which the requests below name.
    emulator::ObjectSessionCard card(server, emulator::SessionCardSpec(105, definition));
    const struct {
        const char* path;
        bool changing;
    } rows[] = {{"switch/coil_states", true},  {"switch/conf_states", true},
                {"switch/odometers/1", true},  {"switch/scan/scanning", true},
                {"switch/is_debounced", true}, {"common/error_queue/count", true},
                {"common/model", false},       {"common/serial", false}};
    // One connection serves all rows in turn, so each response is read before the next request is
    // sent.
    Connection connection(server);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        connection.send(request(http::verb::get, "/card/slot1_5/" + std::string(row.path)));
        const auto response = connection.receive();
        EXPECT_EQ(response.result_int(), 200);
        const auto mark = response.find(http::field::cache_control);
        if (row.changing) {
            // This assertion ends the test on failure, because the next line would otherwise
            // dereference the end iterator.
            ASSERT_NE(mark, response.end());
            EXPECT_EQ(mark->value(), "no-cache");
        } else {
            EXPECT_EQ(mark, response.end());
        }
    }
}
