/*
 * Checks that command calls routed through the access table, the plugin map and the application's
 * handler come back refused with the exact error text each refusal gives. One fixture builds one
 * access table and shares it between the access check and the opener plugin's URL scope. Each call
 * waits on the GLib default main context until its reply lands. A second test sends a ready-made
 * JSON reply text and checks it reaches the sink as written.
 */
#include "command_wiring.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>

#include "runtime/router.hpp"

namespace quarn {
namespace {

// Records what a reply carried; delivered tells "no reply yet" apart from a default-built outcome.
struct Answer {
  bool delivered = false;
  wv::Reply::Outcome outcome;
};

// The callback holds the Answer by reference, so the Answer must outlive every call of the
// returned reply.
wv::Reply reply_into(Answer& answer) {
  return wv::Reply([&answer](wv::Reply::Outcome o) {
    answer.delivered = true;
    answer.outcome = std::move(o);
  });
}

// Runs non-blocking iterations until the reply is recorded or ten seconds pass, so a reply that
// never comes fails on the delivered check instead of hanging the test.
void pump(const Answer& answer) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answer.delivered && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
}

class CommandWiring : public ::testing::Test {
 protected:
  // Routes a call as the bridge does: the table first, then the plugins or the application's handler.
  Answer route(std::string command, nlohmann::json args, bool local = true, std::string window = "main") {
    Answer answer;
    wv::Invoke call;
    call.command = std::move(command);
    call.args = std::move(args);
    // A local call gets an app-scheme page origin and a remote one an https origin; the third case
    // sends the same fz_fetch remotely to show the table refuses it by origin.
    call.origin = wv::Origin{local, local ? "quarn://localhost/quarn-fit/index.html" : "https://example.org/"};
    call.window_label = std::move(window);
    call.reply = reply_into(answer);
    // Routes holds pointers to fixture members, so the fixture must outlive the call.
    wv::route(std::move(call), wv::Routes{&check_, &plugins_, &handler_});
    pump(answer);
    EXPECT_TRUE(answer.delivered);
    return answer;
  }

  // Members are built in declaration order, and check_ and plugins_ read acl_ in their
  // initialisers, so acl_ must stay declared above them.
  Acl acl_ = std::make_shared<ResolvedTable>(build_access_table().resolved);
  TaskRuntime commands_;
  wv::AccessCheck check_ = access_check(acl_);
  wv::InvokeHandler handler_ = command_handler(commands_);
  // Only opener is registered, so plugin:tray passes the table and then fails the plugin lookup,
  // while plugin:tryx is stopped by the table first.
  std::map<std::string, wv::Plugin, std::less<>> plugins_{{"opener", wv::opener_plugin(url_scope(acl_))}};
};

TEST_F(CommandWiring, CallsAreDecidedByTheTableBeforeTheyRun) {
  struct Case {
    std::string command;
    nlohmann::json args;
    bool local;
    std::string window;
    std::string error;
  };
  // Every case must be refused; the texts show which stage refused it: argument checks, URL
  // scopes, the table, or the command lookup.
  const Case cases[] = {
      {"fz_fetch", nlohmann::json::object(), true, "main",
       "invalid args `url` for command `fz_fetch`: command fz_fetch missing required key url"},
      {"fz_fetch", {{"url", "https://evil.example/"}, {"method", "GET"}}, true, "main", "nicht erlaubt"},
      {"fz_fetch",
       {{"url", std::string(PORTAL_PREFIX)}, {"method", "GET"}},
       false,
       "main",
       "Command fz_fetch not allowed by ACL"},
      {"nope", nlohmann::json::object(), true, "main", "Command nope not found"},
      {"plugin:window|close", nlohmann::json::object(), true, "main", "Command plugin:window|close not allowed by ACL"},
      {"plugin:opener|open_url",
       {{"url", "https://example.org"}},
       true,
       "settings",
       "Command plugin:opener|open_url not allowed by ACL"},
      {"plugin:opener|open_url",
       {{"url", "ftp://example.org"}},
       true,
       "main",
       "Not allowed to open url ftp://example.org"},
      {"plugin:opener|open_path", {{"path", "/"}}, true, "main", "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:tray|new", nlohmann::json::object(), true, "main", "plugin tray not found"},
      {"plugin:tryx|new", nlohmann::json::object(), true, "main", "Command plugin:tryx|new not allowed by ACL"},
  };
  for (const auto& c : cases) {
    const Answer answer = route(c.command, c.args, c.local, c.window);
    EXPECT_FALSE(answer.outcome.ok) << c.command;
    EXPECT_EQ(answer.outcome.error, c.error) << c.command;
  }
}

// Comparing the exact string shows the JSON text is handed through without being parsed or
// re-serialised.
TEST(ReplyJsonText, ReachesTheSinkUnchanged) {
  Answer answer;
  const wv::Reply reply = reply_into(answer);
  const std::string text = R"({"status":200,"headers":{},"body":""})";
  reply.resolve_json_text(text);
  pump(answer);
  ASSERT_TRUE(answer.outcome.ok);
  EXPECT_EQ(answer.outcome.json_text.value_or(""), text);
}

}  // namespace
}  // namespace quarn
