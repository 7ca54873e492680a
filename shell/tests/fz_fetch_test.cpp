/*
 * Tests the fz_fetch command as dispatch_command handles it: how arguments are checked, which URLs
 * are allowed, the shape of the JSON answer, and how concurrent calls behave. One loopback HTTPS
 * server is started for the whole suite. Most of its routes echo back the method, the body, the
 * Content-Length and the X-Page header. requests_ counts every request the handlers see, so a test
 * can prove that a refusal never reached the network. Answers gathers the resolve and reject
 * callbacks from any thread into a queue, and the test thread polls that queue the way the main
 * loop would. The /slow route blocks on a suite-wide promise, which lets a test check the order of
 * answers.
 */
#include "app/command_dispatch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "loopback_https.hpp"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using testing::base64_decode;
using testing::LoopbackHttps;

// What a call was answered with, as the page would see it.
struct Answer {
  // Both callbacks from reply() carry this tag, so answers to calls that run at the same time can
  // be told apart.
  std::string tag;
  bool resolved = false;
  std::string text;  // JSON text when resolved, the rejection text otherwise
};

// Collects answers from any thread; the test thread plays the main loop and polls it.
class Answers {
 public:
  // Both lambdas capture this, so the Answers object must outlive every call it hands a reply to.
  // Each callback queues its Answer through push under the mutex.
  CommandReply reply(std::string tag) {
    return CommandReply{
        [this, tag](std::string json) {
          push({tag, true, std::move(json)});
        },
        [this, tag](std::string text) {
          push({tag, false, std::move(text)});
        },
    };
  }

  // Runs "loop turns" until an answer arrives; counts the turns.
  std::optional<Answer> next(std::chrono::milliseconds timeout = 20s) {
    // The deadline is fixed once. Each wake-up, notified or after the 1ms limit, counts as one
    // loop turn, so loop_turns keeps growing while nothing has arrived. nullopt is returned only
    // after the deadline has passed with the queue still empty.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    while (answers_.empty()) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      // wait_for releases the lock while it waits, so push on a worker thread can add an answer.
      arrived_.wait_for(lock, 1ms);
      ++loop_turns;
    }
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  // Tests read this after next() returns. A positive count shows that the polling loop kept
  // turning while a call was still outstanding.
  std::atomic<int> loop_turns{0};

 private:
  // The lock is released before notify_all, so the waiter that wakes can take the mutex at once.
  void push(Answer answer) {
    {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
    }
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Answer> answers_;
};

class FzFetch : public ::testing::Test {
 protected:
  // One server serves every test of the suite, and all routes are registered before start(). The
  // echo writes "length=none" when no Content-Length header arrived, which the empty-body test
  // depends on.
  static void SetUpTestSuite() {
    server_ = std::make_unique<LoopbackHttps>();
    auto& s = server_->server();
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      ++requests_;
      std::string out = "method=" + req.method + "\nbody=" + req.body + "\nlength=" +
                        (req.has_header("Content-Length") ? req.get_header_value("Content-Length") : "none") +
                        "\nx-page=" + req.get_header_value("X-Page") + "\n";
      res.set_content(out, "text/plain");
    };
    s.Get("/", echo);
    s.Get(R"(/api/.*)", echo);
    s.Post(R"(/api/.*)", echo);
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.status = 404;
      res.set_content("{\"error\":\"nope\"}", "application/json");
    });
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      // Held until the test has seen the fast call's answer.
      release_slow_.get_future().wait_for(20s);
      res.set_content("slow", "text/plain");
    });
    s.Get("/fast", [](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content("fast", "text/plain");
    });
    s.Delete(R"(/api/.*)", echo);
    // The server answers 400 for a method it does not know. In that case this body reports the
    // method as received, which the lower-case method test reads back.
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
      if (res.status == 400) res.set_content("error method=" + req.method, "text/plain");
    });
    server_->start();
  }

  static void TearDownTestSuite() { server_.reset(); }

  // The request counter is reset before each test, so "requests_ == 0" checks cover only that
  // test's calls.
  void SetUp() override { requests_ = 0; }

  // The prefix is the server origin plus one slash. Host can be "localhost" because the test
  // certificate names both it and 127.0.0.1.
  PortalSettings settings(const std::string& host = "127.0.0.1") const {
    return PortalSettings{server_->origin(host) + "/", server_->options()};
  }

  // Dispatches a call as the main thread would and returns its answer.
  Answer call(nlohmann::json args, std::string name = "fz_fetch", bool bytes_payload = false) {
    CommandCall c{name, std::move(args), bytes_payload, answers_.reply(name)};
    EXPECT_TRUE(dispatch_command(c, runtime_, settings()));
    auto answer = answers_.next();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(Answer{});
  }

  // A resolved answer carries the body as base64 under "body"; decoding gives the raw bytes the
  // server sent.
  static std::string body_of(const Answer& answer) {
    return base64_decode(nlohmann::json::parse(answer.text).at("body").get<std::string>());
  }

  static inline std::unique_ptr<LoopbackHttps> server_;
  static std::atomic<int> requests_;
  // A promise can be set only once, so the concurrent-calls test is the one place that releases
  // /slow.
  static std::promise<void> release_slow_;
  Answers answers_;
  TaskRuntime runtime_;
};

