// The access table: which commands the documents of window "main" may invoke. A placeholder until
// the command bridge fills it.
#pragma once

namespace quarn {

struct AccessTable {};

inline AccessTable build_access_table() { return {}; }

}  // namespace quarn
