// Whether a text is one JSON value (RFC 8259, UTF-8), without building it: the start-up check of
// the stored document reads close to a megabyte, where a full parser costs ten times as much.
#pragma once

#include <string_view>

namespace quarn {

bool is_json(std::string_view text);

// Whether the page would take the text as its document, by the rule it applies to a backup file:
// a JSON object whose "diary" is an object, whose "profile" and "train" are objects and whose
// "weights" and "custom" are arrays where they are there and not null. Of a member named twice the
// last counts, as JSON.parse has it. Valid JSON that breaks the rule (a `null` written over the
// document, say) would start the page with the setup wizard, as if there were no data at all.
bool is_document(std::string_view text);

}  // namespace quarn
