#pragma once
// Internal: the page is shown at its own scale, 100 %, whatever the user presses or turns.
#include <webkit2/webkit2.h>

namespace wv {

// Ctrl with the wheel or with the zoom keys does nothing in `view`, and any other change of its zoom
// level is set back at once.
void keep_page_scale(WebKitWebView* view);

}  // namespace wv
