#include "app/command_dispatch.hpp"

#include <memory>
#include <optional>
#include <variant>

namespace quarn {
namespace {

constexpr std::string_view COMMAND = "fz_fetch";

std::string argument_error(std::string_view argument, std::string_view reason) {
  return "invalid args `" + std::string(argument) + "` for command `" + std::string(COMMAND) +
         "`: " + std::string(reason);
}

std::string missing_key(std::string_view key) {
  return "command " + std::string(COMMAND) + " missing required key " + std::string(key);
}

std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string type_mismatch(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

struct FetchArgs {
  std::string url;
  std::string method;
  std::optional<std::string> body;
  std::optional<PortalHeaders> headers;
};

// Reads the arguments in order; the first that fails ends the reading with its error text.
std::variant<FetchArgs, std::string> read_args(const CommandCall& call) {
  if (call.bytes_payload)
    return argument_error("url", "command " + std::string(COMMAND) +
                                     " expected a value for key url but the IPC call used a bytes payload");
  static const nlohmann::json no_members = nlohmann::json::object();
  const nlohmann::json& args = call.args.is_object() ? call.args : no_members;
  FetchArgs out;

  for (const char* key : {"url", "method"}) {
    const auto member = args.find(key);
    if (member == args.end()) return argument_error(key, missing_key(key));
    if (!member->is_string()) return argument_error(key, type_mismatch(*member, "a string"));
    (std::string_view(key) == "url" ? out.url : out.method) = member->get<std::string>();
  }

  if (const auto body = args.find("body"); body != args.end() && !body->is_null()) {
    if (!body->is_string()) return argument_error("body", type_mismatch(*body, "a string or null"));
    out.body = body->get<std::string>();
  }

  if (const auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
    if (!headers->is_object()) return argument_error("headers", type_mismatch(*headers, "a map or null"));
    PortalHeaders list;
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) return argument_error("headers", type_mismatch(value, "a string"));
      list.emplace_back(name, value.get<std::string>());
    }
    out.headers = std::move(list);
  }
  return out;
}

}  // namespace

std::string portal_response_json(const PortalResult& result) {
  // Written around the body by hand: a JSON value of it would copy the body twice more and check
  // every byte, although base64 text never needs an escape. The size is a hint (escapes in header
  // values may need a little more), so the body is copied once.
  std::size_t size = 48 + result.body.size();
  for (const auto& [name, value] : result.headers) size += name.size() + value.size() + 8;
  std::string out;
  out.reserve(size);
  out += "{\"status\":";
  out += std::to_string(result.status);
  out += ",\"headers\":{";
  bool first = true;
  for (const auto& [name, value] : result.headers) {
    if (!first) out += ',';
    first = false;
    out += nlohmann::json(name).dump();
    out += ':';
    out += nlohmann::json(value).dump();
  }
  out += "},\"body\":\"";
  out += result.body;
  out += "\"}";
  return out;
}

bool dispatch_command(CommandCall& call, TaskExecutor& executor) {
  return dispatch_command(call, executor, PortalSettings{});
}

bool dispatch_command(CommandCall& call, TaskExecutor& executor, PortalSettings settings) {
  if (call.name != COMMAND) return false;
  // The arguments are not looked at here: the main thread only hands the call on.
  executor.spawn([call = std::move(call), &executor, settings = std::move(settings)]() mutable {
    fz_fetch(std::move(call), executor, settings);
  });
  return true;
}

void fz_fetch(CommandCall call, TaskExecutor& executor, const PortalSettings& settings) {
  auto args = read_args(call);
  if (auto* error = std::get_if<std::string>(&args)) return call.reply.reject(std::move(*error));
  FetchArgs& fetch = std::get<FetchArgs>(args);

  // Raw bytes, before any parsing: scheme and host must be the portal's exactly.
  if (fetch.url.size() < settings.prefix.size() || fetch.url.compare(0, settings.prefix.size(), settings.prefix) != 0)
    return call.reply.reject("nicht erlaubt");

  // The reply is shared between the job and its cancellation path; only one of them answers.
  auto reply = std::make_shared<CommandReply>(std::move(call.reply));
  executor.spawn_blocking(
      [reply, fetch = std::move(fetch), options = settings.options]() mutable {
        PortalOutcome outcome = portal_request(std::move(fetch.method), std::move(fetch.url), std::move(fetch.body),
                                               std::move(fetch.headers), options);
        if (auto* result = std::get_if<PortalResult>(&outcome)) {
          std::string answer = portal_response_json(*result);
          outcome = std::string();  // the base64 text is not kept beside its copy in the answer
          reply->resolve(std::move(answer));
        } else {
          reply->reject(std::move(std::get<std::string>(outcome)));
        }
      },
      [reply](std::string reason) { reply->reject(std::move(reason)); });
}

}  // namespace quarn
