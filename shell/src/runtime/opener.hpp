#pragma once
// Opening addresses with the system's default handler (the default browser for web addresses).
#include <functional>
#include <optional>
#include <string>

#include "runtime/plugin.hpp"

namespace wv {

// Hands `url` to the desktop's default handler. Nothing on success, else the error text.
std::optional<std::string> open_url(const std::string& url);

// Decides whether the page may open an address through the plugin: nothing = allowed, a text =
// the refusal. Called on the main thread.
using UrlScope = std::function<std::optional<std::string>(const std::string& url)>;

// The plugin "opener": page commands "open_url" with argument {url} and "reveal_item_in_dir" with
// argument {path} (see show_in_file_manager.hpp), answered off the main thread (null on success,
// the error text otherwise), and a page script that sends clicks on links with a
// new-window target, or with Ctrl or Shift held, to the default handler. Without a scope every
// address is allowed.
Plugin opener_plugin(UrlScope scope = {});

}  // namespace wv