std::atomic<int> FzFetch::requests_{0};
std::promise<void> FzFetch::release_slow_;

TEST(PortalPrefix, IsTheCompiledOriginWithOneSlash) {
  EXPECT_EQ(PORTAL_PREFIX, std::string(QUARN_PORTAL_ORIGIN) + "/");
  EXPECT_EQ(PORTAL_PREFIX.rfind("https://", 0), 0u);
  EXPECT_EQ(PORTAL_PREFIX.find('/', 8), PORTAL_PREFIX.size() - 1);
}

// Names that differ by case, a trailing space, a suffix, an empty string or a qualified form are
// all refused. dispatch_command returns false, leaves the call intact with its reject callback
// still set, and answers nothing.
TEST(Dispatch, OnlyTheExactNameIsTaken) {
  TaskRuntime runtime;
  for (const char* name : {"FZ_FETCH", "fz_fetch ", "Fz_fetch", "", "fz_fetchx", "plugin:fz|fz_fetch"}) {
    bool answered = false;
    CommandCall c{name, nlohmann::json::object(), false,
                  CommandReply{[&](std::string) { answered = true; }, [&](std::string) { answered = true; }}};
    EXPECT_FALSE(dispatch_command(c, runtime)) << name;
    // The call stays with the caller, who answers "Command <name> not found".
    EXPECT_EQ(c.name, name);
    EXPECT_TRUE(c.reply.reject);
    EXPECT_FALSE(answered);
  }
}

// The expected texts show the order in which arguments are read: url, method, body, headers. A
// non-object argument value, such as an array, is reported as missing url.
TEST_F(FzFetch, ArgumentErrorsNameTheFirstBadArgument) {
  const std::string url = server_->origin() + "/api/x";
  struct Case {
    nlohmann::json args;
    std::string text;
  };
  const Case cases[] = {
      {nlohmann::json::object(),
       "invalid args `url` for command `fz_fetch`: command fz_fetch missing required key url"},
      {nlohmann::json::array({1, 2}),
       "invalid args `url` for command `fz_fetch`: command fz_fetch missing required key url"},
      {{{"method", "GET"}}, "invalid args `url` for command `fz_fetch`: command fz_fetch missing required key url"},
      {{{"url", url}}, "invalid args `method` for command `fz_fetch`: command fz_fetch missing required key method"},
      {{{"url", 5}, {"method", 7}},
       "invalid args `url` for command `fz_fetch`: invalid type: integer `5`, expected a string"},
      {{{"url", url}, {"method", nullptr}},
       "invalid args `method` for command `fz_fetch`: invalid type: null, expected a string"},
      {{{"url", url}, {"method", "GET"}, {"body", {1}}},
       "invalid args `body` for command `fz_fetch`: invalid type: sequence, expected a string or null"},
      {{{"url", url}, {"method", "GET"}, {"headers", "x"}},
       "invalid args `headers` for command `fz_fetch`: invalid type: string \"x\", expected a map or null"},
      {{{"url", url}, {"method", "GET"}, {"headers", {{"X-A", true}}}},
       "invalid args `headers` for command `fz_fetch`: invalid type: boolean `true`, expected a string"},
      // The URL is checked only after every argument has been read.
      {{{"url", "ftp://x"}, {"method", "GET"}, {"headers", {{"X-A", 1.5}}}},
       "invalid args `headers` for command `fz_fetch`: invalid type: floating point `1.5`, expected a string"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.args);
    EXPECT_FALSE(answer.resolved) << c.args.dump();
    EXPECT_EQ(answer.text, c.text) << c.args.dump();
  }
  // A bytes payload carries no JSON keys at all, so url, the first required key, is the one named.
  const Answer bytes = call(nlohmann::json(), "fz_fetch", true);
  EXPECT_EQ(bytes.text,
            "invalid args `url` for command `fz_fetch`: command fz_fetch expected a value for key url but the "
            "IPC call used a bytes payload");
  // No case in this test reached the server.
  EXPECT_EQ(requests_, 0);
}

