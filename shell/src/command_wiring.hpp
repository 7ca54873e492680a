#pragma once
// Command bridge wiring between the web-view runtime and the application: the application's access
// table and command handler in the runtime's terms. Used by the executable and its desktop probe.
#include <memory>
#include <optional>
#include <string>

#include "app/access_table.hpp"
#include "app/command_dispatch.hpp"
#include "app/task_runtime.hpp"
#include "runtime/invoke.hpp"
#include "runtime/opener.hpp"

namespace quarn {

// Every call passes the application's access table before it runs, the opener's URL scope comes
// from the same table, and the application's commands go to `dispatch_command`, whose tasks and
// blocking exchanges run on `commands`. The table is filled in once the context has been built,
// before the build step.
using Acl = std::shared_ptr<ResolvedTable>;

inline wv::AccessCheck access_check(Acl acl) {
  return [acl](const wv::Invoke& call) -> std::optional<std::string> {
    const quarn::Origin origin = call.origin.local ? quarn::Origin::local() : quarn::Origin::remote(call.origin.url);
    quarn::InvokeDecision decision =
        quarn::decide_invoke(*acl, quarn::InvokeContext{call.command, call.window_label, call.window_label, origin});
    if (decision.route == quarn::InvokeRoute::Refused) return std::move(decision.refusal);
    return std::nullopt;
  };
}

inline wv::UrlScope url_scope(Acl acl) {
  // No grant of this table names a command scope, so the plugin scope alone decides.
  return [acl](const std::string& url) { return quarn::check_open_url(*acl, {}, url); };
}

inline wv::InvokeHandler command_handler(quarn::TaskExecutor& commands) {
  return [&commands](wv::Invoke& call) {
    const wv::Reply reply = call.reply;
    quarn::CommandCall command{
        call.command, std::move(call.args), false,
        quarn::CommandReply{[reply](std::string json) { reply.resolve_json_text(std::move(json)); },
                            [reply](std::string text) { reply.reject(std::move(text)); }}};
    return quarn::dispatch_command(command, commands);
  };
}

}  // namespace quarn
