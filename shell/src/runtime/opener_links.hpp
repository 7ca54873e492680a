#pragma once
// The opener's page script: primary-button clicks on links that would open a new window (target
// "_blank", or Ctrl or Shift held) to http, https, mailto or tel addresses go to
// "plugin:opener|open_url" instead, unless the page has already handled the click. A function
// expression of the bridge's global name, as plugin scripts are (see Plugin::page_script).
#include <string_view>

namespace wv {

std::string_view opener_links_script();

}  // namespace wv
