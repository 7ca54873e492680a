/*
 * Builds a permission table for the web view's commands and answers whether a call may run. Each
 * plugin's hand-written command list becomes a manifest with an "allow-" and a "deny-" permission
 * per command; the granted commands go into the manifest's default set, and the opener manifest
 * also gets a URL scope. `build_access_table` then has a Resolver expand "core:default" and
 * "opener:default" into granted and refused lists keyed "plugin:<name>|<command>", all carrying
 * one grant for window "main" and local documents. `decide_invoke` looks a call up in these lists
 * to choose its route, and `check_open_url` tests a URL against the scopes those grants reach.
 */
#include "app/access_table.hpp"

#include <set>
#include <utility>

namespace quarn {
namespace {

// Commands a plugin defines: those granted to window "main" through the plugin's default set, then
// those defined but left out of it.
struct PluginCommands {
  // Key under which the manifest is stored; a leading "core:" is cut off to give the plugin name
  // in command keys, so "core:window" gives "window".
  const char* manifest_key;
  // Each of these gets an "allow-" entry in the default set, so resolving the default set grants
  // it.
  std::vector<std::string> granted;
  // These get the same allow and deny permissions, but nothing references them, so they stay
  // ungranted.
  std::vector<std::string> not_granted;
};

// The table is built once, on the first call, and later calls get the same object by reference.
const std::vector<PluginCommands>& plugin_commands() {
  // Laid out by hand: the formatter would give the longer lists one command a line.
  // clang-format off
  static const std::vector<PluginCommands> table = {
      {"core:app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "framework_version"},
       {"app_hide", "app_show", "default_window_icon", "exit", "fetch_data_store_identifiers",
        "remove_data_store", "set_app_theme", "set_dock_visibility"}},
      {"core:event", {"emit", "emit_to", "listen", "unlisten"}, {}},
      {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
      {"core:menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
        "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
        "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
        "set_checked", "set_enabled", "set_icon", "set_text", "text"},
       {}},
      {"core:path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {}},
      {"core:resources", {"close"}, {}},
      {"core:tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"},
       {}},
      {"core:webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
        "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
        "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
        "webview_hide", "webview_show"}},
      {"core:window",
       {"activity_name", "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
        "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"},
       {"center", "close", "create", "destroy", "hide", "maximize", "minimize",
        "request_user_attention", "set_always_on_bottom", "set_always_on_top",
        "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
        "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
        "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus",
        "set_focusable", "set_fullscreen", "set_fullscreen_on_monitor", "set_icon",
        "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
        "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable",
        "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
        "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
        "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging",
        "toggle_maximize", "unmaximize", "unminimize"}},
      {"opener", {"open_url", "reveal_item_in_dir"}, {"open_path"}},
  };
  // clang-format on
  return table;
}

// Takes a copy and turns every underscore into a dash, e.g. "open_url" becomes "open-url" for the
// identifier "allow-open-url".
std::string dashed(std::string command) {
  for (char& c : command)
    if (c == '_') c = '-';
  return command;
}

// Each entry holds only a "url" pattern and no "app" key, so scope_entry_matches accepts these
// only when no program is named.
std::vector<nlohmann::json> opener_default_urls() {
  std::vector<nlohmann::json> urls;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
    urls.push_back(nlohmann::json{{"url", pattern}});
  return urls;
}

// Every command gets an allow permission listing it under allow and a deny permission listing it
// under deny, both without scopes; only the granted ones are added to the set named "default".
Manifest make_plugin_manifest(const PluginCommands& plugin) {
  Manifest manifest;
  manifest.default_set.identifier = "default";
  auto define = [&manifest](const std::string& command) {
    manifest.commands.push_back(command);
    const std::string allow_id = "allow-" + dashed(command);
    const std::string deny_id = "deny-" + dashed(command);
    manifest.permissions[allow_id] = Permission{allow_id, {command}, {}, std::nullopt, std::nullopt};
    manifest.permissions[deny_id] = Permission{deny_id, {}, {command}, std::nullopt, std::nullopt};
  };
  for (const auto& command : plugin.granted) {
    define(command);
    manifest.default_set.permissions.push_back("allow-" + dashed(command));
  }
  for (const auto& command : plugin.not_granted) define(command);
  return manifest;
}

// "core:path" gives "path", while a key without the prefix, such as "opener", is returned
// unchanged.
std::string plugin_name_of(std::string_view manifest_key) {
  constexpr std::string_view CORE_PREFIX = "core:";
  if (manifest_key.substr(0, CORE_PREFIX.size()) == CORE_PREFIX)
    return std::string(manifest_key.substr(CORE_PREFIX.size()));
  return std::string(manifest_key);
}

// Expands permission sets into the resolved table, visiting each permission once.
class Resolver {
 public:
  // Holds references to the manifests and the output table, so both must outlive the resolver;
  // every permission applied gets a copy of `grant`.
  Resolver(const std::map<std::string, Manifest>& manifests, Grant grant, ResolvedTable& out)
      : manifests_(manifests), grant_(std::move(grant)), out_(out) {}

