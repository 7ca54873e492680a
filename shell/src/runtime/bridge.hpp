#pragma once
// Internal: the command bridge of one web view. A document-start script in the top frame of documents
// of the application origin defines the global of the context's PageBridge, whose invoke(command,
// args) returns a Promise; calls travel as JSON text over the bridge's script message handler with
// reply and carry the run's random key, which the native side checks on every call together with the
// calling document's origin.
#include <webkit2/webkit2.h>

#include <string>

#include "runtime/app.hpp"

namespace wv {

struct AppState;

// The page side of the bridge, with the key built into a closure. The bridge's names must be script
// identifiers (see context_check.hpp).
std::string bridge_script(const std::string& key, const PageBridge& bridge);

// Registers the message handler on `manager` and routes authenticated calls of `web_view`
// (window `label`). Both objects must belong to the one window.
void attach_bridge(AppState& state, WebKitUserContentManager* manager, WebKitWebView* web_view,
                   const std::string& label);

// The origin of a calling document: local when both the document's own address and the web view's
// current address are on `origin`.
bool is_local_document(const AppOrigin& origin, const std::string& document_url, const char* view_uri);

}  // namespace wv
