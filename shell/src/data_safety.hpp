#pragma once
// What keeps the user's data safe while the window runs, wired between the application's storage
// guard and the runtime: the store checked before the web view opens it (and the application page
// never opened when it could not be made safe), the copy of the document renewed while the window
// runs and once more when it closes, a notice while writes cannot succeed or a copy cannot be kept,
// a question before closing while changes cannot be stored, a backup the user saves that cannot be
// written told in a dialog, the page loaded again when its process dies, and every failure of the
// start told in a dialog as well as on standard error.
#include <atomic>
#include <ctime>
#include <mutex>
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

// How often, in seconds, the copy of the document is renewed while the window runs (when the store
// changed since the last copy). The environment variable named here sets a shorter one (whole
// seconds), for the desktop tests that must not wait two minutes.
inline constexpr unsigned COPY_INTERVAL_SECONDS = 120;
inline constexpr const char* COPY_INTERVAL_VARIABLE = "QUARN_COPY_INTERVAL_SECONDS";

// Shows a failed start in a German dialog when there is a display. `detail` is the log text.
void tell_start_failure(const wv::BuildError& error);
void tell_start_failure(const std::string& detail);

class DataSafety {
 public:
  // In the setup step, before the window is built, once: refuses the start (after telling the user)
  // when the data folder has no room or cannot be written, or when the store could not be made
  // safe; else hands the window what it needs: the copy to put back, what to do when the page's
  // process dies, when the window is asked to close and when a backup cannot be saved. Checks the room and renews the
  // copy from then on. The error text for the setup step, or nothing.
  std::optional<std::string> attach(wv::App& app, wv::WebviewWindowBuilder& window);
  // The page's storage_check; false for other commands.
  bool handle_command(wv::Invoke& call);

 private:
  bool check_room_now();
  // Tells what the check of the store found and did.
  void tell_start(const StartReport& report);
  void page_ended(wv::App& app, const std::string& label);
  bool may_close(wv::App& app, const std::string& label);
  // Off the main thread: renews the copy when the store changed since the last one; tells a copy
  // that cannot be kept, and that it can be kept again.
  void renew_copy(bool closing);
  void copy_kept(const std::optional<StepFailure>& failure);
  // Under copying_: keeps `text`, the store's document as of `stamp`, as the copy. A text that is
  // valid JSON but no document is not kept and said on standard error only, since the page itself
  // mends such a store and stores a whole document with its next change.
  std::optional<StepFailure> copy_document(const std::string& text, const StoreStamp& stamp, std::time_t now);
  // After the main loop: the copy once more, with what the page stored last.
  void copy_at_close();

  std::optional<wv::App> app_;
  StorePaths paths_;
  RoomCheck room_;  // the last check of the room (main thread)
  bool blocked_ = false;
  PageCrashes crashes_;
  std::mutex copying_;  // one reader of the store and writer of copies at a time
  std::atomic<bool> renewing_{false};
  std::optional<StoreStamp> copied_;  // the store as it was when last copied, or found to hold no
                                      // document to copy (under copying_)
  bool copy_failed_ = false;          // a copy could not be kept (under copying_)
};

}  // namespace quarn
