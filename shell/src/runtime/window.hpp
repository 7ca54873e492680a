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

class WebviewWindowBuilder {
 public:
  // `start_page` is a path of the application origin, e.g. "index.html".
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
  WebviewWindowBuilder& on_navigation(NavigationHandler handler);
  // The start page only forwards to the document the user is meant to see: the web view stays out of
  // sight, the window showing its background colour, until that document has loaded (see
  // add_view_revealed_after_forwarding() in runtime/view_reveal.hpp).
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
  NavigationHandler navigation_;
  bool reveal_after_forwarding_ = false;
};

}  // namespace wv
