#include "data_safety.hpp"

#include <cstdio>
#include <ctime>
#include <thread>

#include "app/messages.hpp"
#include "runtime/dialogs.hpp"
#include "runtime/main_loop.hpp"
#include "runtime/window_control.hpp"

namespace quarn {
namespace {

constexpr const char* WINDOW = "main";
constexpr const char* APP_PAGE_PATTERN = "quarn://localhost/quarn-fit/*";
constexpr unsigned ROOM_CHECK_SECONDS = 5;
constexpr const char* ROOM_NOTICE = "storage";
constexpr const char* START_NOTICE = "restored";
constexpr const char* PAGE_NOTICE = "page-ended";

void log(const std::string& text) {
  std::fprintf(stderr, "quarn-fit: %s\n", text.c_str());
  std::fflush(stderr);
}

std::string storage_event(bool writable) {
  return std::string("window.dispatchEvent(new CustomEvent(\"quarn-storage\", { detail: { writable: ") +
         (writable ? "true" : "false") + " } }));";
}

wv::Message dialog(MessageText text) {
  const auto kind = text.tone == MessageText::Tone::Info      ? wv::MessageKind::Info
                    : text.tone == MessageText::Tone::Warning ? wv::MessageKind::Warning
                                                              : wv::MessageKind::Error;
  return {kind, std::move(text.title), std::move(text.primary), std::move(text.secondary), std::move(text.buttons)};
}

}  // namespace

void tell_start_failure(const wv::BuildError& error) {
  using Kind = wv::BuildError::Kind;
  switch (error.kind) {
    case Kind::NoDisplay: return;
    case Kind::AlreadyRunning: wv::show_message(dialog(already_running())); return;
    case Kind::DataFolder: wv::show_message(dialog(data_folder_failure(error.text))); return;
    case Kind::Other: tell_start_failure(error.text); return;
  }
}

void tell_start_failure(const std::string& detail) { wv::show_message(dialog(start_failure(detail))); }

std::optional<std::string> DataSafety::before_window(wv::App& app) {
  app_.emplace(app);
  paths_ = store_paths(app.data_dir());
  const RoomCheck room = check_room(paths_);
  if (!room.ok()) {
    wv::show_message(dialog(room_refusal(paths_, room)));
    return room_log(paths_, room);
  }
  // Reading close to a megabyte of store takes some milliseconds, and writing its copy to the disk
  // may take longer; the window and the forwarding page take far longer than the first, nothing
  // opens the store before the application page, and nothing at all waits for the copy.
  std::promise<StartReport> checked;
  start_ = checked.get_future();
  std::thread([paths = paths_, checked = std::move(checked)]() mutable {
    const std::time_t now = std::time(nullptr);
    StartReport report = guard_store(paths, now);
    const bool sound = report.found.health == Inspection::Health::Sound;
    const std::string text = sound ? std::move(report.found.text) : std::string();
    checked.set_value(std::move(report));
    if (sound)
      if (const auto problem = keep_copy(paths, text, now))
        log("cannot keep a copy of the document: " + problem->log());
  }).detach();
  return std::nullopt;
}

std::string DataSafety::store_checked() {
  const StartReport report = start_.get();
  using Health = Inspection::Health;
  const Health health = report.found.health;
  if (health == Health::Damaged || health == Health::BadText || report.restored)
    log("the stored document: " + report.found.detail);
  if (report.refused) log(report.refused->log());
  if (report.restored) log("restored the copy " + report.restored->path);
  if (!report.aside.empty()) log("moved what was damaged to " + report.aside);
  if (const auto notice = start_notice(report)) {
    wv::show_notice(*app_, WINDOW, START_NOTICE, report.restored ? wv::MessageKind::Info : wv::MessageKind::Warning,
                    *notice, true);
    log(*notice);
  }
  return report.restored ? restore_script(STORE_KEY, report.restored->text) : std::string();
}

void DataSafety::configure(wv::WebviewWindowBuilder& window) {
  window.initialization_script_once([this] { return store_checked(); }, APP_PAGE_PATTERN);
  window.on_page_ended([this](wv::App& app, const std::string& label) {
    // Not inside the web view's signal: the answer may need a dialog of its own.
    wv::post_to_main([this, app, label]() mutable { page_ended(app, label); });
  });
}

void DataSafety::after_window() {
  wv::repeat_on_main(ROOM_CHECK_SECONDS, [this] {
    check_room_now();
    return true;
  });
}

bool DataSafety::check_room_now() {
  const RoomCheck room = check_room(paths_);
  if (!room.ok()) {
    wv::show_notice(*app_, WINDOW, ROOM_NOTICE, wv::MessageKind::Error, room_notice(room), false);
    if (!blocked_) log(room_log(paths_, room));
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
  const int answer = wv::show_message(dialog(page_ended_again()), &app, label);
  if (answer == 0) {
    crashes_.reloaded(PageCrashes::Clock::now());
    wv::reload_page(app, label);
  } else {
    wv::close_window(app, label);
  }
}

}  // namespace quarn
