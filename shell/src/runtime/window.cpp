#include "runtime/window.hpp"

#include <gdk/gdkkeysyms.h>

#include <cstdio>
#include <memory>

#include "runtime/app_state.hpp"
#include "runtime/bridge.hpp"
#include "runtime/languages.hpp"
#include "runtime/rendering.hpp"
#include "runtime/view_reveal.hpp"
#include "runtime/window_parts.hpp"

namespace wv {
namespace {

// `only_on` limits the script to documents whose address matches one of WebKit's URL patterns
// ("scheme://host/path" with "*" wildcards); empty means every top-level document. Returns the
// script, owned by the caller.
WebKitUserScript* add_top_frame_script(WebKitUserContentManager* manager, const std::string& source,
                                       const std::vector<std::string>& only_on = {}) {
  std::vector<const char*> allow;
  for (const auto& pattern : only_on) allow.push_back(pattern.c_str());
  allow.push_back(nullptr);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                    only_on.empty() ? nullptr : allow.data(), nullptr);
  webkit_user_content_manager_add_script(manager, script);
  return script;
}

// A script for one document only: asked for when the navigation to the first matching document is
// decided, and taken out of the manager once that document has finished loading (by then it has run
// at the document's start), so that a reload or a later document does not run it again.
struct OnceScript {
  WebKitUserContentManager* manager;  // held
  std::function<std::string()> source;
  std::string pattern;
  std::string prefix;                  // of the addresses it runs in
  WebKitUserScript* script = nullptr;  // held while added
  bool asked = false;
};

gboolean on_decide_policy_once(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer data) {
  auto* once = static_cast<OnceScript*>(data);
  if (once->asked || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri || std::string_view(uri).substr(0, once->prefix.size()) != once->prefix) return FALSE;
  once->asked = true;
  // Added before the decision is answered: the web process hears of the script before it goes on
  // with the navigation, on the same connection.
  const std::string source = once->source();
  if (!source.empty()) once->script = add_top_frame_script(once->manager, source, {once->pattern});
  return FALSE;  // the decision itself is the navigation handler's
}

void on_load_changed_once(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* once = static_cast<OnceScript*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !once->script) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || std::string_view(uri).substr(0, once->prefix.size()) != once->prefix) return;
  webkit_user_content_manager_remove_script(once->manager, once->script);
  webkit_user_script_unref(once->script);
  once->script = nullptr;
}

void drop_once_script(gpointer data, GClosure*) {
  auto* once = static_cast<OnceScript*>(data);
  if (once->script) webkit_user_script_unref(once->script);
  g_object_unref(once->manager);
  delete once;
}

struct PageEnded {
  App app;
  std::string label;
  PageEndedHandler handler;
};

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
  return request->handler(request->app, request->label) ? FALSE : TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* handler = static_cast<NavigationHandler*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return FALSE;
  const auto url = parse_url(uri);
  if (!url || (*handler)(*url)) return FALSE;  // the web view's own handling
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The page's scale stays at 100 %: whatever route changes the zoom level, it is set back at once.
void on_zoom_changed(GObject* view, GParamSpec*, gpointer) {
  if (webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) != 1.0)
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;  // Ctrl+wheel never zooms
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_minus:
    case GDK_KEY_equal:
    case GDK_KEY_0:
    case GDK_KEY_KP_Add:
    case GDK_KEY_KP_Subtract:
    case GDK_KEY_KP_0: return TRUE;  // zoom shortcuts
    default: return FALSE;
  }
}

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
  entry->state->windows.erase(entry->label);
  if (entry->state->windows.empty()) gtk_main_quit();
}

}  // namespace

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
WebviewWindowBuilder& WebviewWindowBuilder::reveal_after_forwarding(bool reveal) {
  reveal_after_forwarding_ = reveal;
  return *this;
}

