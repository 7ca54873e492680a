#include "runtime/opener.hpp"

#include <gio/gio.h>

#include "runtime/main_loop.hpp"

namespace wv {
namespace {

// Links the page has not handled itself: a primary click without Meta or Alt on an anchor with an
// address that opens in a new window (or is clicked with Ctrl or Shift) goes to the default handler.
constexpr const char* kOpenerScript = R"JS((function () {
  var bridge = window.__QUARN__;
  if (!bridge) return;
  var schemes = { "http:": 1, "https:": 1, "mailto:": 1, "tel:": 1 };
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [];
    var a = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName === "A") { a = path[i]; break; }
    }
    if (!a || !a.href) return;
    if (!(a.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(a.href); } catch (err) { return; }
    if (!schemes[url.protocol]) return;
    e.preventDefault();
    bridge.invoke("plugin:opener|open_url", { url: a.href }).catch(function () {});
  });
})();
)JS";

}  // namespace

std::optional<std::string> open_url(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
  std::string message = error ? error->message : "cannot open " + url;
  if (error) g_error_free(error);
  return message;
}

Plugin opener_plugin(UrlScope scope) {
  Plugin plugin;
  plugin.name = "opener";
  plugin.page_script = kOpenerScript;
  plugin.handle = [scope = std::move(scope)](std::string_view command, Invoke& call) {
    if (command != "open_url") return false;
    const auto url = call.args.is_object() ? call.args.find("url") : call.args.end();
    if (!call.args.is_object() || url == call.args.end() || !url->is_string()) {
      call.reply.reject("invalid args `url` for command `open_url`: expected a text");
      return true;
    }
    std::string target = url->get<std::string>();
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
