/*
 * Parses version text of the form major.minor.patch, with an optional pre-release after '-' and
 * build after '+', and writes a SemVer back as text. parse_semver cuts off the build at the first
 * '+', then the pre-release at the first '-' of what is left, checks both with valid_identifiers
 * and reads the three numbers with parse_number; any failure gives nullopt. to_string adds a
 * suffix only when it is non-empty.
 */
#include "app/semver.hpp"

#include <limits>

namespace quarn {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

// Empty text and a leading zero ("01") are refused; "0" passes.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying: value * 10 + digit would pass the maximum exactly when value >
    // (max - digit) / 10, so an over-long number is refused instead of wrapping.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated non-empty identifiers; pre-release numbers may not carry leading zeros.
bool valid_identifiers(std::string_view text, bool pre_release) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  while (true) {
    const std::size_t dot = text.find('.', pos);
    const std::string_view part = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    if (part.empty()) return false;
    bool numeric = true;
    for (char c : part) {
      if (!is_ident_char(c)) return false;
      numeric = numeric && is_digit(c);
    }
    // Only pre-release numbers are held to this: build "007" passes, pre-release "007" fails, and
    // "0a" passes as not numeric.
    if (pre_release && numeric && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    pos = dot + 1;
  }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // Searched after the build is cut off, so "1.0.0+b-1" keeps "b-1" as its build; "1.2.3-rc.1+b5"
  // gives pre "rc.1" and build "b5".
  const std::size_t minus = text.find('-');
  if (minus != std::string_view::npos) {
    v.pre = std::string(text.substr(minus + 1));
    if (!valid_identifiers(v.pre, true)) return std::nullopt;
    text = text.substr(0, minus);
  }
  const std::size_t dot1 = text.find('.');
  if (dot1 == std::string_view::npos) return std::nullopt;
  const std::size_t dot2 = text.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return std::nullopt;
  const auto major = parse_number(text.substr(0, dot1));
  const auto minor = parse_number(text.substr(dot1 + 1, dot2 - dot1 - 1));
  const auto patch = parse_number(text.substr(dot2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string to_string(const SemVer& v) {
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) text += "-" + v.pre;
  if (!v.build.empty()) text += "+" + v.build;
  return text;
}

}  // namespace quarn
