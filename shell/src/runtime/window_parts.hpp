#pragma once
// Internal: how a built window is found by its label, and its parts from the window (object data on
// it).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "runtime/app_state.hpp"

namespace wv {

inline constexpr const char* WINDOW_VIEW = "wv-web-view";
inline constexpr const char* WINDOW_NOTICES = "wv-notices";

// The open window of `label`; null when there is none.
inline GtkWidget* window_of(const AppState& state, std::string_view label) {
  const auto found = state.windows.find(label);
  return found == state.windows.end() ? nullptr : found->second;
}

inline WebKitWebView* view_of(GtkWidget* window) {
  return static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), WINDOW_VIEW));
}
inline GtkBox* notices_of(GtkWidget* window) {
  return static_cast<GtkBox*>(g_object_get_data(G_OBJECT(window), WINDOW_NOTICES));
}

}  // namespace wv
