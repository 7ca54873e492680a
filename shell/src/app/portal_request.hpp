// The one HTTPS exchange of a portal command: request out, status, headers and base64 body back.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "app/public_address.hpp"
#include "app/root_certificates.hpp"

namespace quarn {

inline constexpr std::size_t PORTAL_BODY_LIMIT = 0x4000000;  // 64 MiB

// No exchange, redirects included, holds its thread longer than this, however slowly the portal
// answers.
inline constexpr long PORTAL_DEADLINE_SECONDS = 180;

// Request headers in the order the page's object listed them.
using PortalHeaders = std::vector<std::pair<std::string, std::string>>;

struct PortalResult {
  std::uint16_t status = 0;
  std::unordered_map<std::string, std::string> headers;  // lower-case name -> first value
  std::string body;                                      // standard base64 with padding
};

// Either the result or one error text for the page.
using PortalOutcome = std::variant<PortalResult, std::string>;

struct PortalOptions {
  // Roots that server certificates must chain to; null means the compiled-in set.
  std::shared_ptr<const RootStore> roots;
  // A portal that sends nothing for this many seconds ends the exchange instead of holding its
  // thread forever.
  long stall_seconds = 60;
  // Shortens the deadline (tests); it never grows beyond PORTAL_DEADLINE_SECONDS.
  long deadline_seconds = PORTAL_DEADLINE_SECONDS;
  // The addresses a redirect may connect to; tests let a loopback server count as public.
  std::function<bool(const sockaddr&)> redirect_address_allowed = is_public_address;
};

// Blocks the calling thread for the whole exchange. The URL must already have passed the portal
// prefix check; redirects are followed only to https addresses that `redirect_address_allowed`
// admits, checked on the address each connection is made to.
PortalOutcome portal_request(std::string method, std::string url, std::optional<std::string> body,
                             std::optional<PortalHeaders> headers, const PortalOptions& options = {});

// Standard base64 (RFC 4648 section 4), padded, without line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace quarn
