/*
 * Carries out actions on a window that was already built, looking it up by label with window_of()
 * and returning quietly when the label has no window or the window lacks the part. Notices are GTK
 * info bars in the window's notice box, and each bar holds its id and label widget as object data.
 * find_notice() uses that id so that showing an id again updates the same bar. Scripts and reloads
 * go to the window's web view, and close_window() asks the GTK window to close.
 */
#include "runtime/window_control.hpp"

#include "runtime/message_type.hpp"
#include "runtime/window_parts.hpp"

namespace wv {
namespace {

// Object-data keys on each info bar. The id string is owned by the bar and freed with it, and the
// label pointer is kept so a later show_notice() can change the text.
constexpr const char* NOTICE_ID = "wv-notice-id";
constexpr const char* NOTICE_LABEL = "wv-notice-label";

// Scans the box's children in order and stops at the first one whose stored id equals `id`;
// children without an id are skipped. Only the list returned by GTK is freed here, not the widgets
// in it.
GtkWidget* find_notice(GtkBox* notices, const std::string& id) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(notices));
  GtkWidget* match = nullptr;
  for (GList* child = children; child && !match; child = child->next) {
    const auto* own = static_cast<const std::string*>(g_object_get_data(G_OBJECT(child->data), NOTICE_ID));
    if (own && *own == id) match = GTK_WIDGET(child->data);
  }
  g_list_free(children);
  return match;
}

// Only the close response removes the bar. Destroying it also frees its id string through the
// destroy notify set in show_notice().
void on_notice_response(GtkInfoBar* bar, int response, gpointer) {
  if (response == GTK_RESPONSE_CLOSE) gtk_widget_destroy(GTK_WIDGET(bar));
}

}  // namespace

void show_notice(App& app, std::string_view window_label, const std::string& id, MessageKind kind,
                 const std::string& text, bool closable) {
  GtkWidget* window = window_of(app.state(), window_label);
  GtkBox* notices = window ? notices_of(window) : nullptr;
  if (!notices) return;
  // An existing bar of this id is reused, so one id never has two bars; its kind, close button and
  // text are set again below.
  GtkWidget* bar = find_notice(notices, id);
  GtkWidget* label;
  if (bar) {
    label = GTK_WIDGET(g_object_get_data(G_OBJECT(bar), NOTICE_LABEL));
  } else {
    bar = gtk_info_bar_new();
    // The heap copy of the id is deleted by GTK when the bar is destroyed.
    g_object_set_data_full(G_OBJECT(bar), NOTICE_ID, new std::string(id),
                           [](gpointer p) { delete static_cast<std::string*>(p); });
    label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
    // Stored without a destroy notify, since the label is the bar's child and dies with it.
    g_object_set_data(G_OBJECT(bar), NOTICE_LABEL, label);
    g_signal_connect(bar, "response", G_CALLBACK(on_notice_response), nullptr);
    gtk_box_pack_start(notices, bar, FALSE, FALSE, 0);
  }
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), gtk_message_type(kind));
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), closable);
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  // A new bar and its label start hidden, so they must be shown; an existing bar is shown again as
  // well.
  gtk_widget_show_all(bar);
}

void hide_notice(App& app, std::string_view window_label, const std::string& id) {
  GtkWidget* window = window_of(app.state(), window_label);
  GtkBox* notices = window ? notices_of(window) : nullptr;
  if (!notices) return;
  if (GtkWidget* bar = find_notice(notices, id)) gtk_widget_destroy(bar);
}

void run_page_script(App& app, std::string_view window_label, const std::string& script) {
  GtkWidget* window = window_of(app.state(), window_label);
  // No cancellable and no callback are passed, so the script's result and any error are dropped.
  if (WebKitWebView* view = window ? view_of(window) : nullptr)
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void reload_page(App& app, std::string_view window_label) {
  GtkWidget* window = window_of(app.state(), window_label);
  if (WebKitWebView* view = window ? view_of(window) : nullptr) webkit_web_view_reload(view);
}

// gtk_window_close() takes the same path as the close button, so the window's close-request
// handler can still keep it open.
void close_window(App& app, std::string_view window_label) {
  if (GtkWidget* window = window_of(app.state(), window_label)) gtk_window_close(GTK_WINDOW(window));
}

}  // namespace wv
