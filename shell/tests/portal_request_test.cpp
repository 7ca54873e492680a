/*
 * Exercises portal_request, which performs one HTTPS exchange from a method, URL, optional body,
 * optional headers and PortalOptions, and returns a PortalOutcome. The outcome is either a
 * PortalResult (status, header map with lower-case names, base64 body) or an error text prefixed
 * with the URL. A single LoopbackHttps server with fixed routes starts once per suite and serves
 * every test; raw_answer adds a listener that replies with exact bytes. Options carry the root
 * store, a stall limit, an overall deadline and the check applied to redirect addresses.
 */
#include "app/portal_request.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <mutex>

#include "loopback_https.hpp"

namespace quarn {
namespace {

using testing::base64_decode;
using testing::LoopbackHttps;
using testing::LoopbackListener;
using testing::TestCertificate;

// The query value of a redirect target.
std::string query_escaped(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_') {
      out += c;
    } else {
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    }
  }
  return out;
}

class PortalRequest : public ::testing::Test {
 protected:
  // Routes must be registered before server_->start(); every TEST_F shares this one server for the
  // whole suite.
  static void SetUpTestSuite() {
    server_ = std::make_unique<LoopbackHttps>();
    auto& s = server_->server();

    // Echoes method, body and the request headers (name spelling kept) as text lines.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      // Lines take the form "Name: value"; the tests search for "\nName: value\n" to match whole
      // header lines.
      std::string out = "method=" + req.method + "\nbody=" + req.body + "\n";
      for (const auto& [name, value] : req.headers) out += name + ": " + value + "\n";
      res.set_content(out, "text/plain");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    // Answers with a duplicated Set-Cookie, values holding bytes above 0x7F (one of them in the
    // first of two X-Bad-First values), and a value padded with blanks. The tests expect only the
    // first cookie, the trimmed padded value, and none of the non-ASCII headers.
    s.Get("/dup", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "a=1");
      res.set_header("Set-Cookie", "b=2");
      res.set_header("X-Umlaut", "gr\xc3\xbc\xc3\x9f");
      res.set_header("X-Bad-First", "caf\xc3\xa9");
      res.set_header("X-Bad-First", "fine");
      res.set_header("X-Padded", "  spaced value\t");
      res.set_header("X-Latin1", "caf\xe9");
      res.set_content("ok", "text/plain");
    });
    s.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t n = std::stoul(req.get_param_value("n"));
      // Whatever n is, bytes come from big_body, which holds PORTAL_BODY_LIMIT + 1 bytes, so n may
      // not exceed that. Each write is capped at 1 MiB, and the provider is called again for the
      // rest.
      res.set_content_provider(n, "application/octet-stream",
                               [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 const std::string& data = big_body();
                                 return sink.write(data.data() + offset, std::min<std::size_t>(length, 1 << 20));
                               });
    });
    s.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
      // Waits 2.5 s before any byte, longer than the 1 s stall limit one test sets.
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      res.set_content("late", "text/plain");
    });
    s.Get("/nocontent", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    s.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'z') + "end", "text/plain");
    });
    s.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_header("X-Reason", "broken");
      res.set_content("{\"error\":\"kaputt\"}", "application/json");
    });
    // /r/N redirects N times before answering.
    s.Get(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // /r/3 answers with a redirect to /r/2, and so on, until /r/0 answers "done".
      const int n = std::stoi(req.matches[1]);
      if (n == 0) return res.set_content("done", "text/plain");
      res.set_redirect("/r/" + std::to_string(n - 1), 302);
    });
    s.Post("/post302", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 302); });
    s.Post("/post307", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/echo", 307);
      res.set_content("temporary", "text/plain");
    });
    s.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
      // Redirects to whatever the url query holds, which lets a test choose any Location.
      res.set_redirect(req.get_param_value("url"), 302);
    });
    // One byte every 100 ms for ten seconds: never stalled for as long as a second.
    s.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
        // offset counts the bytes already sent, so this ends after 100 one-byte writes 100 ms
        // apart, about ten seconds in all.
        if (offset >= 100) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sink.write("x", 1);
      });
    });
    server_->start();
  }

  // Destroying the server stops it once every test in the suite has run.
  static void TearDownTestSuite() { server_.reset(); }

  // One more byte than the limit, made once.
  static const std::string& big_body() {
    // A function-local static, built on first use, so the route and the tests read the same bytes.
    static const std::string bytes = pattern(PORTAL_BODY_LIMIT + 1);
    return bytes;
  }

  static std::string pattern(std::size_t n) {
    std::string bytes(n, '\0');
    // Byte i is (i*7 + i/251) & 0xff. For example, i = 3 gives 21, and i = 251 gives (1757 + 1) &
    // 255 = 222.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
  }

  static PortalOutcome request(const std::string& method, const std::string& path,
                               std::optional<std::string> body = std::nullopt,
                               std::optional<PortalHeaders> headers = std::nullopt) {
    // Uses the server's options, whose roots accept the loopback certificate, so these exchanges
    // pass verification.
    return portal_request(method, server_->origin() + path, std::move(body), std::move(headers), server_->options());
  }

  static PortalResult ok(const PortalOutcome& outcome) {
    // Records a failure but still returns an empty PortalResult, so the caller's own checks run
    // and report too.
    if (auto* error = std::get_if<std::string>(&outcome)) ADD_FAILURE() << "exchange failed: " << *error;
    return std::holds_alternative<PortalResult>(outcome) ? std::get<PortalResult>(outcome) : PortalResult{};
  }

  static std::string decoded(const PortalResult& result) { return base64_decode(result.body); }

  // An exchange with a loopback server that answers with exactly these bytes.
  static PortalOutcome raw_answer(std::string answer) {
    // The listener replies over TLS with the server's certificate and lives only for this call, so
    // every raw_answer gets a fresh port.
    LoopbackListener portal("127.0.0.1", testing::tls_answer(*server_->certificate(), std::move(answer)));
    return portal_request("GET", "https://127.0.0.1:" + std::to_string(portal.port()) + "/", std::nullopt, std::nullopt,
                          server_->options());
  }

  static std::string error_of(const PortalOutcome& outcome) {
    // Mirror of ok(): an answer where an error was expected counts as a failure, and the empty
    // text keeps later checks running.
    if (std::holds_alternative<std::string>(outcome)) return std::get<std::string>(outcome);
    ADD_FAILURE() << "exchange answered with status " << std::get<PortalResult>(outcome).status;
    return {};
  }

  static inline std::unique_ptr<LoopbackHttps> server_;
};

