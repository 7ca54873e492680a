/*
 * Opens addresses with the desktop's default handler through GIO and builds the "opener" plugin.
 * Its handler checks arguments on the main thread and does the launching or revealing on worker
 * threads. Both known commands reject malformed arguments at once and still return true, so the
 * call counts as taken; any other command returns false.
 */
#include "runtime/opener.hpp"

#include <gio/gio.h>

#include "runtime/languages.hpp"
#include "runtime/main_loop.hpp"
#include "runtime/opener_links.hpp"
#include "runtime/show_in_file_manager.hpp"

namespace wv {

std::optional<std::string> open_url(const std::string& url) {
  GError* error = nullptr;
  // Null unless this process changed the session's LANGUAGE; otherwise it hands the launched
  // program the session's list back, and g_autoptr unrefs it on return.
  g_autoptr(GAppLaunchContext) launch = user_launch_context();
  if (g_app_info_launch_default_for_uri(url.c_str(), launch, &error)) return std::nullopt;
  // If GIO reports failure without an error, a generic text naming the address is returned.
  std::string message = error ? error->message : "cannot open " + url;
  if (error) g_error_free(error);
  return message;
}

Plugin opener_plugin(UrlScope scope) {
  Plugin plugin;
  plugin.name = "opener";
  plugin.page_script = std::string(opener_links_script());
  plugin.handle = [scope = std::move(scope)](std::string_view command, Invoke& call) {
    if (command == "reveal_item_in_dir") {
      const auto path = call.args.is_object() ? call.args.find("path") : call.args.end();
      if (!call.args.is_object() || path == call.args.end() || !path->is_string()) {
        call.reply.reject("invalid args `path` for command `reveal_item_in_dir`: expected a text");
        return true;
      }
      // The reply is copied into the job; copies share one state, so answering from the worker
      // settles the page's call.
      spawn_blocking([reply = call.reply, target = path->get<std::string>()] {
        if (auto error = show_in_file_manager(target))
          reply.reject(std::move(*error));
        else
          reply.resolve(nullptr);
      });
      return true;
    }
    if (command != "open_url") return false;
    const auto url = call.args.is_object() ? call.args.find("url") : call.args.end();
    if (!call.args.is_object() || url == call.args.end() || !url->is_string()) {
      call.reply.reject("invalid args `url` for command `open_url`: expected a text");
      return true;
    }
    std::string target = url->get<std::string>();
    // An empty scope allows every address; the check runs on the main thread before any worker is
    // used.
    if (scope) {
      if (auto refusal = scope(target)) {
        call.reply.reject(std::move(*refusal));
        return true;
      }
    }
    spawn_blocking([reply = call.reply, target = std::move(target)] {
      if (auto error = open_url(target))
        reply.reject(std::move(*error));
      else
        reply.resolve(nullptr);
    });
    return true;
  };
  return plugin;
}

}  // namespace wv
