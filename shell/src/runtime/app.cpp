#include "runtime/app.hpp"

#include <gtk/gtk.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/app_state.hpp"
#include "runtime/asset_protocol.hpp"
#include "runtime/context_check.hpp"
#include "runtime/core_plugins.hpp"
#include "runtime/downloads.hpp"
#include "runtime/folder_lock.hpp"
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
  static constexpr char HEX[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += HEX[b >> 4];
    key += HEX[b & 15];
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
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride,
                icon.rgba.data() + static_cast<std::size_t>(y) * icon.width * 4,
                static_cast<std::size_t>(icon.width) * 4);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

// A later start of the application asks this process to show itself.
void present_windows(GApplication*, gpointer data) {
  for (const auto& [label, window] : static_cast<AppState*>(data)->windows) gtk_window_present(GTK_WINDOW(window));
}

// One process per user session shows the data of an identifier: the first start owns the identifier
// on the session bus, a later one finds it owned and becomes `remote`. Without a session bus every
// start owns it; the lock of the data folder then keeps a second one out.
std::optional<std::string> register_on_session_bus(AppState& state) {
  state.application = gtk_application_new(state.context.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(state.application), nullptr, &error)) {
    std::string text = "cannot register " + state.context.identifier + " on the session bus: " + error->message;
    g_error_free(error);
    return text;
  }
  state.remote = g_application_get_is_remote(G_APPLICATION(state.application));
  if (!state.remote) g_signal_connect(state.application, "activate", G_CALLBACK(present_windows), &state);
  return std::nullopt;
}

// Hands over to the process that owns the identifier, which brings its windows to the front.
[[noreturn]] void hand_over(AppState& state) {
  g_application_activate(G_APPLICATION(state.application));
  // The call only leaves the process on the bus connection's own thread; let it go before we do.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(state.application)))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

const Context& App::context() const { return state_->context; }
const std::string& App::data_dir() const { return state_->data_dir; }

void App::run() {
  auto state = state_;
  if (state->remote) hand_over(*state);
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
  run_main_loop_end();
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

std::variant<App, BuildError> Builder::build(Context context) {
  using Kind = BuildError::Kind;
  if (key_.empty()) return BuildError{Kind::Other, "no random key available for the command bridge"};
  if (auto error = context_error(context)) return BuildError{Kind::Other, *error};
  // The desktop groups windows under their launcher by the window class; both follow the identifier.
  g_set_prgname(context.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* name = gdk_get_display_arg_name();
    return BuildError{Kind::NoDisplay,
                      std::string("cannot open display") + (name && *name ? std::string(" ") + name : std::string())};
  }
  gdk_set_program_class(context.identifier.c_str());

  auto state = std::make_shared<AppState>();
  state->main_thread = std::this_thread::get_id();
  state->plugins = std::move(plugins_);
  add_core_plugins(*state);
  state->handler = std::move(handler_);
  state->setup = std::move(setup_);
  state->key = std::move(key_);
  state->context = std::move(context);
  if (auto error = register_on_session_bus(*state)) return BuildError{Kind::Other, *error};
  if (state->remote) return App(state);  // touches no data: the running process owns it

  char* dir = g_build_filename(g_get_user_data_dir(), state->context.identifier.c_str(), nullptr);
  state->data_dir = dir;
  g_free(dir);
  if (g_mkdir_with_parents(state->data_dir.c_str(), 0700) != 0)
    return BuildError{Kind::DataFolder, "cannot create data folder " + state->data_dir + ": " + g_strerror(errno)};
  // Held until the process ends. A file system that cannot lock leaves only the session bus to keep
  // a second start out; refusing to start there would lock the user out of their data instead.
  const FolderLock lock = lock_folder(state->data_dir);
  if (lock.status == FolderLock::Status::Busy)
    return BuildError{Kind::AlreadyRunning,
                      state->context.name + " is already running (its data folder " + state->data_dir + " is in use)"};
  if (lock.status == FolderLock::Status::Failed) return BuildError{Kind::DataFolder, lock.error};

  // The web view keeps all of its data (local storage above all) in the application's folder.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", state->data_dir.c_str(), "base-cache-directory", state->data_dir.c_str(), nullptr);
  state->web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_asset_scheme(state);
  ask_where_to_save_downloads(state->web_context, state->context.save_dialog);

  if (state->context.default_window_icon) set_default_icon(*state->context.default_window_icon);
  return App(state);
}

}  // namespace wv