  // `reference` is "<manifest key>:<set or permission identifier>".
  void expand_reference(const std::string& reference) {
    // Splitting at the last colon lets the manifest key hold colons: "core:window:default" gives
    // the key "core:window" and the member "default"; a reference without a colon is ignored.
    const auto colon = reference.rfind(':');
    if (colon == std::string::npos) return;
    expand_member(reference.substr(0, colon), reference.substr(colon + 1));
  }

 private:
  void expand_member(const std::string& manifest_key, const std::string& member) {
    const auto manifest = manifests_.find(manifest_key);
    if (manifest == manifests_.end()) return;
    const Manifest& m = manifest->second;
    // The default set is tried first, then named sets, then permissions; a member found in none of
    // them, or an unknown manifest key, is skipped without any error.
    if (member == m.default_set.identifier) return expand_set(manifest_key, m.default_set);
    if (auto set = m.sets.find(member); set != m.sets.end()) return expand_set(manifest_key, set->second);
    if (auto permission = m.permissions.find(member); permission != m.permissions.end())
      return apply(manifest_key, permission->second);
  }

  void expand_set(const std::string& manifest_key, const PermissionSet& set) {
    // The visited key stops a set reached twice, or sets that reference each other, from being
    // expanded again.
    if (!visited_sets_.insert(manifest_key + ":" + set.identifier).second) return;
    for (const auto& member : set.permissions) {
      // A member with a colon is a full reference into another manifest, as in the core default
      // set; a plain one such as "allow-open-url" is looked up in the same manifest.
      if (member.find(':') != std::string::npos)
        expand_reference(member);
      else
        expand_member(manifest_key, member);
    }
  }

  void apply(const std::string& manifest_key, const Permission& permission) {
    // Each permission is applied once per manifest, so a grant never appears twice in a command's
    // list.
    if (!visited_permissions_.insert(manifest_key + ":" + permission.identifier).second) return;
    const std::string plugin = plugin_name_of(manifest_key);
    const bool has_scope = permission.scope_allow || permission.scope_deny;
    const bool has_commands = !permission.allow.empty() || !permission.deny.empty();
    Grant grant = grant_;
    // A permission carrying a scope but no commands, like "allow-default-urls", extends the
    // plugin-wide scope, which check_open_url consults whatever grants a call holds.
    if (has_scope && !has_commands) {
      Scope& scope = out_.plugin_scopes[plugin];
      if (permission.scope_allow)
        scope.allow.insert(scope.allow.end(), permission.scope_allow->begin(), permission.scope_allow->end());
      if (permission.scope_deny)
        scope.deny.insert(scope.deny.end(), permission.scope_deny->begin(), permission.scope_deny->end());
      return;
    }
    if (has_scope) {
      // The id is the map's size before insertion, so ids run 0, 1, 2 as long as scopes are only
      // added here.
      const std::uint64_t id = out_.command_scopes.size();
      out_.command_scopes[id] = Scope{permission.scope_allow.value_or(std::vector<nlohmann::json>{}),
                                      permission.scope_deny.value_or(std::vector<nlohmann::json>{})};
      grant.scope_id = id;
    }
    // The key has the same form as the command a call sends, e.g. "plugin:window|title", which
    // decide_invoke looks up directly.
    for (const auto& command : permission.allow) out_.granted["plugin:" + plugin + "|" + command].push_back(grant);
    for (const auto& command : permission.deny) out_.refused["plugin:" + plugin + "|" + command].push_back(grant);
  }

