/*
 * Checks the built-in access table. It pins the manifest counts and checks that the resolved table
 * holds exactly the commands of each plugin's default set, granted to window "main" for local
 * documents. It also covers the glob matcher, how command calls are routed or refused, and the URL
 * scope for opening links. Every test reads the one table built lazily by table().
 */
#include "app/access_table.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quarn {
namespace {

// A function-local static, so the table is built on first use and then shared by every test, which
// only reads it.
const AccessTable& table() {
  static const AccessTable built = build_access_table();
  return built;
}

// Passes the label as both the window and the web view label of the call; the defaults are a local
// document and window "main".
InvokeDecision decide(std::string_view command, Origin origin = Origin::local(), std::string_view window = "main") {
  return decide_invoke(table().resolved, InvokeContext{command, window, window, std::move(origin)});
}

TEST(AccessTable, ManifestsHoldEveryDefinedCommandAndPermission) {
  const auto& manifests = table().manifests;
  // These counts pin the table's contents, so adding or removing a command or permission in any
  // manifest changes them.
  EXPECT_EQ(manifests.size(), 11u);
  std::size_t commands = 0, permissions = 0;
  for (const auto& [key, manifest] : manifests) {
    commands += manifest.commands.size();
    permissions += manifest.permissions.size();
    EXPECT_EQ(manifest.default_set.identifier, "default") << key;
    EXPECT_TRUE(manifest.sets.empty()) << key;
    for (const auto& [id, permission] : manifest.permissions) EXPECT_EQ(id, permission.identifier);
  }
  EXPECT_EQ(commands, 168u);
  EXPECT_EQ(permissions, 337u);
  EXPECT_EQ(manifests.at("core:window").commands.size(), 79u);
  EXPECT_EQ(manifests.at("core:webview").commands.size(), 18u);
  EXPECT_EQ(manifests.at("core:app").commands.size(), 16u);
  EXPECT_EQ(manifests.at("core").default_set.permissions.size(), 9u);

  // Permission ids use dashes, while the listed command names use underscores, e.g.
  // "allow-is-always-on-top" allows "is_always_on_top".
  const Permission& allow = manifests.at("core:window").permissions.at("allow-is-always-on-top");
  EXPECT_EQ(allow.allow, std::vector<std::string>{"is_always_on_top"});
  EXPECT_TRUE(allow.deny.empty());
  const Permission& deny = manifests.at("core:window").permissions.at("deny-set-title");
  EXPECT_EQ(deny.deny, std::vector<std::string>{"set_title"});
}

TEST(AccessTable, ResolvedTableIsTheExpansionOfTheOneGrant) {
  const ResolvedTable& resolved = table().resolved;
  // 94 is the sum of the per-plugin counts below: 8+4+5+22+2+8+1+12+4+28.
  EXPECT_EQ(resolved.granted.size(), 94u);
  EXPECT_TRUE(resolved.refused.empty());
  EXPECT_TRUE(resolved.command_scopes.empty());
  EXPECT_FALSE(resolved.has_app_manifest);

  std::map<std::string, int> per_plugin;
  for (const auto& [key, grants] : resolved.granted) {
    // rfind with position 0 is a prefix test: it returns 0 only when the key starts with
    // "plugin:".
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    // Picks the plugin name between "plugin:" and the first bar: for "plugin:window|title" the bar
    // is at 13, so 6 characters give "window".
    per_plugin[key.substr(7, key.find('|') - 7)]++;
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].webviews.empty());
    EXPECT_EQ(grants[0].origin.kind, OriginKind::Local);
    EXPECT_FALSE(grants[0].scope_id.has_value());
  }
  const std::map<std::string, int> expected{{"app", 8},     {"event", 4},  {"image", 5},     {"menu", 22},
                                            {"opener", 2},  {"path", 8},   {"resources", 1}, {"tray", 12},
                                            {"webview", 4}, {"window", 28}};
  EXPECT_EQ(per_plugin, expected);

  // Every granted key is an allowed command of its plugin's default set, and nothing more.
  std::set<std::string> from_default_sets;
  for (const auto& [key, manifest] : table().manifests) {
    if (key == "core") continue;
    // Manifest keys with a "core:" prefix name the plugin after it, so "core:window" yields keys
    // of the form "plugin:window|<command>".
    const std::string plugin = key.rfind("core:", 0) == 0 ? key.substr(5) : key;
    for (const auto& id : manifest.default_set.permissions)
      for (const auto& command : manifest.permissions.at(id).allow)
        from_default_sets.insert("plugin:" + plugin + "|" + command);
  }
  std::set<std::string> granted;
  for (const auto& [key, grants] : resolved.granted) granted.insert(key);
  EXPECT_EQ(granted, from_default_sets);

  // Only the opener plugin has a scope, and it allows exactly these four URL patterns with no
  // denials.
  ASSERT_EQ(resolved.plugin_scopes.size(), 1u);
  const Scope& opener = resolved.plugin_scopes.at("opener");
  EXPECT_TRUE(opener.deny.empty());
  ASSERT_EQ(opener.allow.size(), 4u);
  EXPECT_EQ(nlohmann::json(opener.allow).dump(),
            R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])");
}

