#pragma once
// Messages that need an answer before anything goes on: a modal dialog, above a window of the
// application when there is one.
#include <string>
#include <string_view>
#include <vector>

namespace wv {

class App;

enum class MessageKind { Info, Warning, Error };

struct Message {
  MessageKind kind = MessageKind::Error;
  std::string title;                 // of the dialog window
  std::string primary;               // the message, in bold
  std::string secondary;             // what it means and what to do
  std::vector<std::string> buttons;  // labels, the last one the default
};

// Shows the message and waits for an answer, delivering the main loop's events meanwhile. Returns
// the index of the button chosen, or -1 when the dialog was closed otherwise or could not be shown
// (no display). Main thread only. Before an App exists (a failed build), GTK is initialised here
// if it was not yet.
int show_message(const Message& message, App* app = nullptr, std::string_view window_label = {});

}  // namespace wv
