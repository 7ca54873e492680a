/*
 * Builds a modal GTK message dialog from a Message, runs a nested loop until it is answered, and
 * maps the response to a button index.
 */
#include "runtime/dialogs.hpp"

#include <gtk/gtk.h>

#include "runtime/message_type.hpp"
#include "runtime/window_parts.hpp"

namespace wv {

int show_message(const Message& message, App* app, std::string_view window_label) {
  // With no default display yet, GTK is initialised here; if that fails there is nothing to show,
  // and the answer is -1.
  if (!gdk_display_get_default() && !gtk_init_check(nullptr, nullptr)) return -1;
  GtkWidget* owner = app ? window_of(app->state(), window_label) : nullptr;
  GtkWindow* parent = owner ? GTK_WINDOW(owner) : nullptr;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             gtk_message_type(message.kind), GTK_BUTTONS_NONE, "%s", message.primary.c_str());
  if (!message.secondary.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.secondary.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), message.title.c_str());
  // Without a parent the dialog stands alone: the desktop lists it, and it comes to the front.
  if (!parent) {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  }
  // Each button's response id is its index, so with buttons {"Quit", "Retry"} choosing Retry
  // returns 1; closing the window gives a negative GTK response, which becomes -1.
  for (std::size_t i = 0; i < message.buttons.size(); ++i)
    gtk_dialog_add_button(GTK_DIALOG(dialog), message.buttons[i].c_str(), static_cast<int>(i));
  if (!message.buttons.empty())
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<int>(message.buttons.size() - 1));
  const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return answer >= 0 ? answer : -1;
}

}  // namespace wv
