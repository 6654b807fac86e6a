// The causes an open that reaches no card names, and the text it adds them to.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cerrno>
#include <stdexcept>

#include "link/device/UnreachedHosts.h"
#include "link/errors/InternalException.h"
#include "link/http/TransferExceptions.h"

namespace {

TEST(UnreachedHostsTest, EachFailedReadNamesItsCause) {
    const std::pair<int, const char*> causes[] = {{CURLE_COULDNT_CONNECT, "connection refused"},
                                                  {CURLE_OPERATION_TIMEDOUT, "time-out"},
                                                  {CURLE_COULDNT_RESOLVE_HOST, "name resolution failed"}};
    for (auto [code, cause] : causes)
        EXPECT_EQ(causeOfReadFailure(jboe::BadTransfer("error during transfer", code)), cause) << code;
    // A connection that failed names the socket's own error where it tells more than a refusal.
    const std::pair<int, const char*> socketCauses[] = {{EHOSTUNREACH, "no route to host"},
                                                        {ENETUNREACH, "no route to host"},
                                                        {ECONNREFUSED, "connection refused"}};
    for (auto [error, cause] : socketCauses)
        EXPECT_EQ(
            causeOfReadFailure(jboe::BadTransfer("error during transfer", {CURLE_COULDNT_CONNECT}, {error})),
            cause)
            << error;
    EXPECT_EQ(causeOfReadFailure(jboe::BadTransfer("error during transfer", 404)),
              "error during transfer (404)");
    EXPECT_EQ(causeOfReadFailure(std::runtime_error("bad reply")), "bad reply");
}

TEST(UnreachedHostsTest, NoModulesNamesEveryHostOnceAfterTheText) {
    UnreachedHosts hosts;
    try {
        hosts.raiseNoModules(nullptr);
        ADD_FAILURE();
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x80044051));
        EXPECT_EQ(e.message, "No modules initialized.") << "nothing failed: the text alone";
    }
    hosts.record("10.0.0.7", jboe::BadTransfer("error during transfer", CURLE_OPERATION_TIMEDOUT));
    hosts.record("10.0.0.8:81", jboe::BadTransfer("error during transfer", CURLE_COULDNT_CONNECT));
    hosts.record("10.0.0.7", jboe::BadTransfer("error during transfer", CURLE_COULDNT_CONNECT));
    try {
        hosts.raiseNoModules(nullptr);
        ADD_FAILURE();
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x80044051));
        EXPECT_EQ(e.message,
                  "No modules initialized.\r\n10.0.0.7: time-out; 10.0.0.8:81: connection refused");
    }
    hosts.clear();
    EXPECT_EQ(hosts.elaboration(), "");
}

// A name that does not resolve is named with its cause after "hostname unreachable"; a resource
// without a host has none to name.
TEST(UnreachedHostsTest, AnUnknownNameIsUnreachable) {
    UnreachedHosts hosts;
    const std::pair<const char*, std::string> cases[] = {
        {"", "An internal error has occurred: hostname unreachable."},
        {"no-such-host.invalid:80", "An internal error has occurred: hostname "
                                    "unreachable.\r\nno-such-host.invalid:80: name resolution failed"},
    };
    for (const auto& [host, text] : cases) {
        if (*host != '\0') hosts.recordUnresolved(host);
        try {
            hosts.raiseUnresolved(nullptr);
            ADD_FAILURE() << host << ": no exception";
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, static_cast<ErrorCode>(0x80044000));
            EXPECT_EQ(e.message, text);
        }
    }
    EXPECT_TRUE(hosts.anyUnresolved());
    EXPECT_TRUE(hosts.answeredNothing("no-such-host.invalid:80"));
}

// The hosts are named in the order the resource name gives them, whatever order they failed in.
TEST(UnreachedHostsTest, HostsAreNamedInTheOrderGiven) {
    UnreachedHosts hosts;
    hosts.recordUnresolved("cards.invalid");
    hosts.record("10.0.0.8", jboe::BadTransfer("error during transfer", CURLE_COULDNT_CONNECT));
    hosts.record("10.0.0.7", jboe::BadTransfer("error during transfer", CURLE_OPERATION_TIMEDOUT));
    hosts.putInOrder({"10.0.0.7", "cards.invalid"});
    EXPECT_EQ(hosts.elaboration(),
              "10.0.0.7: time-out; cards.invalid: name resolution failed; 10.0.0.8: connection refused");
}

// A host whose transfer never met it (refused, silent, unknown) answered nothing; one that
// answered with a failure did answer.
TEST(UnreachedHostsTest, AHostAnsweredNothingOnlyWhenNoTransferMetIt) {
    UnreachedHosts hosts;
    hosts.record("10.0.0.7", jboe::BadTransfer("error during transfer", CURLE_COULDNT_CONNECT));
    hosts.record("10.0.0.8", jboe::BadTransfer("error during transfer", CURLE_OPERATION_TIMEDOUT));
    hosts.record("10.0.0.9", jboe::BadTransfer("error during transfer", 404));
    hosts.record("10.0.0.10", std::runtime_error("bad reply"));
    EXPECT_TRUE(hosts.answeredNothing("10.0.0.7"));
    EXPECT_TRUE(hosts.answeredNothing("10.0.0.8"));
    EXPECT_FALSE(hosts.answeredNothing("10.0.0.9"));
    EXPECT_FALSE(hosts.answeredNothing("10.0.0.10"));
    EXPECT_FALSE(hosts.answeredNothing("10.0.0.11")) << "a host never asked";
}

} // namespace
