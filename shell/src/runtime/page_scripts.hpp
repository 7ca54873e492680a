#pragma once
// Internal: scripts that a window's web view runs at the start of its top-level documents.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace wv {

// Adds `source` to run at document start in the top frame. `only_on` limits it to documents whose
// address matches one of WebKit's address patterns (see url_pattern.hpp); empty means every
// top-level document. Returns the script, owned by the caller.
WebKitUserScript* add_top_frame_script(WebKitUserContentManager* manager, const std::string& source,
                                       const std::vector<std::string>& only_on = {});

// A plugin's page script (a function expression) as it runs: called with the name of the bridge's
// global, which must be a script identifier.
std::string plugin_script_call(const std::string& function_expression, const std::string& bridge_global);

// The address a navigation decision is about; null when it has none or is not about a navigation.
const char* navigation_uri(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

}  // namespace wv
