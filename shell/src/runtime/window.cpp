/*
 * Builds an application window around a web view, and removes it from the application when it is
 * destroyed. build checks the label and start page, applies process-wide theme and language
 * settings, and creates the content manager with the bridge, plugin and application scripts. It
 * then makes the view, lays both out in the window, connects the optional handlers, and loads the
 * start page under the application's origin. Each handler's data is a heap record owned by its
 * signal connection: GLib's destroy notify deletes it when the connection goes. The last window
 * destroyed ends GTK's main loop.
 */
#include "runtime/window.hpp"

#include <cstdio>
#include <memory>

#include "runtime/app_state.hpp"
#include "runtime/bridge.hpp"
#include "runtime/downloads.hpp"
#include "runtime/languages.hpp"
#include "runtime/once_script.hpp"
#include "runtime/page_scale.hpp"
#include "runtime/page_scripts.hpp"
#include "runtime/rendering.hpp"
#include "runtime/url_pattern.hpp"
#include "runtime/view_reveal.hpp"
#include "runtime/window_parts.hpp"

namespace wv {
namespace {

struct PageEnded {
  App app;
  std::string label;
  PageEndedHandler handler;
};

// Only other reasons reach the application's handler, with the window's label.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  // Ended on purpose (the window closing ends it): nothing to recover.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* ended = static_cast<PageEnded*>(data);
  ended->handler(ended->app, ended->label);
}

struct CloseRequest {
  App app;
  std::string label;
  CloseRequestHandler handler;
};

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* request = static_cast<CloseRequest*>(data);
  // Returning TRUE stops GTK's default handling, so the window closes only when the handler
  // returns true.
  return request->handler(request->app, request->label) ? FALSE : TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* handler = static_cast<NavigationHandler*>(data);
  const char* uri = navigation_uri(decision, type);
  // No address means this is no navigation, so WebKit decides alone.
  if (!uri) return FALSE;
  const auto url = parse_url(uri);
  if (!url || (*handler)(*url)) return FALSE;  // the web view's own handling
  // Ignored and TRUE: no other handler or default decides this navigation afterwards.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Lives as long as the window's destroy connection, and holds the state by address, so the
// AppState must outlive every window.
struct WindowEntry {
  AppState* state;
  std::string label;
  WebKitWebView* view;
};

void on_destroy(GtkWidget*, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  // The page saves as it goes, so its process has nothing left to do. Ended here, it cannot run its
  // own teardown after ours, where the GL dispatch library of some drivers aborts with a message on
  // the standard error stream we share.
  webkit_web_view_terminate_web_process(entry->view);
  // Erasing the label frees it for a new window. The last window gone ends the loop.
  entry->state->windows.erase(entry->label);
  if (entry->state->windows.empty()) gtk_main_quit();
}

std::optional<std::string> why_not_build(const AppState& state, const std::string& label,
                                         const std::string& start_page) {
  if (std::this_thread::get_id() != state.main_thread) return "windows can only be built on the main thread";
  if (label.empty()) return "a window needs a label";
  if (state.windows.count(label)) return "a window with the label " + label + " already exists";
  // The start page is appended to the origin after a "/", so "index.html" is accepted, while
  // "/index.html" (a double slash) and any full address are refused.
  if (start_page.empty() || start_page.front() == '/' || start_page.find("://") != std::string::npos)
    return "invalid start page " + start_page;
  return std::nullopt;
}

// GTK keeps this per process.
void use_dark_theme(bool dark) {
  // Every window of the process follows the last value set.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

// The bridge, the plugins' scripts, then the application's, in the order given.
WebKitUserContentManager* new_content_manager(const AppState& state, const std::vector<std::string>& scripts) {
  // add_top_frame_script hands back a reference the caller owns, so each script is unreffed here,
  // and the caller owns the manager that is returned.
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Before every other script, and only where the key belongs: a foreign page that the navigation
  // policy lets into the window gets no invoke function and never learns the key.
  webkit_user_script_unref(add_top_frame_script(manager, bridge_script(state.key, state.context.bridge),
                                                {origin_pattern(state.context.origin)}));
  for (const auto& [name, plugin] : state.plugins)
    if (!plugin.page_script.empty())
      webkit_user_script_unref(
          add_top_frame_script(manager, plugin_script_call(plugin.page_script, state.context.bridge.global)));
  for (const auto& script : scripts) webkit_user_script_unref(add_top_frame_script(manager, script));
  return manager;
}

WebKitWebView* new_web_view(const AppState& state, WebKitUserContentManager* manager) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The environment and the device folder are read again for each window built.
  if (only_software_gl())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.web_context,
                                            "user-content-manager", manager, "settings", settings, nullptr));
  // The settings were handed to the view at construction, so this reference can go.
  g_object_unref(settings);
  return view;
}

