// The one HTTPS exchange of a portal command: request out, status, headers and base64 body back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace quarn {

inline constexpr std::size_t PORTAL_BODY_LIMIT = 0x4000000;  // 64 MiB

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
  // PEM root set that server certificates are checked against; empty means the compiled-in set.
  std::string_view root_certificates;
  // A portal that sends nothing for this many seconds ends the exchange instead of holding its
  // thread forever.
  long stall_seconds = 60;
};

// Blocks the calling thread for the whole exchange. The URL must already have passed the portal
// prefix check.
PortalOutcome portal_request(std::string method, std::string url, std::optional<std::string> body,
                             std::optional<PortalHeaders> headers, const PortalOptions& options = {});

// Standard base64 (RFC 4648 section 4), padded, without line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace quarn
