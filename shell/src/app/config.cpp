#include "app/config.hpp"

namespace quarn {

AppConfig app_config() {
  AppConfig config;
  config.product_name = "Quarn Fit";
  config.version = "1.0.0";
  config.identifier = "de.hollbrand.quarnfit";
  config.build.frontend_dist = "../dist";
  config.bundle.icons = {"icons/icon.ico", "icons/icon.png"};
  return config;
}

bool uses_fixed_webview_runtime(const AppConfig& config) {
  return config.bundle.windows.webview_install_mode == WebviewInstallMode::FixedRuntime;
}

}  // namespace quarn