GtkWidget* new_window(const std::string& title, int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  return window;
}

void set_min_size(GtkWidget* window, int width, int height) {
  GdkGeometry geometry{};
  geometry.min_width = width;
  geometry.min_height = height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void paint_background(GtkWidget* window, WebKitWebView* view, Rgba color) {
  // Integers only: a floating-point format would follow the session's decimal separator (a comma
  // in German), which GTK's style parser does not read.
  const unsigned alpha = (color.a * 10000u + 127u) / 255u;
  // The longest rule, at 255 for each channel, is well under 96 bytes.
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%u.%04u); }", color.r, color.g, color.b,
                alpha / 10000u, alpha % 10000u);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  // The view gets the same colour, so the view and the window look alike until the page paints.
  const GdkRGBA rgba{color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0};
  webkit_web_view_set_background_color(view, &rgba);
}

void connect_navigation(WebKitWebView* view, NavigationHandler handler) {
  // The handler moves to the heap, and the destroy notify deletes it with the connection.
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_decide_policy), new NavigationHandler(std::move(handler)),
      [](gpointer p, GClosure*) { delete static_cast<NavigationHandler*>(p); }, GConnectFlags{});
}

void connect_page_ended(WebKitWebView* view, const App& app, const std::string& label, PageEndedHandler handler) {
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
      new PageEnded{app, label, std::move(handler)}, [](gpointer p, GClosure*) { delete static_cast<PageEnded*>(p); },
      GConnectFlags{});
}

void connect_close_request(GtkWidget* window, const App& app, const std::string& label, CloseRequestHandler handler) {
  g_signal_connect_data(
      window, "delete-event", G_CALLBACK(on_delete_event), new CloseRequest{app, label, std::move(handler)},
      [](gpointer p, GClosure*) { delete static_cast<CloseRequest*>(p); }, GConnectFlags{});
}

// The window joins the application's windows until it is destroyed; notices (window_control.hpp)
// stand above the page, the page takes the rest.
void add_window(AppState& state, const std::string& label, GtkWidget* window, WebKitWebView* view) {
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(on_destroy), new WindowEntry{&state, label, view},
      [](gpointer p, GClosure*) { delete static_cast<WindowEntry*>(p); }, GConnectFlags{});
  state.windows.emplace(label, window);
  GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* notices = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The notices box takes only its natural height, and the view expands into all the rest.
  gtk_box_pack_start(GTK_BOX(layout), notices, FALSE, FALSE, 0);
  // The view's parent is a box, which reveal_after_forwarded requires: it does nothing for any
  // other parent.
  gtk_box_pack_start(GTK_BOX(layout), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), layout);
  // Code that holds only the window reaches its view and notices box through these keys.
  g_object_set_data(G_OBJECT(window), WINDOW_VIEW, view);
  g_object_set_data(G_OBJECT(window), WINDOW_NOTICES, notices);
}

}  // namespace

// The setters only store values. build reads them and moves the handlers and once-script into the
// window it makes.
WebviewWindowBuilder::WebviewWindowBuilder(App& app, std::string label, std::string start_page)
    : app_(app), label_(std::move(label)), start_page_(std::move(start_page)) {}

