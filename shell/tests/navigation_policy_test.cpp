/*
 * Checks navigation_policy, which takes a NavTarget (scheme, optional host, serialized URL) and
 * decides whether the web view may go there, handing refused addresses to an opener callback. By
 * the table, the quarn scheme passes with any host, and http or https pass only for "localhost" or
 * a host ending in ".localhost". Every other http or https address is refused and passed to the
 * opener whole. Every other scheme passes without the opener, whatever host it carries. An opener
 * that reports an error does not turn a refusal into a permission.
 */
#include "app/navigation_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using quarn::NavTarget;

// One table row: a label for failure output, the target, and whether navigation must be allowed.
struct Case {
  const char* name;
  NavTarget url;
  bool allowed;
};

// Wraps a literal so that rows can give either a host or std::nullopt in the same field.
std::optional<std::string> host(const char* h) { return std::string(h); }

// The local rule is a suffix match on ".localhost" or the exact name. "xlocalhost" ends in the
// letters but not in the dot, and "localhost.evil.com" only begins with them, so both are refused.
const Case CASES[] = {
    {"application origin", {"quarn", host("localhost"), "quarn://localhost/quarn-fit/index.html"}, true},
    {"application scheme whatever its host", {"quarn", host("example.com"), "quarn://example.com/"}, true},
    {"localhost with port", {"http", host("localhost"), "http://localhost:8080/x"}, true},
    {"sub-domain of localhost", {"https", host("app.localhost"), "https://app.localhost/"}, true},
    {"bare .localhost", {"http", host(".localhost"), "http://.localhost/"}, true},
    {"letters of localhost without the dot", {"http", host("xlocalhost"), "http://xlocalhost/"}, false},
    {"localhost followed by a domain", {"https", host("localhost.evil.com"), "https://localhost.evil.com/"}, false},
    {"outside https", {"https", host("example.com"), "https://example.com/a?b=1#c"}, false},
    {"outside http", {"http", host("127.0.0.1"), "http://127.0.0.1:9/"}, false},
    {"mailto has no host", {"mailto", std::nullopt, "mailto:a@example.com"}, true},
    {"tel has no host", {"tel", std::nullopt, "tel:+4930123"}, true},
    {"file has no host", {"file", std::nullopt, "file:///etc/passwd"}, true},
    {"about", {"about", std::nullopt, "about:blank"}, true},
    {"data", {"data", std::nullopt, "data:text/html,<b>x</b>"}, true},
    {"blob with an outside host in it", {"blob", host("example.com"), "blob:https://example.com/uuid"}, true},
    {"asset", {"asset", host("localhost"), "asset://localhost/x"}, true},
    {"other scheme with a host", {"ftp", host("example.com"), "ftp://example.com/f"}, true},
    {"websocket", {"wss", host("example.com"), "wss://example.com/s"}, true},
};

TEST(NavigationPolicy, DecidesAndOpensOnlyOutsideWebAddresses) {
  for (const Case& c : CASES) {
    std::vector<std::string> opened;
    // The opener records each URL and returns std::nullopt, which stands for success; a returned
    // string would be an error text.
    const bool allowed = quarn::navigation_policy(c.url, [&](const std::string& u) -> std::optional<std::string> {
      opened.push_back(u);
      return std::nullopt;
    });
    EXPECT_EQ(allowed, c.allowed) << c.name;
    if (c.allowed) {
      // Allowed targets must never reach the opener, or the app would both load them and open them
      // outside.
      EXPECT_TRUE(opened.empty()) << c.name;
    } else {
      ASSERT_EQ(opened.size(), 1u) << c.name;
      EXPECT_EQ(opened[0], c.url.serialized) << c.name;  // whole: path, query and fragment included
    }
  }
}

// The opener returns an error text here. The navigation is still refused, and the opener is called
// exactly once, with no retry.
TEST(NavigationPolicy, OpenerFailureStillCancels) {
  int calls = 0;
  const bool allowed = quarn::navigation_policy({"https", host("example.com"), "https://example.com/"},
                                                [&](const std::string&) -> std::optional<std::string> {
                                                  ++calls;
                                                  return std::string("no default browser");
                                                });
  EXPECT_FALSE(allowed);
  EXPECT_EQ(calls, 1);
}

}  // namespace
