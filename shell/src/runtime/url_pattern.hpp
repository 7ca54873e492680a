#pragma once
// WebKit's address patterns, as its user scripts take them in their allow lists: "scheme://host/path"
// where the scheme "*" stands for http and https, the host "*" for any host and "*.name" for name and
// every host below it, and each "*" of the path for any run of characters. The runtime asks the same
// question of an address that WebKit asks before it runs a script there, so both agree on where a
// script belongs.
#include <string>
#include <string_view>

#include "runtime/app.hpp"

namespace wv {

// Every address of `origin`.
std::string origin_pattern(const AppOrigin& origin);

// Whether WebKit would run a script allowed on `pattern` in a document at `url`. False for a
// pattern WebKit refuses (no path, a port, a user, a "*" inside the host) and for text that is not
// an absolute address.
bool matches_url_pattern(std::string_view pattern, std::string_view url);

}  // namespace wv
