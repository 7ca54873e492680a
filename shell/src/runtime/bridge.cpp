#include "runtime/bridge.hpp"

#include <nlohmann/json.hpp>

#include "runtime/app_state.hpp"
#include "runtime/main_loop.hpp"
#include "runtime/router.hpp"
#include "runtime/url.hpp"

namespace wv {
namespace {

// Everything the script needs is taken at document start, before any script of the page can replace
// JSON, Promise, String or the message handler object. The key lives only in this closure and only
// ever in primitive strings: the arguments are serialised on their own (the page's toJSON, getters and
// proxies may run then, with nothing of ours in reach), and the envelope is written around them as
// text by concatenating primitives, which calls no page code. Strict mode keeps the callers' frames
// out of reach of `caller` and `arguments`.
constexpr const char* BRIDGE_TEMPLATE = R"JS((function () {
  "use strict";
  if (window.@GLOBAL@) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.@HANDLER@;
  if (!channel) return;
  var call = Function.prototype.call;
  var post = call.bind(channel.postMessage);
  var then = call.bind(Promise.prototype.then);
  var hasOwn = call.bind(Object.prototype.hasOwnProperty);
  var stringify = JSON.stringify, parse = JSON.parse, P = Promise, S = String, loc = window.location;
  var secret = "@KEY@";
  function text(e) { return S(e && e.message !== undefined ? e.message : e); }
  function message(command, args) {
    var c = stringify(S(command));
    var a = args === undefined ? undefined : stringify(args);
    if (typeof a !== "string") a = "{}";
    var u = stringify(S(loc.href));
    return '{"k":"' + secret + '","c":' + c + ',"a":' + a + ',"u":' + u + "}";
  }
  function invoke(command, args) {
    return new P(function (resolve, reject) {
      var m;
      try { m = message(command, args); } catch (e) { reject(text(e)); return; }
      then(post(channel, m), function (answer) {
        var o;
        try { o = parse(answer); } catch (e) { reject("no answer"); return; }
        if (o && hasOwn(o, "ok")) resolve(o.ok);
        else reject(o && hasOwn(o, "err") && typeof o.err === "string" ? o.err : "no answer");
      }, function (e) { reject(text(e)); });
    });
  }
  var api = Object.freeze({ invoke: function (command, args) { return invoke(command, args); } });
  Object.defineProperty(window, "@GLOBAL@", { value: api, writable: false, configurable: false, enumerable: false });
})();
)JS";

void replace_all(std::string& text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The script-message reply and the JavaScript context it answers into. Both belong to the main
// thread, so the references are dropped there whichever thread lets go last.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    post_to_main([reply = reply, context = context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::string& json_text) const {
    JSCValue* value = jsc_value_new_string(context, json_text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// Takes as long for a wrong key as for a right one of the same length, so the answer's timing tells
// a guessing document nothing about how much of its guess was right.
bool same_key(const std::string& given, const std::string& key) {
  if (given.size() != key.size() || key.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < key.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ key[i]);
  return diff == 0;
}

struct BridgeTarget {
  AppState* state;
  WebKitWebView* web_view;  // the window's view; outlives the content manager's signals
  std::string label;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* target = static_cast<BridgeTarget*>(data);
  nlohmann::json message;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    message = nlohmann::json::parse(raw ? raw : "", nullptr, false);
    g_free(raw);
  }
  const bool well_formed = message.is_object() && message.contains("k") && message["k"].is_string() &&
                           message.contains("c") && message["c"].is_string() && message.contains("u") &&
                           message["u"].is_string();
  if (!well_formed || !same_key(message["k"].get_ref<const std::string&>(), target->state->key)) {
    webkit_script_message_reply_return_error_message(reply, "invalid invoke key");
    return TRUE;
  }

  Invoke call;
  call.command = message["c"].get<std::string>();
  call.args = message.contains("a") ? std::move(message["a"]) : nlohmann::json::object();
  const std::string document_url = message["u"].get<std::string>();
  call.origin.local =
      is_local_document(target->state->context.origin, document_url, webkit_web_view_get_uri(target->web_view));
  call.origin.url = document_url;
  call.window_label = target->label;
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  call.reply = Reply([pending](Reply::Outcome outcome) {
    if (outcome.ok && outcome.json_text) {
      pending->answer("{\"ok\":" + *outcome.json_text + "}");
      return;
    }
    nlohmann::json envelope = nlohmann::json::object();
    if (outcome.ok)
      envelope["ok"] = std::move(outcome.value);
    else
      envelope["err"] = std::move(outcome.error);
    pending->answer(envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
  const Routes routes{&target->state->context.access_check, &target->state->plugins, &target->state->handler};
  route(std::move(call), routes);
  return TRUE;
}

}  // namespace

std::string bridge_script(const std::string& key, const PageBridge& bridge) {
  std::string script = BRIDGE_TEMPLATE;
  replace_all(script, "@GLOBAL@", bridge.global);
  replace_all(script, "@HANDLER@", bridge.handler);
  replace_all(script, "@KEY@", key);
  return script;
}

bool is_local_document(const AppOrigin& origin, const std::string& document_url, const char* view_uri) {
  auto on_app_origin = [&origin](std::string_view text) {
    const auto url = parse_url(text);
    return url && url->scheme == origin.scheme && url->host == origin.host;
  };
  return on_app_origin(document_url) && view_uri && on_app_origin(view_uri);
}

void attach_bridge(AppState& state, WebKitUserContentManager* manager, WebKitWebView* web_view,
                   const std::string& label) {
  const std::string& handler = state.context.bridge.handler;
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
  auto* target = new BridgeTarget{&state, web_view, label};
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_message), target,
      [](gpointer p, GClosure*) { delete static_cast<BridgeTarget*>(p); }, GConnectFlags{});
}

}  // namespace wv
