#pragma once
// One top-level window holding one web view, built in a single step.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/app.hpp"
#include "runtime/url.hpp"

namespace wv {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Called on the main thread before the web view navigates (top-level navigations, requests for new
// windows, and, since WebKitGTK's policy decisions do not say which frame navigates, navigations of
// frames inside the page too); true lets the navigation proceed, false cancels it.
using NavigationHandler = std::function<bool(const Url& url)>;

// Called on the main thread when the web process under the window's page has ended without being
// asked to (it crashed, or the system ended it); the window then shows its last picture, dead.
using PageEndedHandler = std::function<void(App& app, const std::string& window_label)>;

// Called on the main thread when the window is asked to close (its close button, the window manager,
// close_window()); true lets it close, false keeps it open. It may ask the user first.
using CloseRequestHandler = std::function<bool(App& app, const std::string& window_label)>;

// A download of the window's page that the user chose a place for and that could not be written
// there (see runtime/downloads.hpp).
struct DownloadFailure {
  std::string path;            // where the user wanted it
  int error = 0;               // errno of the step that failed; 0 when the web view could not deliver the data
  bool kept_existing = false;  // a file was there already, and it is still as it was
};

// Called on the main thread, after the save dialog has closed, for each such download.
using DownloadFailedHandler =
    std::function<void(App& app, const std::string& window_label, const DownloadFailure& failure)>;

class WebviewWindowBuilder {
 public:
  // `start_page` is a path of the application origin (Context::origin), e.g. "index.html".
  WebviewWindowBuilder(App& app, std::string label, std::string start_page);

  WebviewWindowBuilder& title(std::string title);
  WebviewWindowBuilder& inner_size(int width, int height);      // logical pixels; the restored size
  WebviewWindowBuilder& min_inner_size(int width, int height);  // logical pixels
  WebviewWindowBuilder& maximized(bool maximized);
  WebviewWindowBuilder& background_color(Rgba color);  // window and web view, before the page paints
  // Asks GTK for the dark or light variant of its theme, so that what GTK and the web view draw for
  // the page (select lists, pickers, dialogs) matches a page of that shade. GTK keeps this per
  // process: it holds for every window.
  WebviewWindowBuilder& prefer_dark_theme(bool dark);
  // The languages of the content as tags, most preferred first ("de-DE", "de"): see
  // use_content_languages() in runtime/languages.hpp. Holds for the process and its web context.
  WebviewWindowBuilder& content_languages(std::vector<std::string> tags);
  // Runs at document start in the top frame of every document, after the runtime's own scripts.
  WebviewWindowBuilder& initialization_script(std::string script);
  // A script for the first top-level document whose address matches `url_pattern` (WebKit's
  // pattern, e.g. "<scheme>://<host>/app/*": see runtime/url_pattern.hpp), and for no later one: `script` is asked for
  // on the main thread when the navigation to that document is decided (so work it waits for can run until then), and
  // its text runs at that document's start, after the other scripts. An empty text adds nothing.
  WebviewWindowBuilder& initialization_script_once(std::function<std::string()> script, std::string url_pattern);
  WebviewWindowBuilder& on_navigation(NavigationHandler handler);
  WebviewWindowBuilder& on_page_ended(PageEndedHandler handler);
  WebviewWindowBuilder& on_close_request(CloseRequestHandler handler);
  WebviewWindowBuilder& on_download_failed(DownloadFailedHandler handler);
  // The start page only forwards to the document the user is meant to see: the web view stays out of
  // sight, the window showing its background colour, until that document has loaded (see
  // reveal_after_forwarded() in runtime/view_reveal.hpp).
  WebviewWindowBuilder& reveal_after_forwarding(bool reveal);

  // Creates the window and its web view, shows it and starts loading the start page. Main thread
  // only. Nothing on success, else the error text.
  std::optional<std::string> build();

 private:
  App app_;
  std::string label_;
  std::string start_page_;
  std::string title_;
  int width_ = 800, height_ = 600;
  std::optional<std::pair<int, int>> min_size_;
  bool maximized_ = false;
  std::optional<Rgba> background_;
  std::optional<bool> prefer_dark_;
  std::vector<std::string> languages_;
  std::vector<std::string> scripts_;
  std::function<std::string()> once_script_;
  std::string once_pattern_;
  NavigationHandler navigation_;
  PageEndedHandler page_ended_;
  CloseRequestHandler close_request_;
  DownloadFailedHandler download_failed_;
  bool reveal_after_forwarding_ = false;
};

}  // namespace wv
