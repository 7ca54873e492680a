#pragma once
// What the runtime demands of an application's context before it builds anything from it: the names
// it splices into addresses, address patterns and page scripts must stay what they are there.
#include <optional>
#include <string>

#include "runtime/app.hpp"

namespace wv {

// Nothing for a context the runtime can build from, else why not.
std::optional<std::string> context_error(const Context& context);

}  // namespace wv
