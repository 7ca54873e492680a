#include "data_safety.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "app/messages.hpp"
#include "app/navigation_policy.hpp"
#include "runtime/dialogs.hpp"
#include "runtime/main_loop.hpp"
#include "runtime/window_control.hpp"

namespace quarn {
namespace {

constexpr const char* WINDOW = "main";
constexpr unsigned ROOM_CHECK_SECONDS = 5;
constexpr const char* ROOM_NOTICE = "storage";
constexpr const char* START_NOTICE = "restored";
constexpr const char* PAGE_NOTICE = "page-ended";
constexpr const char* COPY_NOTICE = "copy";
constexpr int CLOSE_WAIT_STEPS = 200;
constexpr std::chrono::milliseconds CLOSE_WAIT_STEP{10};

void log(const std::string& text) {
  std::fprintf(stderr, "quarn-fit: %s\n", text.c_str());
  std::fflush(stderr);
}

// Every document of the application page, whatever its query: the restored copy goes into the first.
std::string app_page_pattern() { return std::string(APP_SCHEME) + "://" + std::string(APP_HOST) + "/quarn-fit/*"; }

unsigned copy_interval() {
  const char* text = std::getenv(COPY_INTERVAL_VARIABLE);
  if (!text || !*text) return COPY_INTERVAL_SECONDS;
  char* end = nullptr;
  const unsigned long seconds = std::strtoul(text, &end, 10);
  return *end == '\0' && seconds > 0 && seconds <= COPY_INTERVAL_SECONDS ? static_cast<unsigned>(seconds)
                                                                         : COPY_INTERVAL_SECONDS;
}

wv::Message as_message(MessageText text) {
  using Tone = MessageText::Tone;
  const wv::MessageKind kind = text.tone == Tone::Info      ? wv::MessageKind::Info
                               : text.tone == Tone::Warning ? wv::MessageKind::Warning
                                                            : wv::MessageKind::Error;
  return {kind, std::move(text.title), std::move(text.primary), std::move(text.secondary), std::move(text.buttons)};
}

std::string storage_event(bool writable) {
  return std::string("window.dispatchEvent(new CustomEvent(\"quarn-storage\", { detail: { writable: ") +
         (writable ? "true" : "false") + " } }));";
}

}  // namespace

void tell_start_failure(const wv::BuildError& error) {
  using Kind = wv::BuildError::Kind;
  switch (error.kind) {
    case Kind::NoDisplay: return;
    case Kind::AlreadyRunning: wv::show_message(as_message(already_running())); return;
    case Kind::DataFolder: wv::show_message(as_message(data_folder_failure(error.text))); return;
    case Kind::Other: tell_start_failure(error.text); return;
  }
}

void tell_start_failure(const std::string& detail) { wv::show_message(as_message(start_failure(detail))); }

std::optional<std::string> DataSafety::attach(wv::App& app, wv::WebviewWindowBuilder& window) {
  app_.emplace(app);
  paths_ = store_paths(app.data_dir());
  room_ = check_room(paths_);
  if (!room_.ok()) {
    wv::show_message(as_message(room_refusal(paths_, room_)));
    return room_log(paths_, room_);
  }
  // The web view opens the store as soon as it shows a document of the application's origin (the
  // forwarding start page too), and deletes a store it cannot read: so the store is made safe before
  // the window exists, and a store that cannot be made safe keeps the window from being built.
  const std::time_t now = std::time(nullptr);
  const StoreStamp stamp = store_stamp(paths_);
  StartReport report = guard_store(paths_, now);
  if (report.refused) {
    log("the store could not be made safe, so the page is not opened: " + report.found.detail);
    wv::show_message(as_message(guard_refusal(paths_, *report.refused, report.aside)));
    return report.refused->log();
  }
  tell_start(report);
  if (report.restored)
    window.initialization_script_once([script = restore_script(STORE_KEY, report.restored->text)] { return script; },
                                      app_page_pattern());
  if (report.found.health == Inspection::Health::Sound) {
    // Writing the copy to the disk may take longer than reading the store; nothing waits for it.
    wv::spawn_blocking([this, stamp, text = std::move(report.found.text), now] {
      const std::lock_guard lock(copying_);
      copy_kept(copy_document(text, stamp, now));
    });
  }

  window.on_page_ended([this](wv::App& app, const std::string& label) {
    // Not inside the web view's signal: the answer may need a dialog of its own.
    wv::post_to_main([this, app, label]() mutable { page_ended(app, label); });
  });
  window.on_close_request([this](wv::App& app, const std::string& label) { return may_close(app, label); });
  window.on_download_failed([](wv::App& app, const std::string& label, const wv::DownloadFailure& failure) {
    log("the backup could not be saved at " + failure.path + ": " +
        (failure.error ? std::strerror(failure.error) : "the web view delivered no data"));
    wv::show_message(as_message(backup_not_saved(failure.path, failure.error, failure.kept_existing)), &app, label);
  });

  wv::repeat_on_main(ROOM_CHECK_SECONDS, [this] {
    check_room_now();
    return true;
  });
  // Only a worker reads the store and writes the copy; the main thread just starts it. While
  // nothing can be written the room notice says so already, and the store does not change.
  wv::repeat_on_main(copy_interval(), [this] {
    if (!blocked_ && !renewing_.exchange(true)) {
      wv::spawn_blocking([this] {
        renew_copy(false);
        renewing_ = false;
      });
    }
    return true;
  });
  wv::at_main_loop_end([this] { copy_at_close(); });
  return std::nullopt;
}

void DataSafety::tell_start(const StartReport& report) {
  using Health = Inspection::Health;
  const Health health = report.found.health;
  if (health == Health::Damaged || health == Health::BadText || report.restored)
    log("the stored document: " + report.found.detail);
  if (report.restored) log("restored the copy " + report.restored->path);
  for (const auto& copy : report.damaged_copies) log("moved a damaged copy to " + copy);
  if (!report.aside.empty()) log("moved what was damaged to " + report.aside);
  if (const auto notice = start_notice(report)) {
    log(*notice);
    // Once the window is there.
    wv::post_to_main([this, notice = *notice, restored = report.restored.has_value()] {
      wv::show_notice(*app_, WINDOW, START_NOTICE, restored ? wv::MessageKind::Info : wv::MessageKind::Warning, notice,
                      true);
    });
  }
}

void DataSafety::renew_copy(bool closing) {
  using Health = Inspection::Health;
  const std::lock_guard lock(copying_);
  const StoreStamp stamp = store_stamp(paths_);
  if (copied_ == stamp) return;
  Inspection found = inspect_store(paths_);
  if (found.health != Health::Sound) {
    // Read while the web view writes, a snapshot may catch half a write: the next time decides.
    if (found.health != Health::Missing && found.health != Health::NoDocument)
      log("the store did not read as sound, so its copy waits: " + found.detail);
    return;
  }
  const auto failure = copy_document(found.text, stamp, std::time(nullptr));
  if (closing) {
    if (failure) log("cannot keep a copy of the document at close: " + failure->log());
  } else {
    copy_kept(failure);
  }
}

std::optional<StepFailure> DataSafety::copy_document(const std::string& text, const StoreStamp& stamp,
                                                     std::time_t now) {
  bool passed_over = false;
  auto failure = keep_copy(paths_, text, now, &passed_over);
  // Kept as a copy it would replace the good document.json that a damaged store is restored from.
  // Not said again until the store changes: the page stores a whole document with its next change.
  if (passed_over)
    log("the stored text is valid JSON but not a document the page would take, so no copy is kept of it");
  if (!failure) copied_ = stamp;
  return failure;
}

void DataSafety::copy_kept(const std::optional<StepFailure>& failure) {
  if (failure) {
    log("cannot keep a copy of the document: " + failure->log());
    copy_failed_ = true;
    wv::post_to_main([this, text = copy_failure_notice(paths_, *failure)] {
      wv::show_notice(*app_, WINDOW, COPY_NOTICE, wv::MessageKind::Warning, text, false);
    });
  } else if (copy_failed_) {
    copy_failed_ = false;
    log("the copy of the document is kept again");
    wv::post_to_main([this] { wv::hide_notice(*app_, WINDOW, COPY_NOTICE); });
  }
}

void DataSafety::copy_at_close() {
  // The web view's network process writes what the page stored last and closes the store once the
  // page's process has ended, which closing the window does; the store's log goes with it. Waited
  // for, briefly, so that the copy holds the last change.
  for (int waited = 0; waited < CLOSE_WAIT_STEPS && exists(paths_.store + "-wal"); ++waited)
    std::this_thread::sleep_for(CLOSE_WAIT_STEP);
  renew_copy(true);
}

bool DataSafety::may_close(wv::App& app, const std::string& label) {
  if (check_room_now()) return true;
  const MessageText question = close_question(room_);
  const int answer = wv::show_message(as_message(question), &app, label);
  // The last button, the default, keeps the window open, as does a dialog closed otherwise.
  const bool close = answer >= 0 && static_cast<std::size_t>(answer) + 1 < question.buttons.size();
  log(close ? "closing while changes cannot be stored" : "kept open while changes cannot be stored");
  return close;
}

bool DataSafety::check_room_now() {
  room_ = check_room(paths_);
  if (!room_.ok()) {
    wv::show_notice(*app_, WINDOW, ROOM_NOTICE, wv::MessageKind::Error, room_notice(room_), false);
    if (!blocked_) log(room_log(paths_, room_));
    blocked_ = true;
    // Told at every check, not only at the change: a page loaded since then starts out thinking
    // that it can write.
    wv::run_page_script(*app_, WINDOW, storage_event(false));
  } else if (blocked_) {
    blocked_ = false;
    wv::hide_notice(*app_, WINDOW, ROOM_NOTICE);
    log("the data folder can be written again");
    wv::run_page_script(*app_, WINDOW, storage_event(true));
  }
  return !blocked_;
}

bool DataSafety::handle_command(wv::Invoke& call) {
  if (call.command != STORAGE_CHECK_COMMAND || !app_) return false;
  call.reply.resolve({{"writable", check_room_now()}});
  return true;
}

void DataSafety::page_ended(wv::App& app, const std::string& label) {
  const auto now = PageCrashes::Clock::now();
  if (crashes_.on_crash(now) == PageCrashes::Action::Reload) {
    log("the page's web process ended unexpectedly; loading the page again");
    wv::reload_page(app, label);
    wv::show_notice(app, label, PAGE_NOTICE, wv::MessageKind::Warning, page_reloaded_notice(), true);
    return;
  }
  log("the page's web process ended again within a minute");
  const MessageText question = page_ended_again();
  const int answer = wv::show_message(as_message(question), &app, label);
  if (answer == 0) {
    crashes_.reloaded(PageCrashes::Clock::now());
    wv::reload_page(app, label);
  } else {
    wv::close_window(app, label);
  }
}

}  // namespace quarn
