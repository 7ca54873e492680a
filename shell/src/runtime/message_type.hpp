#pragma once
// Internal: the mark GTK gives a message of each kind (icon and colour of dialogs and notices).
#include <gtk/gtk.h>

#include "runtime/dialogs.hpp"

namespace wv {

inline GtkMessageType gtk_message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::Info: return GTK_MESSAGE_INFO;
    case MessageKind::Warning: return GTK_MESSAGE_WARNING;
    case MessageKind::Error: break;
  }
  return GTK_MESSAGE_ERROR;
}

}  // namespace wv