  const std::map<std::string, Manifest>& manifests_;
  Grant grant_;
  ResolvedTable& out_;
  std::set<std::string> visited_sets_;
  std::set<std::string> visited_permissions_;
};

// Local origins match on kind alone; for other kinds the grant's URL is a glob pattern tested
// against the call's URL.
bool origin_matches(const Origin& grant, const Origin& call) {
  if (grant.kind != call.kind) return false;
  return grant.kind == OriginKind::Local || glob_match(grant.url, call.url);
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  for (const auto& pattern : patterns)
    if (glob_match(pattern, label)) return true;
  return false;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// An entry needs a string "url" pattern that matches; with no "app" or a null one it fits only
// calls naming no program, otherwise the program must be equal to it exactly.
bool scope_entry_matches(const nlohmann::json& entry, std::string_view url, std::optional<std::string_view> program) {
  if (!entry.is_object()) return false;
  const auto pattern = entry.find("url");
  if (pattern == entry.end() || !pattern->is_string()) return false;
  if (!glob_match(pattern->get_ref<const std::string&>(), url)) return false;
  const auto app = entry.find("app");
  if (app == entry.end() || app->is_null()) return !program.has_value();
  return app->is_string() && program && *program == app->get_ref<const std::string&>();
}

}  // namespace

// The core manifest has no permissions of its own: its default set only points at each core
// plugin's default set, so expanding "core:default" reaches all nine of them.
AccessTable build_access_table() {
  AccessTable table;

  Manifest core;
  core.default_set.identifier = "default";
  core.default_set.permissions = {"core:path:default",      "core:event:default", "core:window:default",
                                  "core:webview:default",   "core:app:default",   "core:image:default",
                                  "core:resources:default", "core:menu:default",  "core:tray:default"};
  table.manifests["core"] = std::move(core);

  for (const auto& plugin : plugin_commands()) {
    Manifest manifest = make_plugin_manifest(plugin);
    // Only the opener manifest gets the URL scope, and it is added to its default set so that
    // expanding "opener:default" applies it.
    if (std::string_view(plugin.manifest_key) == "opener") {
      manifest.permissions["allow-default-urls"] =
          Permission{"allow-default-urls", {}, {}, opener_default_urls(), std::nullopt};
      manifest.default_set.permissions.push_back("allow-default-urls");
    }
    table.manifests[plugin.manifest_key] = std::move(manifest);
  }

  // The one grant: window "main", the application's own documents, the two default sets.
  Grant grant{{"main"}, {}, Origin::local(), std::nullopt};
  // The resolver writes into table.resolved while reading table.manifests, both of which live in
  // the returned table.
  Resolver resolver(table.manifests, grant, table.resolved);
  for (const char* set : {"core:default", "opener:default"}) resolver.expand_reference(set);
  // With no application manifest, decide_invoke sends every non-plugin command from a local origin
  // to the application without checking grants.
  table.resolved.has_app_manifest = false;
  return table;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative wildcard matching with backtracking to the last "*".
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && (pattern[p] == text[t] || (is_separator(pattern[p]) && is_separator(text[t])))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch after a star, the star takes one more text character and matching restarts
      // just after it.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

InvokeDecision decide_invoke(const ResolvedTable& table, const InvokeContext& call) {
  InvokeDecision decision;
  constexpr std::string_view PLUGIN_PREFIX = "plugin:";
  // "plugin:opener|open_url" gives plugin "opener" and command "open_url", and anything after a
  // second "|" is cut from the command; with no "|" the command stays empty.
  const bool is_plugin = call.command.substr(0, PLUGIN_PREFIX.size()) == PLUGIN_PREFIX;
  if (is_plugin) {
    std::string_view rest = call.command.substr(PLUGIN_PREFIX.size());
    const auto bar = rest.find('|');
    decision.plugin = std::string(rest.substr(0, bar));
    if (bar != std::string_view::npos) {
      std::string_view command = rest.substr(bar + 1);
      decision.command = std::string(command.substr(0, command.find('|')));
    }
  } else {
    decision.command = std::string(call.command);
  }

  // The lookup uses the whole command string, so one carrying an extra "|" part finds no entry
  // even though `decision.command` was cut short.
  const std::string key(call.command);
  bool refused = false;
  // A refusal from any grant with a matching origin blocks every grant for the command, whatever
  // window or web view the call comes from.
  if (auto entry = table.refused.find(key); entry != table.refused.end()) {
    for (const auto& grant : entry->second)
      if (origin_matches(grant.origin, call.origin)) refused = true;
  }
  if (!refused) {
    if (auto entry = table.granted.find(key); entry != table.granted.end()) {
      for (const auto& grant : entry->second) {
        if (!origin_matches(grant.origin, call.origin)) continue;
        // A grant applies when either the web view label or the window label matches one of its
        // patterns; the one grant built here lists only window "main".
        if (any_matches(grant.webviews, call.webview) || any_matches(grant.windows, call.window))
          decision.grants.push_back(grant);
      }
    }
  }

  // This route is taken before the grant check, so it holds even when the command was refused or
  // has no grant.
  if (!is_plugin && call.origin.kind == OriginKind::Local && !table.has_app_manifest) {
    decision.route = InvokeRoute::Application;
    return decision;
  }
  // A refused call keeps no plugin or command, and its message names the full key it looked up.
  if (decision.grants.empty()) {
    decision.route = InvokeRoute::Refused;
    decision.plugin.clear();
    decision.command.clear();
    decision.refusal = "Command " + key + " not allowed by ACL";
    return decision;
  }
  decision.route = is_plugin ? InvokeRoute::Plugin : InvokeRoute::Application;
  return decision;
}

// Collects the opener's plugin-wide scope and, for each grant that has one, that grant's own
// command scope, then tests the URL against all of them together.
std::optional<std::string> check_open_url(const ResolvedTable& table, const std::vector<Grant>& grants,
                                          std::string_view url, std::optional<std::string_view> program) {
  std::vector<const Scope*> scopes;
  if (auto opener = table.plugin_scopes.find("opener"); opener != table.plugin_scopes.end())
    scopes.push_back(&opener->second);
  for (const auto& grant : grants) {
    if (!grant.scope_id) continue;
    if (auto scope = table.command_scopes.find(*grant.scope_id); scope != table.command_scopes.end())
      scopes.push_back(&scope->second);
  }

  bool denied = false, allowed = false;
  for (const Scope* scope : scopes) {
    // Any matching deny entry refuses the URL even when an allow entry also matches, and a URL
    // that no allow entry matches is refused as well.
    for (const auto& entry : scope->deny) denied = denied || scope_entry_matches(entry, url, program);
    for (const auto& entry : scope->allow) allowed = allowed || scope_entry_matches(entry, url, program);
  }
  if (!denied && allowed) return std::nullopt;
  std::string refusal = "Not allowed to open url " + std::string(url);
  // The message names the program only when one was given, e.g. "Not allowed to open url tel:1
  // with <program>".
  if (program) refusal += " with " + std::string(*program);
  return refusal;
}

}  // namespace quarn
