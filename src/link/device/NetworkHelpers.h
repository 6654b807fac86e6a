#pragma once
// Host and address texts of the device link.
#include <string>

// The host of an address such as "10.0.0.7:80/card/x" or "[fe80::1]:80/card/x": the text before
// the first "/", less its port (a bracketed IPv6 literal keeps its brackets).
std::string hostOfAddress(const std::string& address);

// The first IPv4 address of a host name, followed by the port part of the text when it has one.
// A name that resolves to no IPv4 address is kept as it is. Raises InternalException 0x80044000
// "hostname unreachable" when the resolver does not know the name, with the host and the
// cause after the text; a name under "invalid" is refused so without asking the resolver.
std::string resolveHostAddress(const std::string& hostText);

// The machine's first IPv4 address on an interface that is up and not a loopback; "" when none.
std::string getLocalIpAddress();
