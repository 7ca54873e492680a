#pragma once
// Internal: what the runtime keeps of a built application. Lives until the process ends.
#include <webkit2/webkit2.h>

#include <map>
#include <string>
#include <thread>

#include "runtime/app.hpp"

namespace wv {

struct AppState {
  Context context;
  std::map<std::string, Plugin, std::less<>> plugins;
  InvokeHandler handler;
  SetupHook setup;
  std::string key;                        // authenticates the page's command calls; never leaves the bridge script
  GtkApplication* application = nullptr;  // owned; holds the identifier on the session bus
  bool remote = false;                    // another process holds the identifier: this one only hands over
  std::string data_dir;
  WebKitWebContext* web_context = nullptr;                 // owned; kept for the life of the process
  std::map<std::string, GtkWidget*, std::less<>> windows;  // by label, while open
  std::thread::id main_thread;
};

}  // namespace wv
