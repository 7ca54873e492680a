#pragma once
// Internal: how the parts of a built window are found from the window (object data on it).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace wv {

inline constexpr const char* WINDOW_VIEW = "wv-web-view";
inline constexpr const char* WINDOW_NOTICES = "wv-notices";

inline WebKitWebView* view_of(GtkWidget* window) {
  return static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), WINDOW_VIEW));
}
inline GtkBox* notices_of(GtkWidget* window) {
  return static_cast<GtkBox*>(g_object_get_data(G_OBJECT(window), WINDOW_NOTICES));
}

}  // namespace wv
