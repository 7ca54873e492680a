#include "runtime/app.hpp"

#include <gtk/gtk.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/app_state.hpp"
#include "runtime/asset_protocol.hpp"
#include "runtime/core_plugins.hpp"
#include "runtime/downloads.hpp"
#include "runtime/main_loop.hpp"

namespace wv {
namespace {

// 32 random bytes from the kernel as hex; an empty text when the kernel has none to give.
std::string draw_key() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

void set_default_icon(const Icon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
    return;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height);
  if (!pixbuf) return;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < icon.height; ++y)
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride, icon.rgba.data() + static_cast<std::size_t>(y) * icon.width * 4,
                static_cast<std::size_t>(icon.width) * 4);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

const Context& App::context() const { return state_->context; }
const std::string& App::data_dir() const { return state_->data_dir; }

void App::run() {
  auto state = state_;
  post_to_main([state] {
    if (state->setup) {
      App app(state);
      if (auto error = state->setup(app)) {
        std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", error->c_str());
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
    // Nothing to show: a process without a window would only linger unseen.
    if (state->windows.empty()) gtk_main_quit();
  });
  gtk_main();
  std::fflush(stdout);
  // Worker threads may still be blocked in jobs nobody waits for; they end with the process.
  std::_Exit(0);
}

Builder::Builder() : key_(draw_key()) {}

Builder& Builder::plugin(Plugin plugin) {
  std::string name = plugin.name;
  plugins_.insert_or_assign(std::move(name), std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

std::variant<App, std::string> Builder::build(Context context) {
  if (key_.empty()) return std::string("no random key available for the command bridge");
  if (context.identifier.empty() || context.identifier.find('/') != std::string::npos || context.identifier == "." ||
      context.identifier == "..")
    return std::string("invalid application identifier \"" + context.identifier + "\"");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* name = gdk_get_display_arg_name();
    return std::string("cannot open display") + (name && *name ? std::string(" ") + name : std::string());
  }

  auto state = std::make_shared<AppState>();
  state->main_thread = std::this_thread::get_id();
  state->plugins = std::move(plugins_);
  add_core_plugins(*state);
  state->handler = std::move(handler_);
  state->setup = std::move(setup_);
  state->key = std::move(key_);
  state->context = std::move(context);

  char* dir = g_build_filename(g_get_user_data_dir(), state->context.identifier.c_str(), nullptr);
  state->data_dir = dir;
  g_free(dir);
  if (g_mkdir_with_parents(state->data_dir.c_str(), 0700) != 0)
    return std::string("cannot create data folder " + state->data_dir + ": " + g_strerror(errno));

  // The web view keeps all of its data (local storage above all) in the application's folder.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", state->data_dir.c_str(), "base-cache-directory", state->data_dir.c_str(), nullptr);
  state->web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_asset_scheme(state);
  ask_where_to_save_downloads(state->web_context);

  if (state->context.default_window_icon) set_default_icon(*state->context.default_window_icon);
  return App(state);
}

}  // namespace wv
