#pragma once
// Internal: serves the application origin from the context's asset handler.
#include <memory>

namespace wv {

struct AppState;
void register_asset_scheme(const std::shared_ptr<AppState>& state);

}  // namespace wv