WebviewWindowBuilder& WebviewWindowBuilder::title(std::string title) {
  title_ = std::move(title);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::inner_size(int width, int height) {
  width_ = width;
  height_ = height;
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::min_inner_size(int width, int height) {
  min_size_ = {width, height};
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::maximized(bool maximized) {
  maximized_ = maximized;
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::background_color(Rgba color) {
  background_ = color;
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::prefer_dark_theme(bool dark) {
  prefer_dark_ = dark;
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::content_languages(std::vector<std::string> tags) {
  languages_ = std::move(tags);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::initialization_script(std::string script) {
  scripts_.push_back(std::move(script));
  return *this;
}
// Only one once-script is kept, and a later call replaces it, whereas initialization_script
// appends and keeps order.
WebviewWindowBuilder& WebviewWindowBuilder::initialization_script_once(std::function<std::string()> script,
                                                                       std::string url_pattern) {
  once_script_ = std::move(script);
  once_pattern_ = std::move(url_pattern);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHandler handler) {
  navigation_ = std::move(handler);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::on_page_ended(PageEndedHandler handler) {
  page_ended_ = std::move(handler);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::on_close_request(CloseRequestHandler handler) {
  close_request_ = std::move(handler);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::on_download_failed(DownloadFailedHandler handler) {
  download_failed_ = std::move(handler);
  return *this;
}
WebviewWindowBuilder& WebviewWindowBuilder::reveal_after_forwarding(bool reveal) {
  reveal_after_forwarding_ = reveal;
  return *this;
}

std::optional<std::string> WebviewWindowBuilder::build() {
  AppState& state = app_.state();
  // On refusal nothing is created, and the text is returned to the caller.
  if (auto refusal = why_not_build(state, label_, start_page_)) return refusal;

  // Before anything is drawn or loaded: the theme and the languages hold from the first paint and
  // the first document on.
  if (prefer_dark_) use_dark_theme(*prefer_dark_);
  // Languages are set on the shared web context, so other views of that context get them as well.
  if (!languages_.empty()) use_content_languages(state.web_context, languages_);

  // The scripts go in the order they were added, after the bridge and the plugin scripts.
  WebKitUserContentManager* manager = new_content_manager(state, scripts_);
  WebKitWebView* view = new_web_view(state, manager);
  attach_bridge(state, manager, view, label_);
  // Before the navigation handler, which may decide the navigation at once.
  if (once_script_) add_once_script(view, manager, std::move(once_script_), once_pattern_);
  g_object_unref(manager);  // the view holds it

  GtkWidget* window = new_window(title_, width_, height_);
  if (min_size_) set_min_size(window, min_size_->first, min_size_->second);
  if (background_) paint_background(window, view, *background_);
  if (maximized_) gtk_window_maximize(GTK_WINDOW(window));

  if (navigation_) connect_navigation(view, std::move(navigation_));
  if (page_ended_) connect_page_ended(view, app_, label_, std::move(page_ended_));
  if (download_failed_) tell_failed_downloads(view, app_, label_, std::move(download_failed_));
  keep_page_scale(view);
  // From here the window counts among state.windows, and destroying it runs on_destroy.
  add_window(state, label_, window, view);

  if (close_request_) connect_close_request(window, app_, label_, std::move(close_request_));
  // For example, start page "index.html" loads at the origin's serialised text followed by
  // "/index.html".
  const std::string start = state.context.origin.serialized() + "/" + start_page_;
  // Placed after add_window, whose box it checks for, and before show_all, so the view is never
  // drawn before it is revealed.
  if (reveal_after_forwarding_) reveal_after_forwarded(view, start);
  gtk_widget_show_all(window);
  // The load starts once the window is shown. The nullopt return only means the window was built,
  // not that the page loaded.
  webkit_web_view_load_uri(view, start.c_str());
  return std::nullopt;
}

}  // namespace wv