// The cases show that '*' matches any run, including an empty one and slashes. Matching is
// case-sensitive and covers the whole text. '/' and '\' count as equal on either side.
TEST(AccessTable, GlobMatcher) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "anything/at\\all", true},
      {"https://*", "https://example.org/a?b=c", true},
      {"https://*", "HTTPS://example.org", false},
      {"https://*", "https:\\\\example.org", true},
      {"http://*", "https://example.org", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"*.localhost", "app.localhost", true},
      {"a/b", "a\\b", true},
      {"a\\b", "a/b", true},
      {"ma*", "main", true},
      {"*n", "main", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(AccessTable, DecisionForCommandCalls) {
  struct Case {
    const char* command;
    Origin origin;
    const char* window;
    InvokeRoute route;
    const char* plugin;
    const char* bare;
  };
  const Origin remote = Origin::remote("https://example.org/page");
  // The cases show that default-set commands from "main" in a local document route to the plugin,
  // and commands outside the default sets are refused. Another window, a remote document, an
  // unknown plugin, a missing bar or a wrong case are refused too. Names without the exact
  // "plugin:" prefix go to the application from any window of a local document, but not from a
  // remote one.
  const Case cases[] = {
      {"plugin:window|title", Origin::local(), "main", InvokeRoute::Plugin, "window", "title"},
      {"plugin:window|is_maximized", Origin::local(), "main", InvokeRoute::Plugin, "window", "is_maximized"},
      {"plugin:opener|open_url", Origin::local(), "main", InvokeRoute::Plugin, "opener", "open_url"},
      {"plugin:tray|new", Origin::local(), "main", InvokeRoute::Plugin, "tray", "new"},
      {"plugin:window|close", Origin::local(), "main", InvokeRoute::Refused, "", ""},
      {"plugin:window|set_title", Origin::local(), "main", InvokeRoute::Refused, "", ""},
      {"plugin:webview|create_webview_window", Origin::local(), "main", InvokeRoute::Refused, "", ""},
      {"plugin:opener|open_path", Origin::local(), "main", InvokeRoute::Refused, "", ""},
      {"plugin:window|title", Origin::local(), "other", InvokeRoute::Refused, "", ""},
      {"plugin:window|title", remote, "main", InvokeRoute::Refused, "", ""},
      {"plugin:nosuch|thing", Origin::local(), "main", InvokeRoute::Refused, "", ""},
      {"plugin:window", Origin::local(), "main", InvokeRoute::Refused, "", ""},
      {"plugin:window|Title", Origin::local(), "main", InvokeRoute::Refused, "", ""},
      {"Plugin:window|title", Origin::local(), "main", InvokeRoute::Application, "", "Plugin:window|title"},
      {"fz_fetch", Origin::local(), "main", InvokeRoute::Application, "", "fz_fetch"},
      {"fz_fetch", Origin::local(), "other", InvokeRoute::Application, "", "fz_fetch"},
      {"no_such_command", Origin::local(), "main", InvokeRoute::Application, "", "no_such_command"},
      {"fz_fetch", remote, "main", InvokeRoute::Refused, "", ""},
  };
  for (const auto& c : cases) {
    const InvokeDecision d = decide(c.command, c.origin, c.window);
    SCOPED_TRACE(std::string(c.command) + " from " + c.window +
                 (c.origin.kind == OriginKind::Local ? " (local)" : " (remote)"));
    EXPECT_EQ(d.route, c.route);
    if (c.route == InvokeRoute::Refused) {
      // Every refusal carries this one message with the command as it was called, and it carries
      // no grants.
      EXPECT_EQ(d.refusal, std::string("Command ") + c.command + " not allowed by ACL");
      EXPECT_TRUE(d.grants.empty());
    } else {
      EXPECT_EQ(d.plugin, c.plugin);
      EXPECT_EQ(d.command, c.bare);
      EXPECT_TRUE(d.refusal.empty());
    }
    // Each granted key holds exactly one grant, and a plugin route hands that grant on.
    if (c.route == InvokeRoute::Plugin) {
      EXPECT_EQ(d.grants.size(), 1u);
    }
  }
}

// The key is matched whole, but the plugin ends at the first bar and the command at the second:
// "plugin:a|b|c" gives "a" and "b".
TEST(AccessTable, PluginNameEndsAtFirstBarAndCommandAtSecond) {
  ResolvedTable custom;
  custom.granted["plugin:a|b|c"].push_back(Grant{{"main"}, {}, Origin::local(), std::nullopt});
  const InvokeDecision d = decide_invoke(custom, InvokeContext{"plugin:a|b|c", "main", "main", Origin::local()});
  EXPECT_EQ(d.route, InvokeRoute::Plugin);
  EXPECT_EQ(d.plugin, "a");
  EXPECT_EQ(d.command, "b");
}

TEST(AccessTable, RefusedEntryWinsOverGrantOfSameOrigin) {
  ResolvedTable custom;
  const Grant local{{"main"}, {}, Origin::local(), std::nullopt};
  custom.granted["plugin:x|y"].push_back(local);
  custom.refused["plugin:x|y"].push_back(Grant{{"elsewhere"}, {}, Origin::local(), std::nullopt});
  // The refusal names only window "elsewhere", yet it still refuses the call from "main": a
  // refused entry whose origin matches wins.
  EXPECT_EQ(decide_invoke(custom, {"plugin:x|y", "main", "main", Origin::local()}).route, InvokeRoute::Refused);
  // A refusal for remote documents leaves local calls alone; web view labels also admit.
  custom.refused["plugin:x|y"][0].origin = Origin::remote("https://*");
  // The grant's window list "nope" no longer names "main", but its web view pattern "view*" admits
  // the label "view1". The label "other" matches neither, so the call is refused.
  custom.granted["plugin:x|y"][0] = Grant{{"nope"}, {"view*"}, Origin::local(), std::nullopt};
  EXPECT_EQ(decide_invoke(custom, {"plugin:x|y", "main", "view1", Origin::local()}).route, InvokeRoute::Plugin);
  EXPECT_EQ(decide_invoke(custom, {"plugin:x|y", "main", "other", Origin::local()}).route, InvokeRoute::Refused);
}

TEST(AccessTable, OpenUrlScope) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.org/path/to?q=1&r=2", true},
      {"http://example.org", true},
      {"mailto:someone@example.org", true},
      {"tel:+49301234567", true},
      {"ftp://example.org/file", false},
      {"file:///etc/passwd", false},
      {"HTTPS://example.org", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  const auto& grants = decide("plugin:opener|open_url").grants;
  for (const auto& c : cases) {
    const auto refusal = check_open_url(table().resolved, grants, c.url);
    if (c.allowed) {
      EXPECT_FALSE(refusal.has_value()) << c.url;
    } else {
      // A refused URL gives this message with the URL as given.
      EXPECT_EQ(refusal.value_or(""), std::string("Not allowed to open url ") + c.url);
    }
  }
  // The entries name no program, so a call that names one is refused.
  EXPECT_EQ(check_open_url(table().resolved, grants, "https://example.org", "firefox").value_or(""),
            "Not allowed to open url https://example.org with firefox");
}

}  // namespace
}  // namespace quarn
