#pragma once
// Internal: a script for one document only, whose text is known only when the document is about to
// load.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace wv {

// For the first top-level document of `view` whose address matches `url_pattern` (WebKit's pattern):
// `source` is asked for on the main thread when the navigation to it is decided, before any
// decide-policy handler connected later has answered, and its text runs at that document's start,
// after the scripts added to `manager` before. Once that document has finished loading the script
// is taken out again, so that a reload or a later document does not run it. An empty text adds
// nothing. `manager` must be the view's.
void add_once_script(WebKitWebView* view, WebKitUserContentManager* manager, std::function<std::string()> source,
                     std::string url_pattern);

}  // namespace wv
