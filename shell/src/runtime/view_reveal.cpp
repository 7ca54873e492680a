#include "runtime/view_reveal.hpp"

#include <utility>

namespace wv {
namespace {

struct Reveal {
  GtkWidget* view;
  std::string start_uri;
  guint fallback = 0;
};

// Called once: afterwards none of the handlers below is connected any more.
void finish(Reveal* reveal, bool show) {
  g_signal_handlers_disconnect_by_data(reveal->view, reveal);
  if (reveal->fallback) g_source_remove(reveal->fallback);
  if (show) {
    // The view's container maps it now; the focus goes where the window would have put it when it
    // was shown, had the view been in sight then.
    gtk_widget_set_child_visible(reveal->view, TRUE);
    gtk_widget_grab_focus(reveal->view);
  }
  delete reveal;
}

// A load that fails finishes too, with WebKit's error page for the address that failed.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* reveal = static_cast<Reveal*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && reveal->start_uri != uri) finish(reveal, true);
}

gboolean on_fallback(gpointer data) {
  auto* reveal = static_cast<Reveal*>(data);
  reveal->fallback = 0;
  finish(reveal, true);
  return G_SOURCE_REMOVE;
}

void on_destroyed(GtkWidget*, gpointer data) { finish(static_cast<Reveal*>(data), false); }

}  // namespace

void reveal_after_forwarded(WebKitWebView* view, std::string start_uri) {
  // A window maps its child whatever the child's own visibility; a box maps only children that are
  // child-visible, and still gives a hidden one its size, so that the page is laid out once, at its
  // final size, before it is shown.
  GtkWidget* widget = GTK_WIDGET(view);
  g_return_if_fail(GTK_IS_BOX(gtk_widget_get_parent(widget)));
  gtk_widget_set_child_visible(widget, FALSE);

  auto* reveal = new Reveal{widget, std::move(start_uri)};
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), reveal);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroyed), reveal);
  reveal->fallback = g_timeout_add(REVEAL_FALLBACK_MS, on_fallback, reveal);
}

}  // namespace wv
