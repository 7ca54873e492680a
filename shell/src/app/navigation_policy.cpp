#include "app/navigation_policy.hpp"

namespace quarn {
namespace {

constexpr std::string_view kLocalSuffix = ".localhost";

bool is_local_host(std::string_view host) {
  return host == "localhost" || (host.size() > 9 && host.ends_with(kLocalSuffix));
}

}  // namespace

bool navigation_policy(const NavTarget& url, const OpenUrl& open_url) {
  const std::string_view scheme = url.scheme;
  if (scheme == "blob" || scheme == "data" || scheme == "asset" || scheme == "about" || scheme == kAppScheme)
    return true;
  if (!url.host) return true;
  if (is_local_host(*url.host)) return true;
  if (scheme == "http" || scheme == "https") {
    // Nobody to tell: the window simply stays where it is.
    (void)open_url(url.serialized);
    return false;
  }
  return true;
}

}  // namespace quarn
