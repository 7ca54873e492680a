#pragma once
// The script that fits the application page to the desktop window: external links and window.open
// to the default browser, same-origin portal requests through `fz_fetch`, and the removal of the
// page's browser frame. Runs at document start in the top frame, after the runtime's bridge.
#include <string_view>

namespace quarn {

// The script text, with the portal origin of this build in place.
std::string_view init_script();

}  // namespace quarn