// Each URL differs from the allowed prefix in one way: it lacks the trailing slash, has an
// upper-case scheme, uses another host in upper case, uses plain http, has the origin followed by
// "@" and a different host, or is empty. Every one gets the same fixed refusal text, and no
// request is made.
TEST_F(FzFetch, UrlsOutsideThePrefixAreRefusedWithoutARequest) {
  const std::string prefix = settings().prefix;
  const std::string origin = prefix.substr(0, prefix.size() - 1);
  const std::string upper_host = settings("LOCALHOST").prefix;
  // prefix.substr(5) starts at "://", so these two build the same address with the scheme "HTTPS"
  // or "http".
  for (const std::string& url : {origin, "HTTPS" + prefix.substr(5), upper_host + "api/x", "http" + prefix.substr(5),
                                 origin + "@evil.example/", std::string()}) {
    const Answer answer = call({{"url", url}, {"method", "GET"}});
    EXPECT_FALSE(answer.resolved) << url;
    EXPECT_EQ(answer.text, "nicht erlaubt") << url;
  }
  EXPECT_EQ(requests_, 0);
}

// The bare prefix resolves. So does a path with a percent-escape, dot segments and a query, as
// long as it starts with the prefix.
TEST_F(FzFetch, PrefixItselfAndAnythingAfterItPass) {
  const Answer root = call({{"url", settings().prefix}, {"method", "GET"}});
  EXPECT_TRUE(root.resolved) << root.text;
  // Under the "localhost" prefix the host name matters too (the certificate names it).
  CommandCall c{"fz_fetch",
                {{"url", settings("localhost").prefix + "api/a%20b/../c?q=1"}, {"method", "GET"}},
                false,
                answers_.reply("localhost")};
  // The three-argument dispatch gets the localhost settings, so the URL is compared against the
  // localhost prefix.
  ASSERT_TRUE(dispatch_command(c, runtime_, settings("localhost")));
  const auto answer = answers_.next();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->resolved) << answer->text;
}

// The answer must be compact and keep the member order status, headers, body. ordered_json keeps
// insertion order, so its dump equals the text only if both conditions hold. Header names come
// back in lower case.
TEST_F(FzFetch, AnswerIsCompactJsonInMemberOrder) {
  const Answer answer = call({{"url", settings().prefix + "api/x"}, {"method", "GET"}, {"headers", nullptr}});
  ASSERT_TRUE(answer.resolved) << answer.text;
  EXPECT_EQ(answer.text.rfind("{\"status\":200,\"headers\":{", 0), 0u) << answer.text;
  EXPECT_NE(answer.text.find("},\"body\":\""), std::string::npos);
  const auto json = nlohmann::ordered_json::parse(answer.text);
  EXPECT_EQ(json.dump(), answer.text);  // no white space outside texts
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json.begin().key(), "status");
  EXPECT_EQ(json.at("headers").at("content-type"), "text/plain");
}

// The answer is written by hand around the body; texts still carry the JSON escapes.
TEST(PortalResponseJson, EscapesHeaderValuesAndKeepsTheBody) {
  PortalResult result;
  result.status = 404;
  result.headers = {{"x-quote", "say \"hi\"\tthen \\ leave"}, {"etag", "W/\"1\""}};
  result.body = base64_encode("{\"a\":1}\n");
  const std::string text = portal_response_json(result);
  const auto json = nlohmann::ordered_json::parse(text);
  EXPECT_EQ(json.dump(), text);
  EXPECT_EQ(json.at("status"), 404);
  EXPECT_EQ(json.at("headers").size(), 2u);
  EXPECT_EQ(json.at("headers").at("x-quote"), "say \"hi\"\tthen \\ leave");
  EXPECT_EQ(json.at("headers").at("etag"), "W/\"1\"");
  EXPECT_EQ(json.at("body"), result.body);
  EXPECT_EQ(portal_response_json(PortalResult{204, {}, ""}), "{\"status\":204,\"headers\":{},\"body\":\"\"}");
}

