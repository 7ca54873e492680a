#include "app/public_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

// The address as the socket layer hands it over; nothing is ever connected to.
sockaddr_storage address_of(const std::string& text) {
  sockaddr_storage storage{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
  if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(443);
  } else if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(443);
  } else {
    ADD_FAILURE() << "not an address: " << text;
  }
  return storage;
}

TEST(PublicAddress, OnlyAddressesOnThePublicInternetPass) {
  struct Case {
    const char* address;
    bool is_public;
  };
  const Case cases[] = {
      // IPv4
      {"0.0.0.0", false},   // unspecified
      {"0.1.2.3", false},   // this network
      {"10.0.0.1", false},  // private
      {"10.255.255.255", false},
      {"100.64.0.1", false},  // shared (carrier NAT)
      {"100.127.255.255", false},
      {"100.128.0.1", true},
      {"127.0.0.1", false},  // loopback
      {"127.255.255.254", false},
      {"169.254.169.254", false},  // link-local (cloud metadata)
      {"172.15.255.255", true},
      {"172.16.0.1", false},  // private
      {"172.31.255.255", false},
      {"172.32.0.1", true},
      {"192.0.0.1", false},    // protocol assignments
      {"192.168.1.1", false},  // private
      {"198.18.0.1", false},   // benchmarking
      {"198.20.0.1", true},
      {"224.0.0.1", false},        // multicast
      {"240.0.0.1", false},        // reserved
      {"255.255.255.255", false},  // broadcast
      {"1.1.1.1", true},
      {"93.184.215.14", true},
      {"11.0.0.1", true},
      {"191.255.255.255", true},
      // IPv6
      {"::", false},                // unspecified
      {"::1", false},               // loopback
      {"::7f00:1", false},          // IPv4-compatible
      {"::ffff:127.0.0.1", false},  // IPv4-mapped loopback
      {"::ffff:10.1.2.3", false},   // IPv4-mapped private
      {"::ffff:169.254.1.1", false},
      {"::ffff:0.0.0.0", false},
      {"::ffff:1.1.1.1", true},         // IPv4-mapped public
      {"64:ff9b::192.168.0.1", false},  // NAT64 of a private address
      {"64:ff9b::8.8.8.8", true},
      {"64:ff9b:1::1", false},      // local-use NAT64
      {"2002:7f00:1::1", false},    // 6to4 of a loopback relay
      {"2002:c0a8:101::1", false},  // 6to4 of a private relay
      {"2002:0808:0808::1", true},
      {"fc00::1", false},  // unique local
      {"fd12:3456::1", false},
      {"fe80::1", false},  // link-local
      {"febf::1", false},
      {"fec0::1", false},  // site-local
      {"ff02::1", false},  // multicast
      {"2001:4860:4860::8888", true},
      {"2a00:1450:4001::1", true},
  };
  for (const auto& c : cases) {
    const sockaddr_storage address = address_of(c.address);
    EXPECT_EQ(is_public_address(reinterpret_cast<const sockaddr&>(address)), c.is_public) << c.address;
  }
}

TEST(PublicAddress, OtherFamiliesAreRefused) {
  sockaddr_storage unix_socket{};
  unix_socket.ss_family = AF_UNIX;
  EXPECT_FALSE(is_public_address(reinterpret_cast<const sockaddr&>(unix_socket)));
}

}  // namespace
}  // namespace quarn
