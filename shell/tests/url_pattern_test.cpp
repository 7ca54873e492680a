/*
 * Checks the two URL-pattern helpers of the web-view runtime against a table of cases:
 * `origin_pattern` turns a scheme and host into a pattern covering every path under them, and
 * `matches_url_pattern` decides whether an address falls under a pattern. The table pins down the
 * rules: scheme and host compare without case but the path with case, and query and fragment are
 * dropped before matching. A `*` may stand anywhere in the path, while a pattern that is refused
 * matches no address at all.
 */
#include "runtime/url_pattern.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UrlPattern, EveryAddressOfAnOrigin) {
  const std::string pattern = wv::origin_pattern({"quarn", "localhost"});
  EXPECT_EQ(pattern, "quarn://localhost/*");
  EXPECT_TRUE(wv::matches_url_pattern(pattern, "quarn://localhost/index.html"));
  // The host must match in full, so a host that merely begins with "localhost" is not covered.
  EXPECT_FALSE(wv::matches_url_pattern(pattern, "quarn://localhost.evil/index.html"));
}

TEST(UrlPattern, MatchesAsWebKitsAllowLists) {
  struct Case {
    const char* pattern;
    const char* url;
    bool matches;
  };
  const Case cases[] = {
      {"quarn://localhost/quarn-fit/*", "quarn://localhost/quarn-fit/index.html", true},
      {"quarn://localhost/quarn-fit/*", "quarn://localhost/quarn-fit/", true},
      {"quarn://localhost/quarn-fit/*", "quarn://localhost/quarn-fit", false},
      {"quarn://localhost/quarn-fit/*", "quarn://localhost/index.html", false},
      {"quarn://localhost/quarn-fit/*", "QUARN://LOCALHOST/quarn-fit/index.html", true},
      {"quarn://localhost/quarn-fit/*", "quarn://localhost/Quarn-Fit/index.html", false},
      {"quarn://localhost/quarn-fit/*", "quarn://localhost.evil/quarn-fit/index.html", false},
      {"quarn://localhost/quarn-fit/*", "other://localhost/quarn-fit/index.html", false},
      // the query and the fragment are not part of the path
      {"quarn://localhost/quarn-fit/index.html", "quarn://localhost/quarn-fit/index.html?a=1#b", true},
      // wildcards inside the host and the path, where a test of the text before the first "*" errs
      {"quarn://*/app/*", "quarn://other/app/x", true},
      {"quarn://*/app/*", "quarn://other/elsewhere", false},
      {"quarn://localhost/*.html", "quarn://localhost/a/b.html", true},
      {"quarn://localhost/*.html", "quarn://localhost/a/b.js", false},
      {"quarn://localhost/a*b*c", "quarn://localhost/abxbc", true},
      {"quarn://localhost/a*b*c", "quarn://localhost/acb", false},
      // "*" as scheme is http and https; "*." a host and the hosts below it
      {"*://*.example.com/*", "https://a.b.example.com/x", true},
      {"*://*.example.com/*", "http://example.com/", true},
      {"*://*.example.com/*", "https://badexample.com/", false},
      {"*://*.example.com/*", "ftp://example.com/", false},
      {"file:///home/*", "file:///home/user/notes.txt", true},
      // patterns WebKit refuses match nothing
      {"quarn://localhost", "quarn://localhost/", false},
      {"quarn://localhost:8080/*", "quarn://localhost:8080/", false},
      {"quarn://local*host/*", "quarn://localhost/", false},
      {"quarn://user@localhost/*", "quarn://user@localhost/", false},
      {"localhost/*", "quarn://localhost/", false},
      {"quarn://localhost/*", "not an address", false},
  };
  // Streaming the pattern and address names the failing row, since one test runs the whole table.
  for (const auto& c : cases)
    EXPECT_EQ(wv::matches_url_pattern(c.pattern, c.url), c.matches) << c.pattern << " " << c.url;
}

}  // namespace
