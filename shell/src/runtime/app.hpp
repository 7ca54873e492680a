#pragma once
// The application: a builder that collects plugins, the command handler and the setup step, builds
// from a context (GTK, the web context with its data folder, the asset scheme, the command bridge)
// and runs the GTK main loop on the main thread until the last window has closed. One process per
// user and identifier shows the data: a later start hands over to the running one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/invoke.hpp"
#include "runtime/plugin.hpp"

namespace wv {

// An answer of the asset handler. The body is the whole, uncompressed content: `body`, or, when
// `lasting` is not empty, those bytes, which stay valid until the process ends (an immutable
// cache of the handler's) and reach the web view without a copy.
struct AssetResponse {
  std::string content_type;
  std::string body;
  int status = 200;
  std::string_view lasting = {};
};

// Answers a request for <application origin><path>; `path` is the request's path as it appears in
// the address (percent escapes kept, begins with "/"). Called on a worker thread, never on the
// main thread; it must be safe to call from several threads at once.
using AssetHandler = std::function<AssetResponse(std::string_view path)>;

// Asked first, on the main thread: the answer if the handler has it at hand without blocking work
// (say, already decompressed), so the request skips the trip to a worker thread; nothing sends the
// request on to the AssetHandler.
using ReadyAssetHandler = std::function<std::optional<AssetResponse>(std::string_view path)>;

// A picture in 8-bit RGBA, rows from the top, width * height * 4 bytes.
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The application's own origin, <scheme>://<host>, served by the asset handler under a scheme of
// its own. Its top-level documents are "local": they get the command bridge.
struct AppOrigin {
  std::string scheme;  // lower case letters, digits, "+", "-", "."; a letter first
  std::string host;    // lower case letters, digits, "-", "."
  std::string serialized() const { return scheme + "://" + host; }
};

// How the page reaches the native side: window[global].invoke(command, args) → Promise, whose calls
// travel over window.webkit.messageHandlers[handler]. Both are names the page's scripts see, so both
// must be plain script identifiers.
struct PageBridge {
  std::string global;
  std::string handler;
};

// The words of the dialog that asks where a download of the page goes; "_" marks a button's key.
struct SaveDialogTexts {
  std::string title = "Save File";
  std::string cancel = "_Cancel";
  std::string save = "_Save";
};

// Everything the application hands the runtime at build time.
struct Context {
  std::string name;     // product name
  std::string version;  // version text
  // A reverse-DNS application id. It names the data folder, $XDG_DATA_HOME (else ~/.local/share) +
  // "/" + identifier, the application on the session bus, and the windows' class for the desktop.
  std::string identifier;
  AppOrigin origin;
  PageBridge bridge;
  AssetHandler assets;             // serves `origin`
  ReadyAssetHandler ready_assets;  // optional
  std::optional<Icon> default_window_icon;
  SaveDialogTexts save_dialog;
  AccessCheck access_check;  // empty: every authenticated call is admitted
};

struct AppState;

// A handle of the running application; copies share one application.
class App {
 public:
  explicit App(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  const Context& context() const;
  // The data folder of the web view (local storage and caches live below it).
  const std::string& data_dir() const;

  // Runs the main loop on the main thread: calls the setup step at the first turn, then delivers
  // events until the last window has closed; then the process ends with status 0. A failing setup
  // step ends the process with "Failed to setup app: error encountered during setup hook: " + the
  // error on standard error and status 1. When another process of the same identifier already runs
  // in this session, it only asks that one to bring its windows to the front and ends with status 0.
  // Does not return.
  [[noreturn]] void run();

  AppState& state() const { return *state_; }

 private:
  std::shared_ptr<AppState> state_;
};

// Why a build failed: the kind, for what the application tells the user, and a text for the log.
struct BuildError {
  enum class Kind {
    NoDisplay,       // GTK cannot open a display: nothing can be shown at all
    AlreadyRunning,  // another process without the session bus holds the data folder
    DataFolder,      // the data folder cannot be made or used
    Other,
  };
  Kind kind = Kind::Other;
  std::string text;
};

// Returns the error text, or nothing on success.
using SetupHook = std::function<std::optional<std::string>(App& app)>;

class Builder {
 public:
  Builder();  // draws the random key that authenticates the page's command calls for this run

  Builder& plugin(Plugin plugin);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);

  // Initialises GTK (fails without a display) and registers the identifier on the session bus. If
  // another process holds it, the App only hands over (see run) and touches no data. Otherwise it
  // locks the data folder (fails while another process without the session bus holds it), creates
  // the web context there, registers the asset scheme and sets the default window icon. Main thread
  // only. The App, or why not.
  std::variant<App, BuildError> build(Context context);

 private:
  std::map<std::string, Plugin, std::less<>> plugins_;
  InvokeHandler handler_;
  SetupHook setup_;
  std::string key_;
};

}  // namespace wv
