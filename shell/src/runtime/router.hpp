#pragma once
// Where a page's command call goes once the bridge has authenticated it.
#include <map>
#include <string>

#include "runtime/invoke.hpp"
#include "runtime/plugin.hpp"

namespace wv {

struct Routes {
  const AccessCheck* access_check = nullptr;  // may be null or empty: everything admitted
  const std::map<std::string, Plugin, std::less<>>* plugins = nullptr;
  const InvokeHandler* handler = nullptr;  // may be null or empty: no application commands
};

// Splits "plugin:<name>|<command>"; false for a bare application command name.
bool split_plugin_command(std::string_view full, std::string& plugin, std::string& command);

// Access check first, then the plugin of the name or the application's handler. Every failure
// rejects the call's reply with one text. Main thread.
void route(Invoke call, const Routes& routes);

}  // namespace wv
