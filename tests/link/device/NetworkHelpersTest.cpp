#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <utility>

#include "link/device/NetworkHelpers.h"
#include "link/errors/InternalException.h"

namespace {

TEST(NetworkHelpersTest, HostOfAddress) {
    const std::pair<std::string, std::string> cases[] = {
        {"[fe80::1]:80/card/x", "[fe80::1]"},
        {"10.0.0.7:80/card", "10.0.0.7"},
        {"host", "host"},
        {"10.0.0.7/card/slot1_2/", "10.0.0.7"},
        {"[::1]", "[::1]"},
        {"", ""},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(hostOfAddress(address), host) << address;
}

TEST(NetworkHelpersTest, ResolvesToIpv4AndKeepsThePort) {
    EXPECT_EQ(resolveHostAddress("localhost:8080"), "127.0.0.1:8080");
    EXPECT_EQ(resolveHostAddress("127.0.0.2"), "127.0.0.2");
}

// The host asked is named with the cause; a resource without a host has none to name.
TEST(NetworkHelpersTest, UnknownHostIsUnreachable) {
    const std::pair<const char*, std::string> cases[] = {
        {"no-such-host.invalid:80", "An internal error has occurred: hostname "
                                    "unreachable.\r\nno-such-host.invalid:80: name resolution failed"},
        {"", "An internal error has occurred: hostname unreachable."},
    };
    for (const auto& [host, text] : cases) {
        try {
            resolveHostAddress(host);
            ADD_FAILURE() << host << ": no exception";
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, static_cast<ErrorCode>(0x80044000));
            EXPECT_EQ(e.message, text);
        }
    }
}

TEST(NetworkHelpersTest, LocalAddressIsEmptyOrUsableIpv4) {
    const std::string address = getLocalIpAddress();
    if (address.empty()) return;
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    EXPECT_NE(address.rfind("127.", 0), 0u) << address;
}

} // namespace
