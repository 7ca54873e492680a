#pragma once
// The names under which the application's page reaches the native side: the global whose invoke
// function the page calls (init_script.js and web/ui/shell-storage.js name it too), and the web
// view's message handler those calls travel over.
#include <string_view>

namespace quarn {

inline constexpr std::string_view BRIDGE_GLOBAL = "__QUARN__";
inline constexpr std::string_view BRIDGE_HANDLER = "quarnInvoke";

}  // namespace quarn
