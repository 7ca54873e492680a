#include "runtime/url.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace wv {
namespace {

struct UriUnref {
  void operator()(GUri* u) const { g_uri_unref(u); }
};

std::string ascii_lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  return s;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
  const std::string owned(text);
  // Encoded: keep percent escapes as they are, so the serialized text is what the page asked for.
  std::unique_ptr<GUri, UriUnref> uri(
      g_uri_parse(owned.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr));
  if (!uri) return std::nullopt;
  Url url;
  url.scheme = ascii_lower(g_uri_get_scheme(uri.get()));
  if (const char* host = g_uri_get_host(uri.get()); host && *host) url.host = ascii_lower(host);
  // The text as given: re-serialising would drop dot segments and change what is opened.
  url.serialized = owned;
  return url;
}

}  // namespace wv