// An HTTP 404 resolves the call, with the status and body as received, instead of rejecting it.
TEST_F(FzFetch, NotFoundIsAnAnswerNotAFailure) {
  const Answer answer = call({{"url", settings().prefix + "missing"}, {"method", "GET"}});
  ASSERT_TRUE(answer.resolved) << answer.text;
  EXPECT_EQ(nlohmann::json::parse(answer.text).at("status"), 404);
  EXPECT_EQ(body_of(answer), "{\"error\":\"nope\"}");
}

// A lower-case method is passed on unchanged rather than normalised to upper case.
TEST_F(FzFetch, MethodIsSentAsGiven) {
  const Answer answer = call({{"url", settings().prefix + "api/x"}, {"method", "get"}});
  ASSERT_TRUE(answer.resolved) << answer.text;
  // The loopback server knows only upper-case methods and reports what it received.
  EXPECT_EQ(body_of(answer), "error method=get");
}

// An empty body string is sent with "Content-Length: 0". A missing or null body sends no
// Content-Length at all. An empty headers object sends no X-Page header, so the echo prints an
// empty value.
TEST_F(FzFetch, EmptyBodyIsSentWithLengthZeroAbsentOrNullBodyIsNotSent) {
  const std::string url = settings().prefix + "api/x";
  const Answer empty = call({{"url", url}, {"method", "POST"}, {"body", ""}, {"headers", {{"X-Page", "1"}}}});
  EXPECT_NE(body_of(empty).find("method=POST\nbody=\nlength=0\nx-page=1\n"), std::string::npos) << body_of(empty);
  // (DELETE: the loopback server would wait for a body of a POST without a length.)
  const Answer absent = call({{"url", url}, {"method", "DELETE"}});
  EXPECT_NE(body_of(absent).find("method=DELETE\nbody=\nlength=none\n"), std::string::npos) << body_of(absent);
  const Answer null =
      call({{"url", url}, {"method", "DELETE"}, {"body", nullptr}, {"headers", nlohmann::json::object()}});
  EXPECT_NE(body_of(null).find("length=none\nx-page=\n"), std::string::npos) << body_of(null);
}

// Both dispatches return within a second, so neither waits for its request. The fast answer
// arrives while the slow handler is still blocked, and the positive turn count shows the polling
// loop ran in the meantime. Releasing the promise then lets the slow answer arrive second.
TEST_F(FzFetch, ConcurrentCallsAreAnsweredIndependentlyWhileTheLoopRuns) {
  CommandCall slow{"fz_fetch", {{"url", settings().prefix + "slow"}, {"method", "GET"}}, false, answers_.reply("slow")};
  CommandCall fast{"fz_fetch", {{"url", settings().prefix + "fast"}, {"method", "GET"}}, false, answers_.reply("fast")};
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(dispatch_command(slow, runtime_, settings()));
  ASSERT_TRUE(dispatch_command(fast, runtime_, settings()));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);  // dispatch hands on, it does not wait

  const auto first = answers_.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tag, "fast");
  EXPECT_EQ(body_of(*first), "fast");
  const int turns_before_release = answers_.loop_turns;
  EXPECT_GT(turns_before_release, 0);
  release_slow_.set_value();
  const auto second = answers_.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->tag, "slow");
  EXPECT_EQ(body_of(*second), "slow");
}

// In this executor, spawn runs a task inline and spawn_blocking reports cancellation at once. The
// reject callback must receive that cancellation text unchanged.
TEST(FzFetchJob, CancelledJobRejectsWithTheJobNumber) {
  // An executor that has shut down: tasks run inline, blocking jobs are refused.
  struct ShutDown : TaskExecutor {
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()>, std::function<void(std::string)> cancelled) override {
      cancelled("task 7 was cancelled");
    }
  } executor;
  std::string rejected;
  CommandCall c{"fz_fetch",
                {{"url", std::string(PORTAL_PREFIX) + "api/x"}, {"method", "GET"}},
                false,
                CommandReply{[](std::string) {}, [&](std::string text) { rejected = std::move(text); }}};
  ASSERT_TRUE(dispatch_command(c, executor));
  EXPECT_EQ(rejected, "task 7 was cancelled");
}

}  // namespace
}  // namespace quarn
