// The application context: everything the application is configured with, gathered once at
// start-up and handed whole to the application builder.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/access_table.hpp"
#include "app/assets.hpp"
#include "app/config.hpp"
#include "app/icon.hpp"

namespace quarn {

// Direct: the page calls native commands through the runtime's own page scripts, without an
// isolation frame in between.
enum class CommunicationPattern { Direct };

struct AppContext {
  AppConfig config;
  std::unique_ptr<EmbeddedAssets> assets;
  std::optional<RgbaIcon> default_window_icon;
  AppMetadata package_info;
  CommunicationPattern pattern = CommunicationPattern::Direct;
  AccessTable access_table;
  std::vector<std::string> global_scripts;  // none
};

// Assembles the context around the bundle; the icon comes from the icon file linked into the
// executable. Throws std::runtime_error only if a compiled-in value is malformed.
AppContext build_app_context(EmbeddedAssets assets);

// The same with the icon file given, so a missing or damaged icon can be tried out.
AppContext build_app_context(EmbeddedAssets assets, std::span<const std::uint8_t> icon_file);

}  // namespace quarn
