// Semantic versions: major.minor.patch, an optional pre-release after "-" and optional build
// metadata after "+".
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // without the "-"; empty when absent
  std::string build;  // without the "+"; empty when absent

  bool operator==(const SemVer&) const = default;
};

// Nothing when the text is not a semantic version: numbers without leading zeros, identifiers of
// ASCII letters, digits and "-" separated by single dots, numeric pre-release identifiers without
// leading zeros, nothing before or after.
std::optional<SemVer> parse_semver(std::string_view text);

std::string to_string(const SemVer& version);

}  // namespace quarn
