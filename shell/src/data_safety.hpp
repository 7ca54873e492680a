#pragma once
// What keeps the user's data safe while the window runs, wired between the application's storage
// guard and the runtime: the store checked and its copy kept before the web view opens it, a notice
// while writes cannot succeed, the page loaded again when its process dies, and every failure of
// the start told in a dialog as well as on standard error.
#include <future>
#include <optional>
#include <string>

#include "app/page_crashes.hpp"
#include "app/storage_guard.hpp"
#include "runtime/app.hpp"
#include "runtime/invoke.hpp"
#include "runtime/window.hpp"

namespace quarn {

// The page asks with this command whether its writes can reach the disk ({"writable": bool}),
// and hears of changes through a "quarn-storage" event with the same detail.
inline constexpr std::string_view STORAGE_CHECK_COMMAND = "storage_check";

// Shows a failed start in a German dialog when there is a display. `detail` is the log text.
void tell_start_failure(const wv::BuildError& error);
void tell_start_failure(const std::string& detail);

class DataSafety {
 public:
  // In the setup step, before the window is built: refuses the start (after telling the user) when
  // the data folder has no room or cannot be written, else starts checking the store and keeping
  // its copy, beside the window's own start. The error text for the setup step, or nothing.
  std::optional<std::string> before_window(wv::App& app);
  // The copy to put back, taken once the store has been checked, which is before the application
  // page's document exists and so before the web view opens the store; and what to do when the
  // page's process dies.
  void configure(wv::WebviewWindowBuilder& window);
  // Checks the room from now on.
  void after_window();
  // The page's storage_check; false for other commands.
  bool handle_command(wv::Invoke& call);

 private:
  bool check_room_now();
  // Waits for the check of the store, tells what it found; the script that puts a copy back.
  std::string store_checked();
  void page_ended(wv::App& app, const std::string& label);

  std::optional<wv::App> app_;
  StorePaths paths_;
  std::future<StartReport> start_;  // what the check of the store found and did
  bool blocked_ = false;
  PageCrashes crashes_;
};

}  // namespace quarn
