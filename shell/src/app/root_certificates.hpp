// The public root certificates the portal exchange trusts, compiled into the executable so that
// the system's certificate store plays no part at run time.
#pragma once

#include <string_view>

namespace quarn {

// PEM text of the compiled-in root set.
std::string_view compiled_root_certificates();

}  // namespace quarn
