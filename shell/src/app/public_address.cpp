#include "app/public_address.hpp"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace quarn {
namespace {

struct Block {
  std::uint32_t base;
  int bits;
};

// IPv4 blocks that are not public: this network, private, shared (carrier NAT), loopback,
// link-local, private, protocol assignments, private, benchmarking, multicast, reserved and broadcast.
constexpr Block NOT_PUBLIC_V4[] = {
    {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8}, {0xA9FE0000, 16}, {0xAC100000, 12},
    {0xC0000000, 24}, {0xC0A80000, 16}, {0xC6120000, 15}, {0xE0000000, 4}, {0xF0000000, 4},
};

bool is_public_v4(std::uint32_t address) {
  for (const Block& block : NOT_PUBLIC_V4) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - block.bits);
    if ((address & mask) == block.base) return false;
  }
  return true;
}

std::uint32_t v4_at(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

bool starts_with(const std::uint8_t* bytes, std::initializer_list<std::uint8_t> prefix) {
  return std::memcmp(bytes, prefix.begin(), prefix.size()) == 0;
}

bool is_public_v6(const std::uint8_t* a) {
  // ::/96 holds the unspecified and loopback addresses and the old IPv4-compatible form.
  if (starts_with(a, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) return false;
  // An IPv4 address mapped (::ffff:0:0/96) or translated (64:ff9b::/96) is judged as that address.
  if (starts_with(a, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}) ||
      starts_with(a, {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0}))
    return is_public_v4(v4_at(a + 12));
  // 6to4 (2002::/16) carries the IPv4 address of its relay next.
  if (starts_with(a, {0x20, 0x02})) return is_public_v4(v4_at(a + 2));
  // Local-use NAT64 (64:ff9b:1::/48).
  if (starts_with(a, {0, 0x64, 0xff, 0x9b, 0, 1})) return false;
  // Unique local (fc00::/7), link-local (fe80::/10), site-local (fec0::/10), multicast (ff00::/8).
  if ((a[0] & 0xfe) == 0xfc || (a[0] == 0xfe && (a[1] & 0x80) == 0x80) || a[0] == 0xff) return false;
  return true;
}

}  // namespace

bool is_public_address(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    sockaddr_in v4;
    std::memcpy(&v4, &address, sizeof v4);
    return is_public_v4(ntohl(v4.sin_addr.s_addr));
  }
  if (address.sa_family == AF_INET6) {
    sockaddr_in6 v6;
    std::memcpy(&v6, &address, sizeof v6);
    return is_public_v6(v6.sin6_addr.s6_addr);
  }
  return false;
}

}  // namespace quarn
