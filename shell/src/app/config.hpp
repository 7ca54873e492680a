// The application's compiled-in configuration and package facts. Nothing here is read from a file
// or the environment.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/semver.hpp"

namespace quarn {

enum class WebviewInstallMode {
  DownloadBootstrapper,
  EmbedBootstrapper,
  OfflineInstaller,
  FixedRuntime,
  Skip,
};

struct WindowsBundleConfig {
  WebviewInstallMode webview_install_mode = WebviewInstallMode::DownloadBootstrapper;
  bool webview_install_silent = true;
};

struct Position {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct DmgConfig {
  std::uint32_t window_width = 660;
  std::uint32_t window_height = 400;
  Position app_position{180, 170};
  Position applications_folder_position{480, 170};
};

struct MacOsBundleConfig {
  std::string minimum_system_version = "10.13";
  DmgConfig dmg;
};

struct IosBundleConfig {
  std::string minimum_system_version = "15.0";
};

struct BundleConfig {
  std::vector<std::string> icons;
  WindowsBundleConfig windows;
  MacOsBundleConfig macos;
  IosBundleConfig ios;
  std::map<std::string, std::string> resources;  // per-platform file lists: none
};

struct BuildConfig {
  std::string frontend_dist;  // relative to the native project folder; read at build time only
};

struct WindowConfig {
  std::string label;
};

struct SecurityConfig {
  std::optional<std::string> csp;  // none: pages are served without a policy
  bool freeze_prototype = false;
  std::vector<std::string> capabilities;  // none: every grant comes from the access table
};

struct TrayIconConfig {
  std::string icon_path;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  BuildConfig build;
  BundleConfig bundle;
  std::vector<WindowConfig> windows;  // none at start: the setup step creates the only window
  SecurityConfig security;
  std::optional<TrayIconConfig> tray_icon;
  std::map<std::string, std::string> plugins;
};

// The package facts: what the application-information commands answer and the window title.
struct AppMetadata {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The configuration with every value of this application.
AppConfig app_config();

// A fixed runtime would have to be pointed at its folder at start-up; the installed one needs
// nothing.
bool uses_fixed_webview_runtime(const AppConfig& config);

}  // namespace quarn