// Uses '+' and '/' with '=' padding, and puts no line breaks into long output.
TEST(Base64, StandardAlphabetWithPadding) {
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("f"), "Zg==");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode("foo"), "Zm9v");
  EXPECT_EQ(base64_encode("\xfb\xff\xfe"), "+//+");
  EXPECT_EQ(base64_encode(std::string(100, 'a')).find('\n'), std::string::npos);
}

// A caller's Host and Content-Length are dropped whatever their case. The client derives Host from
// the URL and the length from the body, 3 bytes for "abc". Other headers go out spelled as given,
// and no Expect header is added.
TEST_F(PortalRequest, HostAndLengthHeadersAreDroppedInAnyCaseOthersKeepTheirSpelling) {
  const auto result = ok(request("POST", "/echo", "abc",
                                 PortalHeaders{{"HoSt", "evil.example"},
                                               {"CONTENT-LENGTH", "999"},
                                               {"Content-Type", "text/plain; charset=latin1"},
                                               {"X-Mixed-Case", "Value Kept"}}));
  const std::string echo = decoded(result);
  EXPECT_EQ(result.status, 200);
  EXPECT_NE(echo.find("method=POST\nbody=abc\n"), std::string::npos) << echo;
  EXPECT_NE(echo.find("\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\n"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("evil.example"), std::string::npos) << echo;
  EXPECT_NE(echo.find("\nContent-Length: 3\n"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("999"), std::string::npos) << echo;
  EXPECT_NE(echo.find("\nContent-Type: text/plain; charset=latin1\n"), std::string::npos) << echo;
  EXPECT_NE(echo.find("\nX-Mixed-Case: Value Kept\n"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("Expect"), std::string::npos) << echo;
}

TEST_F(PortalRequest, ResponseHeaderMapKeepsFirstValidValuePerLowerCaseName) {
  const auto result = ok(request("GET", "/dup"));
  // Three Set-Cookie lines collapse to one entry under the lower-case name, holding the first
  // value.
  EXPECT_EQ(result.headers.count("set-cookie"), 1u);
  EXPECT_EQ(result.headers.at("set-cookie"), "a=1");
  EXPECT_EQ(result.headers.count("x-umlaut"), 0u);
  EXPECT_EQ(result.headers.count("x-bad-first"), 0u);
  EXPECT_EQ(result.headers.count("x-latin1"), 0u);
  EXPECT_EQ(result.headers.at("x-padded"), "spaced value");
  EXPECT_EQ(result.headers.at("content-type"), "text/plain");
  for (const auto& [name, value] : result.headers)
    for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
}

// Both a body exactly at PORTAL_BODY_LIMIT and one a byte longer come back as the first
// PORTAL_BODY_LIMIT bytes with status 200, with no error. EXPECT_TRUE on == keeps a mismatch from
// printing megabytes.
TEST_F(PortalRequest, BodyIsCutSilentlyAtTheLimit) {
  const std::string expected = base64_encode(std::string_view(big_body()).substr(0, PORTAL_BODY_LIMIT));
  for (std::size_t n : {PORTAL_BODY_LIMIT, PORTAL_BODY_LIMIT + 1}) {
    const auto result = ok(request("GET", "/big?n=" + std::to_string(n)));
    EXPECT_EQ(result.status, 200) << n;
    EXPECT_EQ(result.body.size(), expected.size()) << n;
    EXPECT_TRUE(result.body == expected) << n;
  }
  const auto small = ok(request("GET", "/big?n=5"));
  EXPECT_EQ(decoded(small), pattern(5));
}

// No body, from a 204 or a HEAD answer, gives an empty string rather than a missing field. HEAD
// still reports the headers of the full answer, including content-length.
TEST_F(PortalRequest, EmptyBodiesGiveEmptyText) {
  const auto no_content = ok(request("GET", "/nocontent"));
  EXPECT_EQ(no_content.status, 204);
  EXPECT_EQ(no_content.body, "");
  const auto head = ok(request("HEAD", "/text"));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.headers.count("content-length"), 1u);
}

TEST_F(PortalRequest, GzipBodyArrivesDecodedWithHeadersAsSent) {
  const auto result = ok(request("GET", "/text"));
  // Headers are reported as sent on the wire. The encoded length is below the 5003 plain bytes,
  // while the body arrives decompressed.
  EXPECT_EQ(result.headers.at("content-encoding"), "gzip");
  EXPECT_LT(std::stoul(result.headers.at("content-length")), 5003u);
  EXPECT_EQ(decoded(result), std::string(5000, 'z') + "end");
}

TEST_F(PortalRequest, ServerErrorIsAnAnswer) {
  // A 500 is a PortalResult with its headers and body, not an error text.
  const auto result = ok(request("GET", "/fail"));
  EXPECT_EQ(result.status, 500);
  EXPECT_EQ(result.headers.at("x-reason"), "broken");
  EXPECT_EQ(decoded(result), "{\"error\":\"kaputt\"}");
}

TEST_F(PortalRequest, AtMostFourRedirectsAreFollowed) {
  const auto four = ok(request("GET", "/r/4"));
  EXPECT_EQ(four.status, 200);
  EXPECT_EQ(decoded(four), "done");

  // /r/5 is followed through /r/4, /r/3 and /r/2 to /r/1, four redirects in all. The fifth, from
  // /r/1, is refused, so the error names /r/1.
  const auto five = request("GET", "/r/5");
  ASSERT_TRUE(std::holds_alternative<std::string>(five));
  EXPECT_EQ(std::get<std::string>(five), server_->origin() + "/r/1: error following redirect: too many redirects");
}

// After a 302 the POST becomes a GET with no body, no Content-Length, no Authorization and no
// Cookie. Other headers, like X-Keep, go on.
TEST_F(PortalRequest, PostAnsweredWith302IsFollowedAsGetWithoutBodyOrCredentials) {
  const auto result = ok(request("POST", "/post302", "payload",
                                 PortalHeaders{{"Content-Type", "application/json"},
                                               {"Authorization", "Bearer secret"},
                                               {"Cookie", "session=1"},
                                               {"X-Keep", "yes"}}));
  const std::string echo = decoded(result);
  EXPECT_EQ(result.status, 200);
  EXPECT_NE(echo.find("method=GET\nbody=\n"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("Content-Length"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("secret"), std::string::npos) << echo;
  EXPECT_EQ(echo.find("session"), std::string::npos) << echo;
  EXPECT_NE(echo.find("\nX-Keep: yes\n"), std::string::npos) << echo;
}

// A 307 is not followed; its status, location and body are returned as they are.
TEST_F(PortalRequest, PostAnsweredWith307IsFinal) {
  const auto result = ok(request("POST", "/post307", "payload"));
  EXPECT_EQ(result.status, 307);
  EXPECT_EQ(result.headers.at("location"), "/echo");
  EXPECT_EQ(decoded(result), "temporary");
}

// These inputs fail before any connection. The method must be a token, header values may hold no
// CR, LF or NUL, and names must be non-empty tokens. "Host " with its trailing blank is refused as
// a name rather than matched to Host.
TEST_F(PortalRequest, UnsafeMethodAndHeadersAreRefusedBeforeSending) {
  struct Case {
    std::string method;
    PortalHeaders headers;
    std::string error;
  };
  const Case cases[] = {
      {"GET /x HTTP/1.1\r\nX:", {}, "invalid HTTP method: not a token"},
      {"", {}, "invalid HTTP method: not a token"},
      {"GET", {{"X-A", "1\r\nInjected: yes"}}, "invalid value for HTTP header X-A"},
      {"GET", {{"X-A", std::string("a\0b", 3)}}, "invalid value for HTTP header X-A"},
      {"GET", {{"X-A\r\nInjected", "1"}}, "invalid HTTP header name"},
      {"GET", {{"X-A: b", "1"}}, "invalid HTTP header name"},
      {"GET", {{"", "1"}}, "invalid HTTP header name"},
      {"GET", {{"Host ", "evil.example"}}, "invalid HTTP header name"},
  };
  for (const auto& c : cases) {
    const auto outcome = request(c.method, "/echo", std::nullopt, c.headers);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
    EXPECT_EQ(std::get<std::string>(outcome), c.error);
  }
}

TEST_F(PortalRequest, APortalThatStopsSendingEndsTheExchange) {
  PortalOptions options = server_->options();
  // The stall limit of 1 s is below the route's 2.5 s silence, so the exchange fails while
  // sending.
  options.stall_seconds = 1;
  const auto outcome = portal_request("GET", server_->origin() + "/stall", std::nullopt, std::nullopt, options);
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_EQ(std::get<std::string>(outcome).rfind(server_->origin() + "/stall: error sending request: ", 0), 0u)
      << std::get<std::string>(outcome);
}

TEST_F(PortalRequest, UntrustedCertificateFailsTheExchange) {
  const TestCertificate other;
  // Roots holding only an unrelated certificate cannot verify the loopback server.
  const auto outcome = portal_request("GET", server_->origin() + "/echo", std::nullopt, std::nullopt,
                                      PortalOptions{std::make_shared<RootStore>(other.pem)});
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_EQ(std::get<std::string>(outcome).rfind(server_->origin() + "/echo: error sending request: ", 0), 0u)
      << std::get<std::string>(outcome);
}

TEST_F(PortalRequest, TheDeadlineEndsATricklingExchange) {
  PortalOptions options = server_->options();
  // The trickle never pauses for a second, so only the 1 s overall deadline can end it.
  options.deadline_seconds = 1;
  const std::string error =
      error_of(portal_request("GET", server_->origin() + "/trickle", std::nullopt, std::nullopt, options));
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST_F(PortalRequest, TrailersAfterAChunkedBodyAreNotHeaders) {
  const auto result =
      ok(raw_answer("HTTP/1.1 200 OK\r\n"
                    "Content-Type: text/plain\r\n"
                    "Transfer-Encoding: chunked\r\n"
                    "Trailer: X-Checksum\r\n"
                    "\r\n"
                    "5\r\nhello\r\n"
                    "0\r\n"
                    "X-Checksum: abc\r\n"
                    "Content-Type: text/html\r\n"
                    "\r\n"));
  EXPECT_EQ(decoded(result), "hello");
  EXPECT_EQ(result.headers.at("trailer"), "X-Checksum");
  EXPECT_EQ(result.headers.at("content-type"), "text/plain");
  EXPECT_EQ(result.headers.count("x-checksum"), 0u);
}

TEST_F(PortalRequest, HeaderNamesThatAreNoTokensAreLeftOut) {
  // A name of raw bytes and a name containing a blank are both left out; valid headers on either
  // side are kept.
  const auto result =
      ok(raw_answer("HTTP/1.1 200 OK\r\n"
                    "\xff\xfe: bytes\r\n"
                    "X Spaced: blank\r\n"
                    "X-Fine: yes\r\n"
                    "Content-Length: 2\r\n"
                    "\r\n"
                    "ok"));
  EXPECT_EQ(result.headers, (std::unordered_map<std::string, std::string>{{"x-fine", "yes"}, {"content-length", "2"}}));
  EXPECT_EQ(decoded(result), "ok");
}

// The targets listen on loopback; nothing may connect to them, and no request leaves the machine.
TEST_F(PortalRequest, RedirectsToPlainHttpOrLocalAddressesAreRefusedWithoutConnecting) {
  LoopbackListener v4("127.0.0.1");
  LoopbackListener v6("::1");
  PortalOptions plain_only = server_->options();
  // Even where the address would pass, plain http does not.
  plain_only.redirect_address_allowed = testing::public_with_loopback_ports({server_->port(), v4.port()});
  // Back to the portal's own loopback address: the connection of the first request is not reused
  // to skip the check.
  PortalOptions public_only = server_->options();
  public_only.redirect_address_allowed = is_public_address;
  // Both listeners only count connections. The last checks below require that no case reached
  // them.
  const std::string p4 = std::to_string(v4.port()), p6 = std::to_string(v6.port());
  struct Case {
    std::string location;
    PortalOptions options;
    std::string kind;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + p4 + "/x", plain_only, "not an https address"},
      {"https://localhost:" + p4 + "/x", server_->options(), "local or private address refused"},
      {"https://127.0.0.1:" + p4 + "/x", server_->options(), "local or private address refused"},
      {"https://[::1]:" + p6 + "/x", server_->options(), "local or private address refused"},
      {server_->origin() + "/echo", public_only, "local or private address refused"},
  };
  for (const auto& c : cases) {
    // The target is escaped into the query, so the portal's redirect sends it back as the exact
    // Location.
    const std::string from = server_->origin() + "/to?url=" + query_escaped(c.location);
    const std::string error = error_of(portal_request("GET", from, std::nullopt, std::nullopt, c.options));
    // The error takes the form: starting URL, ": error following redirect: ", the kind, ": ", and
    // the refused Location.
    EXPECT_EQ(error, from + ": error following redirect: " + c.kind + ": " + c.location);
  }
  EXPECT_EQ(v4.connections(), 0);
  EXPECT_EQ(v6.connections(), 0);
}

TEST_F(PortalRequest, ARedirectToAnotherPublicHttpsHostIsFollowed) {
  // A second loopback server with the same certificate, so the default roots verify it too.
  LoopbackHttps elsewhere(server_->certificate());
  elsewhere.server().Get("/landing", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("elsewhere, asked for " + req.get_header_value("Host"), "text/plain");
  });
  elsewhere.start();
  PortalOptions options = server_->options();
  // With this server's port listed in the check, a redirect to its address passes. The test then
  // sees the Host header carry the Location's name and port.
  options.redirect_address_allowed = testing::public_with_loopback_ports({elsewhere.port()});
  const std::string location = elsewhere.origin("localhost") + "/landing";
  const auto result = ok(portal_request("GET", server_->origin() + "/to?url=" + query_escaped(location), std::nullopt,
                                        std::nullopt, options));
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(decoded(result), "elsewhere, asked for localhost:" + std::to_string(elsewhere.port()));
}

// The parsed roots are shared by every exchange; sharing must not weaken a later verification.
TEST_F(PortalRequest, EachExchangeInARowVerifiesTheServerAgainstItsRoots) {
  PortalOptions compiled = server_->options();
  compiled.roots = nullptr;  // the compiled-in set, which the loopback certificate chains to none of
  LoopbackHttps stranger;
  stranger.server().Get("/echo",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  stranger.start();
  // Two rounds run so that each kind of exchange also follows a successful one, with the default
  // roots and with the test roots alternating.
  for (int round = 0; round < 2; ++round) {
    const std::string own = server_->origin() + "/echo";
    EXPECT_EQ(error_of(portal_request("GET", own, std::nullopt, std::nullopt, compiled))
                  .rfind(own + ": error sending request: SSL certificate problem", 0),
              0u)
        << round;
    EXPECT_EQ(ok(request("GET", "/echo")).status, 200) << round;
    const std::string foreign = stranger.origin() + "/echo";
    EXPECT_EQ(error_of(portal_request("GET", foreign, std::nullopt, std::nullopt, server_->options()))
                  .rfind(foreign + ": error sending request: SSL certificate problem", 0),
              0u)
        << round;
  }
}

}  // namespace
}  // namespace quarn
