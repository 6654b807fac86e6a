/*
 * Takes host and port apart in address texts, resolves host names to IPv4 and finds the machine's
 * own IPv4 address. The text functions work by searching for separators and return what they
 * cannot split unchanged. Lists obtained from the system go straight into a unique_ptr, so each
 * return path frees them.
 */
#include "link/device/NetworkHelpers.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "link/tarlo/TarloWire.h"

std::string hostOfAddress(const std::string& address) {
    const std::string head = address.substr(0, address.find('/'));
    // Colons inside a bracketed literal are not port separators, so the cut is made at the
    // bracket: "[fe80::1]:80/card/x" gives "[fe80::1]".
    const std::size_t bracket = head.find(']');
    if (bracket != std::string::npos) return head.substr(0, bracket + 1);
    const std::size_t colon = head.rfind(':');
    return colon == std::string::npos ? head : head.substr(0, colon);
}

std::string endpointOfAddress(const std::string& address) {
    const std::size_t colon = address.rfind(':');
    // A "]" after the last colon means that colon belongs to an IPv6 literal with no port, as in
    // "[fe80::1]".
    if (colon == std::string::npos || address.find(']', colon) != std::string::npos) return address;
    const std::string_view port = std::string_view(address).substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return address;
    // The min keeps one digit when the port is all zeros: for "000" the search gives npos, the min
    // gives 2 and the number is "0". For "018081" it gives 1, hence "18081".
    const std::size_t firstDigit = std::min(port.find_first_not_of('0'), port.size() - 1);
    const std::string_view number = port.substr(firstDigit);
    if (number == "80") return address.substr(0, colon);
    return address.substr(0, colon + 1) + std::string(number);
}

std::optional<std::string> tarloHostOfAddress(const std::string& address) {
    const std::string endpoint = endpointOfAddress(address);
    const std::string port = ":" + std::to_string(tarlo_wire::kDefaultPort);
    // The colon is part of the compared suffix, so "h:17117" does not match ":7117". The size test
    // refuses a bare ":7117", which has no host. "h:07117" has already become "h:7117" here and
    // yields "h".
    if (!endpoint.ends_with(port) || endpoint.size() == port.size()) return std::nullopt;
    return endpoint.substr(0, endpoint.size() - port.size());
}

namespace {

struct AddrInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

struct IfAddrsFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// Names under "invalid" never resolve: they are refused without asking the resolver, so that a
// machine whose resolver does not answer is not held until it gives up.
bool neverResolves(std::string_view name) {
    // A fully qualified name may end in the root dot, so "x.invalid." must match as well.
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return boost::iequals(name, "invalid") || boost::iends_with(name, ".invalid");
}

std::string dottedText(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return {};
    return text;
}

} // namespace

std::string nameOfHost(const std::string& hostText) {
    return hostText.substr(0, hostText.find(':'));
}

std::optional<std::string> resolvedAddress(const std::string& hostText) {
    const std::size_t colon = hostText.find(':');
    const std::string name = nameOfHost(hostText);
    // Keeps its colon, so it can be appended to the address as it is.
    const std::string portPart = colon == std::string::npos ? std::string() : hostText.substr(colon);

    addrinfo hints{};
    // Asking for either family lets a name with only IPv6 addresses count as known; it then falls
    // through to the last return.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    // The name test comes first, so that a refused name never reaches getaddrinfo.
    if (neverResolves(name) || getaddrinfo(name.c_str(), nullptr, &hints, &raw) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, AddrInfoFree> answer(raw);
    for (const addrinfo* entry = answer.get(); entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            return dottedText(v4->sin_addr) + portPart;
        }
    }
    return name + portPart;
}

std::string getLocalIpAddress() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) return {};
    const std::unique_ptr<ifaddrs, IfAddrsFree> list(raw);
    std::set<std::string> interfacesSeen; // only the first IPv4 address of each interface counts
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        // The interface is marked as seen before the tests below, so when its first IPv4 address
        // is rejected its later ones are not tried.
        if (!interfacesSeen.insert(entry->ifa_name != nullptr ? entry->ifa_name : "").second) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const std::string text = dottedText(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
        // Also passes over a loopback address set on an interface that lacks the loopback flag.
        if (!text.empty() && text.rfind("127.", 0) != 0) return text;
    }
    return {};
}
