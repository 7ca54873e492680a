/*
 * Decides whether an address falls under one of WebKit's address patterns. The pattern text is
 * split into scheme, host and path views that point into the caller's text, so a Pattern must not
 * outlive it. The address is parsed with GLib, with its percent escapes kept. Scheme, host
 * (skipped for file patterns) and path are then checked in that order, and the first mismatch
 * gives false.
 */
#include "runtime/url_pattern.hpp"

#include <glib.h>

#include <memory>
#include <optional>

namespace wv {
namespace {

struct UriUnref {
  void operator()(GUri* u) const { g_uri_unref(u); }
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "*" matches any run of characters, every other character itself.
bool matches_wildcards(std::string_view pattern, std::string_view text) {
  // `star` remembers the last "*" seen and `resume` the text position it began absorbing at. On a
  // mismatch the star takes one more character and matching restarts after it. Example: "/a*c"
  // against "/abc" records the star at 2, fails "c" against "b", retries from text 3 and matches.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct Pattern {
  std::string_view scheme;
  std::string_view host;  // empty with `below` set: any host
  bool below = false;     // the host and every host under it
  std::string_view path;
};

std::optional<Pattern> parse_pattern(std::string_view text) {
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
  Pattern pattern;
  pattern.scheme = text.substr(0, scheme_end);
  const auto host_start = scheme_end + 3;
  const auto path_start = text.find('/', host_start);
  if (path_start == std::string_view::npos) return std::nullopt;
  pattern.host = text.substr(host_start, path_start - host_start);
  pattern.path = text.substr(path_start);
  const bool file = same_ignoring_case(pattern.scheme, "file");
  if (pattern.host.empty() && !file) return std::nullopt;
  if (pattern.host == "*") {
    pattern.host = {};
    pattern.below = true;
  } else if (pattern.host.starts_with("*.")) {
    pattern.host.remove_prefix(2);
    pattern.below = true;
  } else if (file && same_ignoring_case(pattern.host, "localhost")) {
    pattern.host = {};
  }
  // After the wildcard prefix is stripped, any "*", "@" or ":" left means an inner star, a user or
  // a port, so "*.*.a" is refused.
  if (pattern.host.find_first_of("*@:") != std::string_view::npos) return std::nullopt;
  return pattern;
}

bool matches_scheme(std::string_view pattern, std::string_view scheme) {
  if (pattern == "*") return same_ignoring_case(scheme, "http") || same_ignoring_case(scheme, "https");
  return same_ignoring_case(pattern, scheme);
}

bool matches_host(const Pattern& pattern, std::string_view host) {
  if (same_ignoring_case(host, pattern.host)) return true;
  if (!pattern.below) return false;
  // Reached only for a bare "*" host, which also matches an address with no host.
  if (pattern.host.empty()) return true;
  return host.size() > pattern.host.size() &&
         same_ignoring_case(host.substr(host.size() - pattern.host.size()), pattern.host) &&
         host[host.size() - pattern.host.size() - 1] == '.';
}

}  // namespace

std::string origin_pattern(const AppOrigin& origin) { return origin.serialized() + "/*"; }

bool matches_url_pattern(std::string_view pattern_text, std::string_view url_text) {
  const auto pattern = parse_pattern(pattern_text);
  if (!pattern) return false;
  const std::string owned(url_text);
  // Encoded: the path keeps its percent escapes, as WebKit compares it.
  std::unique_ptr<GUri, UriUnref> url(
      g_uri_parse(owned.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr));
  if (!url) return false;
  if (!matches_scheme(pattern->scheme, g_uri_get_scheme(url.get()))) return false;
  const char* host = g_uri_get_host(url.get());
  // A null host is compared as empty, which only a "*" host accepts.
  if (!same_ignoring_case(pattern->scheme, "file") && !matches_host(*pattern, host ? host : "")) return false;
  return matches_wildcards(pattern->path, g_uri_get_path(url.get()));
}

}  // namespace wv
