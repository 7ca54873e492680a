#pragma once
// Which top-level navigations the main window performs itself: everything of the application and
// every address without a host stays in the window; outside web addresses go to the default browser.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The origin under which the runtime serves the application: APP_SCHEME://APP_HOST.
inline constexpr std::string_view APP_SCHEME = "quarn";
inline constexpr std::string_view APP_HOST = "localhost";

// A navigation target as the runtime parses it.
struct NavTarget {
  std::string scheme;               // lower case
  std::optional<std::string> host;  // lower case for http and https; absent when there is none
  std::string serialized;           // the whole address: scheme, host, port, path, query, fragment
};

// Opens an address with the system's default handler: nothing on success, else the error text.
using OpenUrl = std::function<std::optional<std::string>(const std::string& url)>;

// True lets the web view navigate; false cancels. An outside http or https address is handed whole to
// `open_url` first; an error of the opener is dropped and the navigation is cancelled all the same.
bool navigation_policy(const NavTarget& url, const OpenUrl& open_url);

}  // namespace quarn
