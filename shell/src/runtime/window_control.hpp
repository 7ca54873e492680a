#pragma once
// What the application does with a built window later on: notices above its page, scripts in its
// page, loading its page again. Main thread only; a label without a window is ignored.
#include <string>
#include <string_view>

#include "runtime/app.hpp"
#include "runtime/dialogs.hpp"

namespace wv {

// A line of text in a bar above the web view, until hidden or, when `closable`, closed by the
// user. One notice per id: showing an id again replaces its text.
void show_notice(App& app, std::string_view window_label, const std::string& id, MessageKind kind,
                 const std::string& text, bool closable);
void hide_notice(App& app, std::string_view window_label, const std::string& id);

// Runs `script` in the top frame of the window's current document; its result is ignored.
void run_page_script(App& app, std::string_view window_label, const std::string& script);

// Loads the window's current document again.
void reload_page(App& app, std::string_view window_label);

// Closes the window as its close button does.
void close_window(App& app, std::string_view window_label);

}  // namespace wv
