#pragma once
// A web view that comes into sight with the document the user is meant to see, not before.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace wv {

// At most this long after the window is built the view is shown whatever has loaded by then, so
// that no start leaves the window empty.
inline constexpr unsigned REVEAL_FALLBACK_MS = 3000;

// Keeps `view`, the child of a box, out of sight: laid out at its size and loading, but not drawn,
// so the window shows its own background. The view is shown, and given the keyboard focus, once a
// document other than `start_uri` (a start page that only forwards) has finished loading, or failed
// to (WebKit's error page for it has loaded), or REVEAL_FALLBACK_MS have passed; from then on it
// stays shown.
//
// Until then nothing of the forwarding page and none of the blank frames before it are drawn: each
// of them costs, without accelerated compositing, a software paint in the web process and a blend
// and a draw on the main thread, which the answers to the page's requests would wait behind. The
// page is "hidden" for `document.visibilityState` until it is shown.
void reveal_after_forwarded(WebKitWebView* view, std::string start_uri);

}  // namespace wv
