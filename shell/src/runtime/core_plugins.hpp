#pragma once
// The runtime's own command groups, present in every application: "app" (name, version and
// identifier of the context), "window" (read-only queries of a window), and "event", "image",
// "menu", "path", "resources", "webview", whose commands this runtime does not offer (they answer
// "Command <name> not found"). There is no "tray" group.

namespace wv {

struct AppState;

// Adds the groups that the application has not registered under the same name itself.
void add_core_plugins(AppState& state);

}  // namespace wv
