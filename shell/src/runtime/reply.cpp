/*
 * A Reply delivers one outcome of a page's call to its sink, on the main thread and at most once.
 * Every copy of a Reply shares one State, so the first settle from any copy wins and later ones
 * return at once. The sink is posted with post_to_main and dropped after it runs.
 */
#include <atomic>

#include "runtime/invoke.hpp"
#include "runtime/main_loop.hpp"

namespace wv {

struct Reply::State {
  explicit State(Sink s) : sink(std::move(s)) {}
  Sink sink;
  std::atomic<bool> answered{false};
};

Reply::Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void Reply::settle(Outcome outcome) const {
  // exchange sets the flag and returns its old value, so of two threads settling at once only one
  // posts. A Reply whose state_ is null settles nothing.
  if (!state_ || state_->answered.exchange(true)) return;
  post_to_main([state = state_, outcome = std::move(outcome)]() mutable {
    if (state->sink) state->sink(std::move(outcome));
    // Clearing the sink releases whatever it captured as soon as it has answered.
    state->sink = nullptr;
  });
}

void Reply::resolve(nlohmann::json value) const { settle(Outcome{true, std::move(value), {}, std::nullopt}); }

void Reply::resolve_json_text(std::string json_text) const { settle(Outcome{true, nullptr, {}, std::move(json_text)}); }

void Reply::reject(std::string message) const { settle(Outcome{false, nullptr, std::move(message), std::nullopt}); }

bool Reply::answered() const { return state_ && state_->answered.load(); }

}  // namespace wv
