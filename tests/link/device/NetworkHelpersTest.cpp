#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <optional>
#include <string>
#include <utility>

#include "link/device/NetworkHelpers.h"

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

// An address written with the Tarlo port, however written, is that host over Tarlo; any other port,
// or none, is not.
TEST(NetworkHelpersTest, TarloHostOfAddress) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"10.0.0.8:7117", "10.0.0.8"}, {"10.0.0.8:07117", "10.0.0.8"},  {"[fe80::1]:7117", "[fe80::1]"},
        {"10.0.0.8", std::nullopt},    {"10.0.0.8:8080", std::nullopt}, {"10.0.0.8:71170", std::nullopt},
        {":7117", std::nullopt},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(tarloHostOfAddress(address), host) << address;
}

TEST(NetworkHelpersTest, ResolvesToIpv4AndKeepsThePort) {
    EXPECT_EQ(resolvedAddress("localhost:8080"), "127.0.0.1:8080");
    EXPECT_EQ(resolvedAddress("127.0.0.2"), "127.0.0.2");
}

// A name the resolver does not know, and no name at all, resolve to nothing.
TEST(NetworkHelpersTest, UnknownHostIsUnreachable) {
    for (const char* host : {"no-such-host.invalid:80", ""})
        EXPECT_EQ(resolvedAddress(host), std::nullopt) << host;
    EXPECT_EQ(nameOfHost("no-such-host.invalid:80"), "no-such-host.invalid");
}

TEST(NetworkHelpersTest, LocalAddressIsEmptyOrUsableIpv4) {
    const std::string address = getLocalIpAddress();
    if (address.empty()) return;
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    EXPECT_NE(address.rfind("127.", 0), 0u) << address;
}

} // namespace
