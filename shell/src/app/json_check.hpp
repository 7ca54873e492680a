// Whether a text is one JSON value (RFC 8259, UTF-8), without building it: the start-up check of
// the stored document reads close to a megabyte, where a full parser costs ten times as much.
#pragma once

#include <string_view>

namespace quarn {

bool is_json(std::string_view text);

}  // namespace quarn
