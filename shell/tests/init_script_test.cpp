/*
 * Checks that each embedded page script equals the file configured for the build, with no
 * "@QUARN_" placeholder left in it. When the command dispatch header is present, it also checks
 * that the FZ origin in the init script is PORTAL_PREFIX without its slash.
 */
#include "app/init_script.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/opener_links.hpp"

#if __has_include("app/command_dispatch.hpp")
#include "app/command_dispatch.hpp"
#endif

namespace {

// A file that cannot be opened reads as an empty string, which the first test's ASSERT_FALSE
// catches.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(InitScript, EmbedsTheConfiguredScriptWhole) {
  const std::string configured = read_file(QUARN_BINARY_DIR "/page-scripts/init_script.js");
  ASSERT_FALSE(configured.empty());
  EXPECT_EQ(quarn::init_script(), configured);
  EXPECT_EQ(configured.find("@QUARN_"), std::string::npos) << "a build setting was left unsubstituted";
  EXPECT_TRUE(quarn::init_script().starts_with("(function () {"));
}

// The page side and the portal command must name the same portal.
#if __has_include("app/command_dispatch.hpp")
TEST(InitScript, PortalOriginIsTheNativePrefixWithoutItsSlash) {
  const std::string_view prefix = quarn::PORTAL_PREFIX;
  ASSERT_TRUE(prefix.ends_with('/'));
  const std::string fz = "var FZ = \"" + std::string(prefix.substr(0, prefix.size() - 1)) + "\";";
  EXPECT_NE(quarn::init_script().find(fz), std::string_view::npos) << fz;
}
#endif

TEST(OpenerLinks, EmbedsTheScriptWhole) {
  EXPECT_EQ(wv::opener_links_script(), read_file(QUARN_SOURCE_DIR "/shell/src/runtime/opener_links.js"));
}

}  // namespace
