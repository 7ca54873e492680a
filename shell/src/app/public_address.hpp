// Which network addresses a portal redirect may lead to.
#pragma once

#include <sys/socket.h>

namespace quarn {

// True for an address on the public internet; false for loopback, private, shared, link-local,
// unspecified, multicast and reserved addresses, so that a redirect cannot make the application
// reach the user's own machine or network. IPv6 forms that carry an IPv4 address (mapped, NAT64,
// 6to4) are judged by that address; the old IPv4-compatible form is refused. `address` is a sockaddr_in or sockaddr_in6
// as its family says; any other family is refused.
bool is_public_address(const sockaddr& address);

}  // namespace quarn
