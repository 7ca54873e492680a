/*
 * Helpers for page scripts: adding a top-frame, document-start script to a content manager,
 * optionally limited to URL patterns; wrapping a plugin's function expression in a call with the
 * bridge's global name; and reading the target address of a navigation decision.
 */
#include "runtime/page_scripts.hpp"

namespace wv {

WebKitUserScript* add_top_frame_script(WebKitUserContentManager* manager, const std::string& source,
                                       const std::vector<std::string>& only_on) {
  std::vector<const char*> allow;
  for (const auto& pattern : only_on) allow.push_back(pattern.c_str());
  // WebKit takes a null-terminated array; an empty `only_on` passes null instead, so the script
  // applies to every document.
  allow.push_back(nullptr);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                    only_on.empty() ? nullptr : allow.data(), nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The reference from webkit_user_script_new is still held and passes to the caller.
  return script;
}

// Example: "function(g){}" and "__b" give "(function(g){}\n)(\"__b\");\n".
std::string plugin_script_call(const std::string& function_expression, const std::string& bridge_global) {
  // On a line of its own: the expression may end in a line comment.
  return "(" + function_expression + "\n)(\"" + bridge_global + "\");\n";
}

const char* navigation_uri(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // Only these two decision types carry a navigation action; any other type yields null.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return nullptr;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

}  // namespace wv
