// The compiled-in command access table: permission manifests, the resolved table the command bridge
// consults, and the pure access decision and URL scope test built on it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarn {

// One permission of a manifest: the bare commands it allows or denies and an optional scope.
struct Permission {
  std::string identifier;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
};

// A named permission set. In manifest "core" a member may name another manifest's set as
// "<manifest key>:<set identifier>".
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

struct Manifest {
  PermissionSet default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;
  // Bare command names in definition order (two permissions each); not part of the decision.
  std::vector<std::string> commands;
};

enum class OriginKind { Local, Remote };

// Where a grant applies, or where a call comes from: the application's own origin, or a remote
// document (for a grant a URL pattern, for a call the document's URL).
struct Origin {
  OriginKind kind = OriginKind::Local;
  std::string url;

  static Origin local() { return {OriginKind::Local, {}}; }
  static Origin remote(std::string url) { return {OriginKind::Remote, std::move(url)}; }
};

struct Grant {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  Origin origin;
  std::optional<std::uint64_t> scope_id;
};

struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct ResolvedTable {
  std::map<std::string, std::vector<Grant>> granted;
  std::map<std::string, std::vector<Grant>> refused;
  std::map<std::uint64_t, Scope> command_scopes;
  std::map<std::string, Scope> plugin_scopes;
  bool has_app_manifest = false;
};

struct AccessTable {
  std::map<std::string, Manifest> manifests;
  ResolvedTable resolved;
};

// Builds the manifests and expands the one grant (window "main", local origin, the default sets of
// "core" and "opener") into the resolved table.
AccessTable build_access_table();

// Whole-text glob match, case-sensitive: "*" matches any run of characters (separators included);
// "/" and "\" in the pattern each match either separator in the text.
bool glob_match(std::string_view pattern, std::string_view text);

struct InvokeContext {
  std::string_view command;  // full name as called, e.g. "plugin:window|title" or "fz_fetch"
  std::string_view window;   // label of the window hosting the calling web view
  std::string_view webview;  // label of the calling web view
  Origin origin;             // of the calling document
};

enum class InvokeRoute {
  Plugin,       // hand `command` to plugin `plugin`; an unknown plugin answers "plugin <name> not found"
  Application,  // hand the full name to the application's command handler
  Refused,      // answer `refusal` and run nothing
};

struct InvokeDecision {
  InvokeRoute route = InvokeRoute::Refused;
  std::string plugin;         // Plugin route: plugin name
  std::string command;        // Plugin route: bare command name; Application route: full name
  std::vector<Grant> grants;  // the grants that admitted the call (they travel with it)
  std::string refusal;        // Refused route: the rejection text
};

// The access decision for one command call. It runs before any plugin or handler lookup, so a
// call without a grant is refused even when no plugin of that name exists; only an admitted call
// may end in "plugin <name> not found" or "Command <name> not found".
InvokeDecision decide_invoke(const ResolvedTable& table, const InvokeContext& call);

// The URL scope test of the opener's "open_url": the plugin scope of "opener" plus the command
// scopes the call's grants name. Returns the refusal text, or nothing when the URL may be opened.
std::optional<std::string> check_open_url(const ResolvedTable& table, const std::vector<Grant>& grants,
                                          std::string_view url, std::optional<std::string_view> program = std::nullopt);

}  // namespace quarn
