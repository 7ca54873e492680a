#include "app/config.hpp"

#ifndef QUARN_APP_ID
#error "QUARN_APP_ID must be set by the build"
#endif

namespace quarn {

AppConfig app_config() {
  AppConfig config;
  config.product_name = "Quarn Fit";
  config.version = "1.0.0";
  config.identifier = QUARN_APP_ID;  // the installed desktop entry and icons carry the same name
  config.build.frontend_dist = "../dist";
  config.bundle.icons = {"icons/icon.ico", "icons/icon.png"};
  return config;
}

bool uses_fixed_webview_runtime(const AppConfig& config) {
  return config.bundle.windows.webview_install_mode == WebviewInstallMode::FixedRuntime;
}

}  // namespace quarn
