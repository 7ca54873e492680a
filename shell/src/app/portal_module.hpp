// The HTTPS client of the portal command lives in a module of its own (quarn-fit-portal.so) that
// the executable loads at the first exchange: loading libcurl, OpenSSL and the libraries they bring
// cost 17 to 25 ms before main() on every start, for a command that most sessions never call. Tests
// link the client directly.
#pragma once
#include <optional>
#include <string>

#include "app/portal_request.hpp"

namespace quarn {

inline constexpr const char* PORTAL_MODULE_FILE = "quarn-fit-portal.so";
inline constexpr const char* PORTAL_MODULE_SYMBOL = "quarn_portal_module";
// Raised whenever the table or the types it passes change; a module of another build is refused.
inline constexpr unsigned PORTAL_MODULE_VERSION = 1;

struct PortalModule {
  unsigned version;
  PortalOutcome (*request)(std::string method, std::string url, std::optional<std::string> body,
                           std::optional<PortalHeaders> headers, const PortalOptions& options);
};

}  // namespace quarn
