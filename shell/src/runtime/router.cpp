/*
 * Takes an authenticated call through the access check first. It then goes either to the plugin
 * named in "plugin:<name>|<command>" or to the application's handler, and each refusal or miss
 * rejects the call's reply with a text.
 */
#include "runtime/router.hpp"

namespace wv {

bool split_plugin_command(std::string_view full, std::string& plugin, std::string& command) {
  constexpr std::string_view PLUGIN_PREFIX = "plugin:";
  if (full.substr(0, PLUGIN_PREFIX.size()) != PLUGIN_PREFIX) return false;
  const std::string_view rest = full.substr(PLUGIN_PREFIX.size());
  const auto bar = rest.find('|');
  // For example, "plugin:fs|read" gives "fs" and "read", "plugin:fs|read|x" gives "read" (text
  // after a second bar is dropped), and "plugin:fs" gives an empty command.
  plugin = std::string(rest.substr(0, bar));
  if (bar == std::string_view::npos) {
    command.clear();
  } else {
    const std::string_view tail = rest.substr(bar + 1);
    command = std::string(tail.substr(0, tail.find('|')));
  }
  return true;
}

void route(Invoke call, const Routes& routes) {
  if (routes.access_check && *routes.access_check) {
    // A refusal's text becomes the rejection, and nothing else sees the call.
    if (auto refusal = (*routes.access_check)(call)) {
      call.reply.reject(std::move(*refusal));
      return;
    }
  }
  std::string plugin_name, command;
  if (split_plugin_command(call.command, plugin_name, command)) {
    const Plugin* plugin = nullptr;
    if (routes.plugins) {
      if (auto it = routes.plugins->find(plugin_name); it != routes.plugins->end()) plugin = &it->second;
    }
    if (!plugin || !plugin->handle) {
      call.reply.reject("plugin " + plugin_name + " not found");
      return;
    }
    // The reply is copied before handle takes the call by reference, so it can still be rejected
    // whatever the handler did to `call`. The copy shares the answered flag, so rejecting an
    // answered reply does nothing.
    const Reply reply = call.reply;
    if (!plugin->handle(command, call)) reply.reject("Command " + command + " not found");
    return;
  }
  const Reply reply = call.reply;
  // The name is copied for the same reason, before the handler gets `call`.
  const std::string name = call.command;
  if (!routes.handler || !*routes.handler || !(*routes.handler)(call)) reply.reject("Command " + name + " not found");
}

}  // namespace wv
