/*
 * Gathers the compiled-in configuration, a copy of the embedded bundle, the decoded window icon,
 * the package facts and the access table into one context; the version text must parse as a
 * semantic version, or building the context throws.
 */
#include "app/context.hpp"

#include <stdexcept>

namespace quarn {

AppContext build_app_context(EmbeddedAssets assets) { return build_app_context(assets, embedded_icon_file()); }

AppContext build_app_context(EmbeddedAssets assets, std::span<const std::uint8_t> icon_file) {
  AppContext context;
  context.config = app_config();
  context.assets = std::make_unique<EmbeddedAssets>(assets);
  // An icon that does not decode leaves this field empty; building the context does not fail over
  // it.
  context.default_window_icon = load_window_icon_from(icon_file, DEFAULT_WINDOW_ICON_SIZE);

  context.package_info.name = context.config.product_name;
  const auto version = parse_semver(context.config.version);
  if (!version) {
    throw std::runtime_error("called `Result::unwrap()` on an `Err` value: invalid version \"" +
                             context.config.version + "\"");
  }
  context.package_info.version = *version;
  context.package_info.authors = "HOLLBRAND";
  context.package_info.description = "Quarn App \u2013 HOLLBRAND";
  context.package_info.package_name = "quarn-app";

  context.access_table = build_access_table();
  return context;
}

}  // namespace quarn
