#pragma once
// A named group of page commands ("plugin:<name>|<command>"), optionally with a page script.
#include <functional>
#include <string>
#include <string_view>

#include "runtime/invoke.hpp"

namespace wv {

struct Plugin {
  std::string name;
  // A script function expression, e.g. "(function (bridge) { ... })", that runs at document start in
  // the top frame of every window, after the bridge and before the application's own initialisation
  // script, called with the name of the bridge's global (window[bridge].invoke). Empty for none.
  std::string page_script;
  // Called on the main thread with the bare command name; false = the plugin has no such command.
  std::function<bool(std::string_view command, Invoke& call)> handle;
};

}  // namespace wv
