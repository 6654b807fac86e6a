#pragma once
// Host and address texts of the device link.
#include <optional>
#include <string>

// The host of an address such as "10.0.0.7:80/card/x" or "[fe80::1]:80/card/x": the text before
// the first "/", less its port (a bracketed IPv6 literal keeps its brackets).
std::string hostOfAddress(const std::string& address);

// The address as a connection reads it, so that two spellings of one endpoint compare equal: a port
// is a number ("h:018081" is "h:18081") and HTTP's own port is dropped ("h", "h:80" and "h:080").
std::string endpointOfAddress(const std::string& address);

// The host of an address that names the Tarlo port (7117, however written: "h:07117" too), the
// port left out; none for any other address. Tarlo is reached on that port alone, so such an
// address names a Tarlo host and no object-protocol card.
std::optional<std::string> tarloHostOfAddress(const std::string& address);

// The first IPv4 address of a host name, followed by the port part of the text when it has one.
// A name that resolves to no IPv4 address is kept as it is. None when the resolver does not know
// the name; a name under "invalid" is not known so without asking the resolver.
std::optional<std::string> resolvedAddress(const std::string& hostText);

// The name of a host text, without its port.
std::string nameOfHost(const std::string& hostText);

// The machine's first IPv4 address on an interface that is up and not a loopback; "" when none.
std::string getLocalIpAddress();
