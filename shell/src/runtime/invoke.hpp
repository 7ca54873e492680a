#pragma once
// One command call of a page, as the bridge hands it to the router, the plugins and the
// application's command handler.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wv {

// Where the calling document came from: the application's own origin (Context::origin) or
// anything else, with the document's address.
struct Origin {
  bool local = false;
  std::string url;
};

// The answer channel of one call. Copies share one state; only the first answer counts. May be
// answered from any thread: the answer is carried to the main thread and settles the page's
// promise there (resolve → the JSON value, reject → one plain text).
class Reply {
 public:
  struct Outcome {
    bool ok = false;
    nlohmann::json value;                  // when ok
    std::string error;                     // when not ok
    std::optional<std::string> json_text;  // when ok and answered with a finished JSON text
  };
  using Sink = std::function<void(Outcome)>;  // called once, on the main thread

  Reply() = default;
  explicit Reply(Sink sink);

  void resolve(nlohmann::json value) const;
  // Resolves with a JSON text that is already written (large answers, fixed member order); the
  // text must be valid JSON and reaches the page as it is.
  void resolve_json_text(std::string json_text) const;
  void reject(std::string message) const;
  bool answered() const;
  explicit operator bool() const { return static_cast<bool>(state_); }

 private:
  struct State;
  void settle(Outcome outcome) const;
  std::shared_ptr<State> state_;
};

struct Invoke {
  std::string command;  // full name as called, e.g. "plugin:opener|open_url" or "fz_fetch"
  nlohmann::json args;  // the argument object (an empty object when the page passed none)
  Origin origin;
  std::string window_label;
  Reply reply;
};

// The application's handler of its own (bare-named) commands. Called on the main thread; returns
// true when it took the call (and will answer it), false when it does not know the command.
using InvokeHandler = std::function<bool(Invoke& call)>;

// Decides before anything runs whether a call may proceed: nothing = admitted, a text = refused
// with that text. Called on the main thread.
using AccessCheck = std::function<std::optional<std::string>(const Invoke& call)>;

}  // namespace wv
