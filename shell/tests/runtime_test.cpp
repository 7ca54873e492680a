// The runtime's parts that need no window: address parsing, command routing, answers across
// threads, the origin test of the command bridge, the names that content languages become, the
// lock of the data folder, and how the web view is told to draw.
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bridge.hpp"
#include "runtime/folder_lock.hpp"
#include "runtime/languages.hpp"
#include "runtime/main_loop.hpp"
#include "runtime/rendering.hpp"
#include "runtime/router.hpp"
#include "runtime/url.hpp"

namespace {

TEST(ParseUrl, SchemeHostAndText) {
  struct Case {
    const char* text;
    const char* scheme;
    std::optional<std::string> host;
    const char* serialized;
  };
  const Case cases[] = {
      {"https://Example.COM/a?b=1#c", "https", "example.com", "https://Example.COM/a?b=1#c"},
      {"HTTP://LocalHost:8080/x", "http", "localhost", "HTTP://LocalHost:8080/x"},
      {"quarn://localhost/quarn-fit/index.html", "quarn", "localhost", "quarn://localhost/quarn-fit/index.html"},
      {"mailto:someone@example.com", "mailto", std::nullopt, "mailto:someone@example.com"},
      {"tel:+49301234", "tel", std::nullopt, "tel:+49301234"},
      {"file:///etc/hosts", "file", std::nullopt, "file:///etc/hosts"},
      {"about:blank", "about", std::nullopt, "about:blank"},
      {"data:text/html,<p>x</p>", "data", std::nullopt, "data:text/html,<p>x</p>"},
      {"https://a.example/%2e%2e/x%20y", "https", "a.example", "https://a.example/%2e%2e/x%20y"},
  };
  for (const auto& c : cases) {
    const auto url = wv::parse_url(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->serialized, c.serialized) << c.text;
  }
  // Rejected: empty text, text with no scheme, a relative path and an empty scheme.
  for (const char* bad : {"", "no scheme", "/relative/path", "://x"}) EXPECT_FALSE(wv::parse_url(bad)) << bad;
}

// The plugin: prefix is case-sensitive; the name runs to the first '|', the command to the next
// one with anything after dropped, and no '|' leaves the command empty. Name and command are
// checked only when the split succeeds.
TEST(SplitPluginCommand, Pieces) {
  struct Case {
    const char* full;
    bool plugin;
    const char* name;
    const char* command;
  };
  const Case cases[] = {
      {"plugin:opener|open_url", true, "opener", "open_url"},
      {"plugin:opener", true, "opener", ""},
      {"plugin:a|b|c", true, "a", "b"},
      {"plugin:|x", true, "", "x"},
      {"fz_fetch", false, "", ""},
      {"Plugin:opener|open_url", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string name, command;
    EXPECT_EQ(wv::split_plugin_command(c.full, name, command), c.plugin) << c.full;
    if (c.plugin) {
      EXPECT_EQ(name, c.name) << c.full;
      EXPECT_EQ(command, c.command) << c.full;
    }
  }
}

// Answers arrive through the main loop; runs it until the reply has been delivered.
struct Answer {
  // Set by the reply's callback, which pump waits for.
  bool delivered = false;
  wv::Reply::Outcome outcome;
};

// The reply callback captures answer by reference, so answer must outlive the delivery; each test
// pumps before its Answer goes out of scope.
wv::Invoke make_call(const std::string& command, Answer& answer) {
  wv::Invoke call;
  call.command = command;
  call.args = nlohmann::json::object();
  call.origin = {true, "quarn://localhost/index.html"};
  call.window_label = "main";
  call.reply = wv::Reply([&answer](wv::Reply::Outcome o) {
    answer.delivered = true;
    answer.outcome = std::move(o);
  });
  return call;
}

// Runs the default GLib context without blocking, spinning until the reply arrives or five seconds
// pass; callers then check delivery themselves.
void pump(const Answer& answer) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!answer.delivered && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
}

// The cases show the routing order: the access check runs first (window is no registered plugin,
// yet the answer is the ACL refusal), then plugin: commands go to the named plugin and all others
// to the handler. An unknown plugin answers 'plugin tray not found', while a plugin declining its
// command answers with only the command part, 'Command open_path not found'.
TEST(Route, WhereCallsGoAndHowTheyFail) {
  std::map<std::string, wv::Plugin, std::less<>> plugins;
  plugins["opener"] = wv::Plugin{"opener", "", [](std::string_view command, wv::Invoke& call) {
                                   if (command != "open_url") return false;
                                   call.reply.resolve("opened");
                                   return true;
                                 }};
  wv::InvokeHandler handler = [](wv::Invoke& call) {
    if (call.command != "fz_fetch") return false;
    call.reply.resolve({{"status", 200}});
    return true;
  };
  wv::AccessCheck access = [](const wv::Invoke& call) -> std::optional<std::string> {
    if (call.command == "plugin:window|close") return "Command " + call.command + " not allowed by ACL";
    return std::nullopt;
  };
  // Routes holds pointers to these locals, which live through every route call below.
  const wv::Routes routes{&access, &plugins, &handler};

  struct Case {
    const char* command;
    bool ok;
    nlohmann::json value;
    const char* error;
  };
  const Case cases[] = {
      {"fz_fetch", true, {{"status", 200}}, ""},
      {"plugin:opener|open_url", true, "opened", ""},
      {"kv_fetch", false, nullptr, "Command kv_fetch not found"},
      {"plugin:opener|open_path", false, nullptr, "Command open_path not found"},
      {"plugin:tray|new", false, nullptr, "plugin tray not found"},
      {"plugin:window|close", false, nullptr, "Command plugin:window|close not allowed by ACL"},
  };
  for (const auto& c : cases) {
    Answer answer;
    wv::route(make_call(c.command, answer), routes);
    pump(answer);
    ASSERT_TRUE(answer.delivered) << c.command;
    EXPECT_EQ(answer.outcome.ok, c.ok) << c.command;
    if (c.ok)
      EXPECT_EQ(answer.outcome.value, c.value) << c.command;
    else
      EXPECT_EQ(answer.outcome.error, c.error) << c.command;
  }
}

// With all three routes absent, a command still gets the not-found answer rather than none.
TEST(Route, WithoutHandlerOrPluginsEverythingIsUnknown) {
  const wv::Routes routes{};
  Answer answer;
  wv::route(make_call("fz_fetch", answer), routes);
  pump(answer);
  EXPECT_EQ(answer.outcome.error, "Command fz_fetch not found");
}

// Both copies of the reply share one answer: the resolve from the worker wins, the later reject on
// this thread is dropped, and the ten extra iterations would expose a second delivery.
TEST(Reply, OnlyTheFirstAnswerCountsEvenAcrossThreads) {
  Answer answer;
  int deliveries = 0;
  wv::Reply reply([&](wv::Reply::Outcome o) {
    ++deliveries;
    answer.delivered = true;
    answer.outcome = std::move(o);
  });
  std::thread worker([reply] { reply.resolve(42); });
  worker.join();
  reply.reject("too late");
  pump(answer);
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(deliveries, 1);
  EXPECT_TRUE(answer.outcome.ok);
  EXPECT_EQ(answer.outcome.value, 42);
}

// A reply settled on a pool thread is still delivered through the main loop that pump runs.
TEST(Reply, AnsweredFromTheWorkerPool) {
  Answer answer;
  wv::Reply reply([&](wv::Reply::Outcome o) {
    answer.delivered = true;
    answer.outcome = std::move(o);
  });
  wv::spawn_blocking([reply] { reply.reject("from the pool"); });
  pump(answer);
  ASSERT_TRUE(answer.delivered);
  EXPECT_EQ(answer.outcome.error, "from the pool");
}

// Four jobs hold pool threads until release; the fifth must still run within the shared
// five-second deadline, so four blocked jobs may not occupy the whole pool.
TEST(WorkerPool, BlockedJobsDoNotStarveOthers) {
  std::atomic<bool> release{false};
  std::atomic<int> done{0};
  for (int i = 0; i < 4; ++i)
    wv::spawn_blocking([&] {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++done;
    });
  std::atomic<bool> quick{false};
  wv::spawn_blocking([&] { quick = true; });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!quick && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(quick);
  // Set only after the fifth job is checked, so that job ran while all four were still held.
  release = true;
  while (done < 4 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done, 4);
}

// Both URLs must have the app's scheme and exactly its host, in any case: a host that merely
// starts with localhost, another scheme or host, and a missing view all fail.
TEST(LocalDocument, BothTheDocumentAndTheViewMustBeOnTheAppOrigin) {
  struct Case {
    const char* document;
    const char* view;
    bool local;
  };
  const Case cases[] = {
      {"quarn://localhost/quarn-fit/index.html", "quarn://localhost/quarn-fit/index.html", true},
      {"quarn://localhost/index.html", "quarn://localhost/quarn-fit/index.html", true},
      {"QUARN://LOCALHOST/index.html", "quarn://localhost/index.html", true},
      {"https://evil.example/", "quarn://localhost/index.html", false},
      {"quarn://localhost/index.html", "https://evil.example/", false},
      {"quarn://localhost.evil/index.html", "quarn://localhost/index.html", false},
      {"quarn://other/index.html", "quarn://localhost/index.html", false},
      {"http://localhost/index.html", "quarn://localhost/index.html", false},
      {"about:blank", "quarn://localhost/index.html", false},
      {"quarn://localhost/index.html", nullptr, false},
  };
  const wv::AppOrigin origin{"quarn", "localhost"};
  for (const auto& c : cases) EXPECT_EQ(wv::is_local_document(origin, c.document, c.view), c.local) << c.document;
}

TEST(BridgeScript, CarriesTheKeyOnlyInsideItsClosure) {
  // The key is embedded as a double-quoted string literal.
  const std::string script = wv::bridge_script("0123456789abcdef", {"__QUARN__", "quarnInvoke"});
  EXPECT_NE(script.find("\"0123456789abcdef\""), std::string::npos);
  EXPECT_EQ(script.rfind("(function", 0), 0u);  // a function expression, called at once
  EXPECT_NE(script.find("__QUARN__"), std::string::npos);
}

// The page sees the names the application chose, and none of another application's.
TEST(BridgeScript, NamesTheGlobalAndTheHandlerOfTheContext) {
  // The global is defined on window through Object.defineProperty and the handler read from
  // handlers under the given name; no trace of the default names may remain.
  const std::string script = wv::bridge_script("0123456789abcdef", {"__OTHER__", "otherInvoke"});
  EXPECT_NE(script.find("Object.defineProperty(window, \"__OTHER__\""), std::string::npos);
  EXPECT_NE(script.find("handlers.otherInvoke;"), std::string::npos);
  EXPECT_EQ(script.find("QUARN"), std::string::npos);
  EXPECT_EQ(script.find("quarn"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos) << "a name was left unsubstituted";
}

// Each tag becomes a language_REGION.UTF-8 locale, a bare language taking its own code as region
// (pt gives pt_PT) and repeats dropped (de after de-DE adds nothing). The gettext list puts each
// region form before its bare language, joined by colons. sr-Latn-RS ends up as bare sr, a
// three-digit region is kept, and malformed tags are dropped whole.
TEST(ContentLanguages, LocaleAndGettextNames) {
  struct Case {
    std::vector<std::string> tags;
    std::vector<std::string> locales;
    std::string gettext;
  };
  const Case cases[] = {
      {{"de-DE", "de"}, {"de_DE.UTF-8"}, "de_DE:de"},
      {{"de"}, {"de_DE.UTF-8"}, "de"},
      {{"DE-at", "pt-BR", "pt"}, {"de_AT.UTF-8", "pt_BR.UTF-8", "pt_PT.UTF-8"}, "de_AT:de:pt_BR:pt"},
      {{"sr-Latn-RS"}, {"sr_SR.UTF-8"}, "sr"},  // a script subtag is no region
      {{"es-419"}, {"es_419.UTF-8"}, "es_419:es"},
      // Only plain tags: nothing else reaches a locale name or the environment.
      {{"de_DE", "de;rm", "../x", "d", "", "de-DE.UTF-8", "german"}, {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wv::locale_candidates(c.tags), c.locales) << c.gettext;
    EXPECT_EQ(wv::gettext_languages(c.tags), c.gettext);
  }
}

// flock locks belong to an open file, so a second open in this process stands for a second process.
TEST(FolderLock, OneHolderAtATimeUntilItsFileIsClosed) {
  char pattern[] = "/tmp/quarn-lock-XXXXXX";
  const std::string folder = g_mkdtemp(pattern);
  // Held comes with an open descriptor that is the caller's to close; closing it is what releases
  // the lock.
  const wv::FolderLock first = wv::lock_folder(folder);
  ASSERT_EQ(first.status, wv::FolderLock::Status::Held) << first.error;
  // Child processes (a browser opened from the page, say) must not keep it alive after we end.
  EXPECT_TRUE(fcntl(first.fd, F_GETFD) & FD_CLOEXEC);

  // A second lock on the same folder is Busy and carries no descriptor.
  const wv::FolderLock second = wv::lock_folder(folder);
  EXPECT_EQ(second.status, wv::FolderLock::Status::Busy);
  EXPECT_EQ(second.fd, -1);

  close(first.fd);
  const wv::FolderLock third = wv::lock_folder(folder);
  EXPECT_EQ(third.status, wv::FolderLock::Status::Held) << third.error;
  close(third.fd);

  // A missing folder is not created: locking fails and the error names the lock file's path.
  const wv::FolderLock missing = wv::lock_folder(folder + "/absent");
  EXPECT_EQ(missing.status, wv::FolderLock::Status::Failed);
  EXPECT_NE(missing.error.find(folder + "/absent/instance.lock"), std::string::npos) << missing.error;

  // The lock file stays after its holder closes it, so the test removes it; rmdir then proves
  // nothing else was left.
  EXPECT_EQ(unlink((folder + "/instance.lock").c_str()), 0);
  EXPECT_EQ(rmdir(folder.c_str()), 0);
}

// A GPU device file (card or render node) lets WebKit try its GPU path; without one, or when Mesa is
// told to draw in software, the web view draws on the CPU.
TEST(Rendering, SoftwareGlOnlyWithoutGpuDeviceOrWhenMesaIsToldSo) {
  char pattern[] = "/tmp/quarn-dri-XXXXXX";
  const std::string root = g_mkdtemp(pattern);
  // Creates a subfolder of root holding the named files, each empty.
  const auto folder_with = [&](const std::string& name, const std::vector<std::string>& files) {
    const std::string dir = root + "/" + name;
    EXPECT_EQ(g_mkdir(dir.c_str(), 0700), 0);
    for (const auto& f : files) EXPECT_TRUE(g_file_set_contents((dir + "/" + f).c_str(), "", 0, nullptr));
    return dir;
  };
  const std::string none = root + "/absent";
  const std::string empty = folder_with("empty", {});
  const std::string by_path = folder_with("by-path-only", {"by-path"});
  const std::string card = folder_with("card", {"card0"});
  const std::string render = folder_with("render", {"by-path", "renderD128"});

  // The prior value is copied into kept so it can be restored after the cases change the variable.
  const char* before = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  const std::string kept = before ? before : "";
  struct Case {
    const char* mesa;  // LIBGL_ALWAYS_SOFTWARE, null for unset
    std::string dir;
    bool software;
  };
  const Case cases[] = {
      {nullptr, none, true},    {nullptr, empty, true}, {nullptr, by_path, true}, {nullptr, card, false},
      {nullptr, render, false}, {"1", render, true},    {"TRUE", card, true},     {"yes", card, true},
      {"0", render, false},     {"false", card, false}, {"", render, false},      {"0", empty, true},
  };
  for (const auto& c : cases) {
    if (c.mesa)
      g_setenv("LIBGL_ALWAYS_SOFTWARE", c.mesa, TRUE);
    else
      g_unsetenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_EQ(wv::only_software_gl(c.dir), c.software) << (c.mesa ? c.mesa : "(unset)") << " " << c.dir;
  }
  // Restores the caller's environment, unset if it was unset.
  if (before)
    g_setenv("LIBGL_ALWAYS_SOFTWARE", kept.c_str(), TRUE);
  else
    g_unsetenv("LIBGL_ALWAYS_SOFTWARE");

  // Files first, then folders, the empty suffix removing root itself last; each removal must
  // succeed, so no call may leave a stray file behind.
  for (const char* f : {"/by-path-only/by-path", "/card/card0", "/render/by-path", "/render/renderD128"})
    EXPECT_EQ(g_remove((root + f).c_str()), 0);
  for (const char* d : {"/empty", "/by-path-only", "/card", "/render", ""}) EXPECT_EQ(g_rmdir((root + d).c_str()), 0);
}

}  // namespace
