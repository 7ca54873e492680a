// The application's command handler and its one command, the portal request `fz_fetch`.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/portal_request.hpp"
#include "app/task_runtime.hpp"

#ifndef QUARN_PORTAL_ORIGIN
#error "QUARN_PORTAL_ORIGIN must be set by the build"
#endif

namespace quarn {

// The portal's https origin followed by "/"; the page's portal origin is the same text without it.
inline constexpr std::string_view PORTAL_PREFIX = QUARN_PORTAL_ORIGIN "/";

// The means to answer one call: exactly one of the two, once, from any thread.
struct CommandReply {
  std::function<void(std::string json)> resolve;  // a JSON text
  std::function<void(std::string text)> reject;   // one plain text
};

struct CommandCall {
  std::string name;
  nlohmann::json args;         // the argument object
  bool bytes_payload = false;  // the page sent raw bytes instead of an argument object
  CommandReply reply;
};

// Where portal requests may go and which roots their servers must chain to.
struct PortalSettings {
  std::string prefix{PORTAL_PREFIX};
  PortalOptions options;
};

// Runs on the main thread and never blocks: compares the name and moves the call into a task.
// Returns false, leaving `call` untouched, when the command is not the application's; the caller
// then rejects it with "Command <name> not found".
bool dispatch_command(CommandCall& call, TaskExecutor& executor);
bool dispatch_command(CommandCall& call, TaskExecutor& executor, PortalSettings settings);

// The portal command's task: reads the arguments, checks the URL against the prefix, hands the
// exchange to a blocking job and answers.
void fz_fetch(CommandCall call, TaskExecutor& executor, const PortalSettings& settings = {});

// The answer text of a successful exchange: {"status":..,"headers":{..},"body":".."} without white space.
std::string portal_response_json(const PortalResult& result);

}  // namespace quarn