std::optional<std::string> WebviewWindowBuilder::build() {
  AppState& state = app_.state();
  if (std::this_thread::get_id() != state.main_thread) return "windows can only be built on the main thread";
  if (label_.empty()) return "a window needs a label";
  if (state.windows.count(label_)) return "a window with the label " + label_ + " already exists";
  if (start_page_.empty() || start_page_.front() == '/' || start_page_.find("://") != std::string::npos)
    return "invalid start page " + start_page_;

  // Before anything is drawn or loaded: the theme and the languages hold from the first paint and
  // the first document on.
  if (prefer_dark_)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *prefer_dark_ ? TRUE : FALSE,
                 nullptr);
  if (!languages_.empty()) use_content_languages(state.web_context, languages_);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Before every other script, and only where the key belongs: a foreign page that the navigation
  // policy lets into the window gets no invoke function and never learns the key.
  webkit_user_script_unref(add_top_frame_script(manager, bridge_script(state.key), {std::string(APP_ORIGIN) + "/*"}));
  for (const auto& [name, plugin] : state.plugins)
    if (!plugin.page_script.empty()) webkit_user_script_unref(add_top_frame_script(manager, plugin.page_script));
  for (const auto& script : scripts_) webkit_user_script_unref(add_top_frame_script(manager, script));
  OnceScript* once = nullptr;
  if (once_script_) {
    once = new OnceScript{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)), std::move(once_script_), once_pattern_,
                          once_pattern_.substr(0, once_pattern_.find('*'))};
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  if (only_software_gl())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  GtkWidget* view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.web_context,
                                                   "user-content-manager", manager, "settings", settings, nullptr));
  g_object_unref(settings);
  WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);
  attach_bridge(state, manager, view, label_);
  g_object_unref(manager);  // the view holds it

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), width_, height_);
  if (min_size_) {
    GdkGeometry geometry{};
    geometry.min_width = min_size_->first;
    geometry.min_height = min_size_->second;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (background_) {
    // Integers only: a floating-point format would follow the session's decimal separator (a comma
    // in German), which GTK's style parser does not read.
    const unsigned alpha = (background_->a * 10000u + 127u) / 255u;
    char css[96];
    std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%u.%04u); }", background_->r,
                  background_->g, background_->b, alpha / 10000u, alpha % 10000u);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    const GdkRGBA rgba{background_->r / 255.0, background_->g / 255.0, background_->b / 255.0, background_->a / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }
  if (maximized_) gtk_window_maximize(GTK_WINDOW(window));

  if (once) {
    // Before the navigation handler, which may decide the navigation at once.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy_once), once);
    g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed_once), once, drop_once_script,
                          GConnectFlags{});
  }
  if (navigation_) {
    g_signal_connect_data(
        view, "decide-policy", G_CALLBACK(on_decide_policy), new NavigationHandler(std::move(navigation_)),
        [](gpointer p, GClosure*) { delete static_cast<NavigationHandler*>(p); }, GConnectFlags{});
  }
  if (page_ended_) {
    g_signal_connect_data(
        view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
        new PageEnded{app_, label_, std::move(page_ended_)},
        [](gpointer p, GClosure*) { delete static_cast<PageEnded*>(p); }, GConnectFlags{});
  }
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), nullptr);
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), nullptr);

  if (close_request_) {
    g_signal_connect_data(
        window, "delete-event", G_CALLBACK(on_delete_event), new CloseRequest{app_, label_, std::move(close_request_)},
        [](gpointer p, GClosure*) { delete static_cast<CloseRequest*>(p); }, GConnectFlags{});
  }
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(on_destroy), new WindowEntry{&state, label_, view},
      [](gpointer p, GClosure*) { delete static_cast<WindowEntry*>(p); }, GConnectFlags{});
  state.windows.emplace(label_, window);

  // Notices (window_control.hpp) stand above the page; the page takes the rest.
  GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* notices = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(layout), notices, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(layout), view_widget, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), layout);
  g_object_set_data(G_OBJECT(window), WINDOW_VIEW, view);
  g_object_set_data(G_OBJECT(window), WINDOW_NOTICES, notices);
  const std::string start = std::string(APP_ORIGIN) + "/" + start_page_;
  if (reveal_after_forwarding_) reveal_after_forwarded(view, start);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, start.c_str());
  return std::nullopt;
}

}  // namespace wv
