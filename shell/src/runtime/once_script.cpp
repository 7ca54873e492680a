#include "runtime/once_script.hpp"

#include "runtime/page_scripts.hpp"
#include "runtime/url_pattern.hpp"

namespace wv {
namespace {

struct OnceScript {
  WebKitUserContentManager* manager;  // held
  std::function<std::string()> source;
  std::string pattern;
  WebKitUserScript* script = nullptr;  // held while added
  bool asked = false;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* once = static_cast<OnceScript*>(data);
  if (once->asked || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  const char* uri = navigation_uri(decision, type);
  if (!uri || !matches_url_pattern(once->pattern, uri)) return FALSE;
  once->asked = true;
  // Added before the decision is answered: the web process hears of the script before it goes on
  // with the navigation, on the same connection.
  const std::string source = once->source();
  if (!source.empty()) once->script = add_top_frame_script(once->manager, source, {once->pattern});
  return FALSE;  // the decision itself is the navigation handler's
}

// By the time its document has finished loading the script has run at that document's start.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* once = static_cast<OnceScript*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !once->script) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !matches_url_pattern(once->pattern, uri)) return;
  webkit_user_content_manager_remove_script(once->manager, once->script);
  webkit_user_script_unref(once->script);
  once->script = nullptr;
}

void drop(gpointer data, GClosure*) {
  auto* once = static_cast<OnceScript*>(data);
  if (once->script) webkit_user_script_unref(once->script);
  g_object_unref(once->manager);
  delete once;
}

}  // namespace

void add_once_script(WebKitWebView* view, WebKitUserContentManager* manager, std::function<std::string()> source,
                     std::string url_pattern) {
  auto* once =
      new OnceScript{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)), std::move(source), std::move(url_pattern)};
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), once);
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), once, drop, GConnectFlags{});
}

}  // namespace wv
