/*
 * Decides whether the page's window may follow a navigation: true lets it go, false keeps it in
 * place after handing a remote http or https address to open_url.
 */
#include "app/navigation_policy.hpp"

namespace quarn {
namespace {

constexpr std::string_view LOCAL_SUFFIX = ".localhost";

bool is_local_host(std::string_view host) {
  // Also matches subdomains such as app.localhost.
  return host == "localhost" || (host.size() > 9 && host.ends_with(LOCAL_SUFFIX));
}

}  // namespace

bool navigation_policy(const NavTarget& url, const OpenUrl& open_url) {
  const std::string_view scheme = url.scheme;
  if (scheme == "blob" || scheme == "data" || scheme == "asset" || scheme == "about" || scheme == APP_SCHEME)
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
