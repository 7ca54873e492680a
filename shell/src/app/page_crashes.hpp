// What the window does when the page's web process ends unexpectedly: the first time it loads the
// application page again, which then shows what it had stored; when it ends again within a minute
// of that, reloading is not helping, and the user is asked.
#pragma once

#include <chrono>
#include <optional>

namespace quarn {

class PageCrashes {
 public:
  enum class Action { Reload, Ask };
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds WINDOW{60};

  Action on_crash(Clock::time_point now) {
    const bool again = last_reload_ && now - *last_reload_ < WINDOW;
    if (again) return Action::Ask;
    last_reload_ = now;
    return Action::Reload;
  }

  // The user chose to try again: that reload counts as the first one.
  void reloaded(Clock::time_point now) { last_reload_ = now; }

 private:
  std::optional<Clock::time_point> last_reload_;
};

}  // namespace quarn
