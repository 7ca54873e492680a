/*
 * Builds the runtime's own command groups and adds them to the application's plugin map. Each
 * handler returns true when it has answered the call and false when the command is not one it
 * knows. The "app" group reads the context, the "window" group reads live GTK state through a
 * single query function, and the remaining groups never answer. The handlers hold a reference to
 * the AppState, which lasts until the process ends.
 */
#include "runtime/core_plugins.hpp"

#include <gtk/gtk.h>

#include "runtime/app_state.hpp"
#include "runtime/window_parts.hpp"

namespace wv {
namespace {

Plugin app_plugin(AppState& state) {
  Plugin plugin;
  plugin.name = "app";
  // Answers with text taken straight from the context; any other command returns false and leaves
  // the reply untouched.
  plugin.handle = [&state](std::string_view command, Invoke& call) {
    const Context& context = state.context;
    if (command == "name")
      call.reply.resolve(context.name);
    else if (command == "version")
      call.reply.resolve(context.version);
    else if (command == "identifier")
      call.reply.resolve(context.identifier);
    else
      return false;
    return true;
  };
  return plugin;
}

// GTK reports sizes in logical pixels; multiplying by the scale factor gives device pixels, so 800
// by 600 at scale 2 answers 1600 by 1200.
nlohmann::json size_of(int width, int height, int scale) {
  return {{"width", width * scale}, {"height", height * scale}};
}

nlohmann::json position_of(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

// Answers one query about `window`; nothing when the command is not a query this runtime knows.
std::optional<nlohmann::json> query(std::string_view command, GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* surface = gtk_widget_get_window(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  // A window that is not yet realised has no GdkWindow: the state is then empty, so is_minimized,
  // is_always_on_top and is_fullscreen answer false, and the outer size, outer position and inner
  // position stay zero.
  const GdkWindowState state = surface ? gdk_window_get_state(surface) : GdkWindowState{};
  if (command == "title") {
    const char* title = gtk_window_get_title(window);
    return nlohmann::json(title ? title : "");
  }
  if (command == "scale_factor") return nlohmann::json(static_cast<double>(scale));
  if (command == "inner_size") {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    return size_of(width, height, scale);
  }
  if (command == "outer_size" || command == "outer_position") {
    GdkRectangle frame{};
    if (surface) gdk_window_get_frame_extents(surface, &frame);
    return command == "outer_size" ? size_of(frame.width, frame.height, scale) : position_of(frame.x, frame.y, scale);
  }
  if (command == "inner_position") {
    int x = 0, y = 0;
    if (surface) gdk_window_get_origin(surface, &x, &y);
    return position_of(x, y, scale);
  }
  if (command == "is_maximized") return nlohmann::json(static_cast<bool>(gtk_window_is_maximized(window)));
  if (command == "is_minimized") return nlohmann::json((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (command == "is_always_on_top") return nlohmann::json((state & GDK_WINDOW_STATE_ABOVE) != 0);
  if (command == "is_fullscreen") return nlohmann::json((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (command == "is_focused") return nlohmann::json(static_cast<bool>(gtk_window_is_active(window)));
  if (command == "is_decorated") return nlohmann::json(static_cast<bool>(gtk_window_get_decorated(window)));
  if (command == "is_resizable") return nlohmann::json(static_cast<bool>(gtk_window_get_resizable(window)));
  if (command == "is_closable") return nlohmann::json(static_cast<bool>(gtk_window_get_deletable(window)));
  if (command == "is_visible") return nlohmann::json(static_cast<bool>(gtk_widget_get_visible(widget)));
  if (command == "is_enabled") return nlohmann::json(static_cast<bool>(gtk_widget_get_sensitive(widget)));
  return std::nullopt;
}

Plugin window_plugin(AppState& state) {
  Plugin plugin;
  plugin.name = "window";
  plugin.handle = [&state](std::string_view command, Invoke& call) {
    if (command == "get_all_windows") {
      nlohmann::json labels = nlohmann::json::array();
      for (const auto& [label, widget] : state.windows) labels.push_back(label);
      call.reply.resolve(std::move(labels));
      return true;
    }
    // A query names its window with "label"; without one it is about the calling window.
    std::string label = call.window_label;
    // A "label" that is not a string is ignored, so the call stays about its own window.
    if (call.args.is_object()) {
      if (auto named = call.args.find("label"); named != call.args.end() && named->is_string())
        label = named->get<std::string>();
    }
    GtkWidget* window = window_of(state, label);
    if (!window) {
      // Only a query the runtime knows may say that its window is missing.
      GtkWindow* any = state.windows.empty() ? nullptr : GTK_WINDOW(state.windows.begin()->second);
      if (!any || !query(command, any)) return false;
      call.reply.reject("window not found");
      return true;
    }
    auto answer = query(command, GTK_WINDOW(window));
    if (!answer) return false;
    call.reply.resolve(std::move(*answer));
    return true;
  };
  return plugin;
}

// A group whose commands this runtime does not carry out.
Plugin empty_plugin(const char* name) {
  Plugin plugin;
  plugin.name = name;
  plugin.handle = [](std::string_view, Invoke&) { return false; };
  return plugin;
}

}  // namespace

// emplace leaves an existing entry in place, so a group the application registered under one of
// these names keeps its own handler.
void add_core_plugins(AppState& state) {
  state.plugins.emplace("app", app_plugin(state));
  state.plugins.emplace("window", window_plugin(state));
  for (const char* name : {"event", "image", "menu", "path", "resources", "webview"})
    state.plugins.emplace(name, empty_plugin(name));
}

}  // namespace wv
