// Every German text of the shell, in one place: the dialogs and the notices above the page. The
// texts say what happened, what is safe and what to do, in the informal "du" of the page.
// No runtime headers here: the caller turns a MessageText into the runtime's dialog.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/storage_guard.hpp"

namespace quarn {

struct MessageText {
  enum class Tone { Error, Warning, Info };
  std::string title;                 // of the dialog window
  std::string primary;               // the message, in bold
  std::string secondary;             // what it means and what to do
  std::vector<std::string> buttons;  // labels, the last one the default
  Tone tone = Tone::Error;
};

// A cause from the system said in German, as a sentence: "Dafür fehlen dir die Rechte."
std::string german_cause(int error);
std::string german_date_time(std::time_t when);  // "12.12.2026, 09:14 Uhr"

// The notice after a start that found something (restored, moved aside, damaged copies); nothing
// after a start that found nothing or was refused.
std::optional<std::string> start_notice(const StartReport& report);
// The dialog when the store could not be made safe and the page is not opened; `aside` as the
// report has it (a file that could not be moved back is there).
MessageText guard_refusal(const StorePaths& paths, const StepFailure& failure, const std::string& aside = {});
// The lasting notice while no copy can be kept.
std::string copy_failure_notice(const StorePaths& paths, const StepFailure& failure);

// A backup the user chose to save at `path` that could not be written there: `error` is the errno of
// the step that failed, 0 when the data never arrived; `kept_existing` when a file of that name was
// there before and is still as it was.
MessageText backup_not_saved(const std::string& path, int error, bool kept_existing);

// The dialog when the data folder has no room or cannot be written at start.
MessageText room_refusal(const StorePaths& paths, const RoomCheck& check);
// The lasting notice while writes cannot succeed.
std::string room_notice(const RoomCheck& check);
// Closing the window while nothing can be stored; the last button (the default) keeps it open.
MessageText close_question(const RoomCheck& check);

// A start that failed before the window: another instance runs, the data folder cannot be used,
// anything else (`detail` is the log text).
MessageText already_running();
MessageText data_folder_failure(const std::string& detail);
MessageText start_failure(const std::string& detail);

// The page's web process ended: loaded again (notice), or ended again within a minute (dialog:
// "Neu laden" or "Schließen", the last the default).
std::string page_reloaded_notice();
MessageText page_ended_again();

}  // namespace quarn
