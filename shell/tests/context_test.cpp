/*
 * Tests strict version parsing and printing, then builds the application context from an empty
 * asset bundle with the compiled-in icon or with broken icon bytes. Parsed versions must print
 * back to the same text. A bad icon drops only the icon and leaves the rest of the context in
 * place.
 */
#include "app/context.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/semver.hpp"

namespace {

using quarn::parse_semver;
using quarn::SemVer;

// Each text must parse and then print back unchanged, so to_string keeps the build part's leading
// zeros and the largest 64-bit major.
TEST(SemVer, ParsesValidTexts) {
  // Fields in order: major, minor, patch, pre-release, build. 007 is allowed as build metadata,
  // and 0A passes as a pre-release part because it is not all digits.
  const std::pair<const char*, SemVer> cases[] = {
      {"1.0.0", {1, 0, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-rc.1", {1, 2, 3, "rc.1", ""}},
      {"1.2.3-alpha-beta.0", {1, 2, 3, "alpha-beta.0", ""}},
      {"1.2.3+build.7", {1, 2, 3, "", "build.7"}},
      {"1.2.3+007", {1, 2, 3, "", "007"}},
      {"1.2.3-rc.1+exp.sha-5114f85", {1, 2, 3, "rc.1", "exp.sha-5114f85"}},
      {"1.0.0-0A.is.legal", {1, 0, 0, "0A.is.legal", ""}},
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
  };
  for (const auto& [text, expected] : cases) {
    const auto v = parse_semver(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(*v, expected) << text;
    EXPECT_EQ(quarn::to_string(*v), text);
  }
}

// Refused: missing or extra parts, leading zeros in numbers and in numeric pre-release parts,
// spaces, empty parts, characters other than letters, digits and hyphens, signs, and a major one
// past the 64-bit maximum.
TEST(SemVer, RefusesInvalidTexts) {
  for (const char* text : {"",
                           "1",
                           "1.0",
                           "1.0.0.0",
                           "01.0.0",
                           "1.00.0",
                           "1.0.01",
                           "a.b.c",
                           "1.0.x",
                           " 1.0.0",
                           "1.0.0 ",
                           "v1.0.0",
                           "1..0",
                           "1.0.0-",
                           "1.0.0+",
                           "1.0.0-rc..1",
                           "1.0.0-01",
                           "1.0.0+a..b",
                           "1.0.0-rc_1",
                           "1.0.0+ä",
                           "-1.0.0",
                           "1.-1.0",
                           "18446744073709551616.0.0",
                           "1.0.0-+"}) {
    EXPECT_FALSE(parse_semver(text).has_value()) << text;
  }
}

// Equality compares every field, so versions that differ only in pre-release or build are unequal.
TEST(SemVer, EqualityIncludesPreReleaseAndBuild) {
  EXPECT_EQ(*parse_semver("1.0.0"), (SemVer{1, 0, 0, "", ""}));
  EXPECT_NE(*parse_semver("1.0.0-rc"), *parse_semver("1.0.0"));
  EXPECT_NE(*parse_semver("1.0.0+b"), *parse_semver("1.0.0"));
}

// A bundle with no entries, so the built context's asset table has size 0.
quarn::EmbeddedAssets empty_bundle() { return quarn::EmbeddedAssets({}, {}, {}, 7, {}, {}); }

// The compiled-in icon is decoded to 32 by 32 pixels at four bytes each, so rgba holds 32 × 32 × 4
// = 4096 bytes.
TEST(AppContext, CarriesTheCompiledInValues) {
  const quarn::AppContext ctx = quarn::build_app_context(empty_bundle());

  const auto& c = ctx.config;
  EXPECT_EQ(c.product_name, "Quarn Fit");
  EXPECT_EQ(c.version, "1.0.0");
  EXPECT_EQ(c.identifier, "de.hollbrand.quarnfit");
  EXPECT_EQ(c.build.frontend_dist, "../dist");
  EXPECT_EQ(c.bundle.icons, (std::vector<std::string>{"icons/icon.ico", "icons/icon.png"}));
  EXPECT_EQ(c.bundle.windows.webview_install_mode, quarn::WebviewInstallMode::DownloadBootstrapper);
  EXPECT_TRUE(c.bundle.windows.webview_install_silent);
  EXPECT_FALSE(quarn::uses_fixed_webview_runtime(c));
  EXPECT_EQ(c.bundle.macos.minimum_system_version, "10.13");
  EXPECT_EQ(c.bundle.macos.dmg.window_width, 660u);
  EXPECT_EQ(c.bundle.macos.dmg.window_height, 400u);
  EXPECT_EQ(c.bundle.macos.dmg.app_position.x, 180u);
  EXPECT_EQ(c.bundle.macos.dmg.applications_folder_position.x, 480u);
  EXPECT_EQ(c.bundle.ios.minimum_system_version, "15.0");
  EXPECT_TRUE(c.bundle.resources.empty());
  EXPECT_TRUE(c.windows.empty());
  EXPECT_FALSE(c.security.csp.has_value());
  EXPECT_FALSE(c.security.freeze_prototype);
  EXPECT_TRUE(c.security.capabilities.empty());
  EXPECT_FALSE(c.tray_icon.has_value());
  EXPECT_TRUE(c.plugins.empty());

  const auto& p = ctx.package_info;
  EXPECT_EQ(p.name, "Quarn Fit");
  EXPECT_EQ(p.version, (SemVer{1, 0, 0, "", ""}));
  EXPECT_EQ(p.authors, "HOLLBRAND");
  EXPECT_EQ(p.description, "Quarn App \u2013 HOLLBRAND");
  EXPECT_EQ(p.package_name, "quarn-app");

  EXPECT_EQ(ctx.pattern, quarn::CommunicationPattern::Direct);
  EXPECT_TRUE(ctx.global_scripts.empty());
  ASSERT_NE(ctx.assets, nullptr);
  EXPECT_EQ(ctx.assets->size(), 0u);

  ASSERT_TRUE(ctx.default_window_icon.has_value());
  EXPECT_EQ(ctx.default_window_icon->width, 32u);
  EXPECT_EQ(ctx.default_window_icon->height, 32u);
  EXPECT_EQ(ctx.default_window_icon->rgba.size(), 32u * 32u * 4u);
}

TEST(AppContext, MissingOrDamagedIconLeavesOnlyTheIconOut) {
  // Copies the embedded icon file and cuts it to a third of its length.
  std::vector<std::uint8_t> damaged(quarn::embedded_icon_file().begin(), quarn::embedded_icon_file().end());
  damaged.resize(damaged.size() / 3);  // every image but the first now reaches past the end
  // Zeroes every byte after a fixed leading part, so what is left of the cut file holds only
  // zeros.
  for (std::size_t i = 6 + 16 * 6 + 40; i < damaged.size(); ++i) damaged[i] = 0;

  // An empty input, the cut and zeroed copy, and four bytes that are not an icon at all.
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"missing", {}},
      {"damaged", damaged},
      {"not an icon", {'P', 'K', 3, 4}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // Each bad input must leave out only the default window icon; the package name, identifier and
    // assets still come through.
    const quarn::AppContext ctx = quarn::build_app_context(empty_bundle(), bytes);
    EXPECT_FALSE(ctx.default_window_icon.has_value());
    EXPECT_EQ(ctx.package_info.name, "Quarn Fit");
    EXPECT_EQ(ctx.config.identifier, "de.hollbrand.quarnfit");
    EXPECT_NE(ctx.assets, nullptr);
  }
}

}  // namespace
