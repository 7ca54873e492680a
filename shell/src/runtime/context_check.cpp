/*
 * Checks the names that a context splices into addresses and page scripts, each against a narrow
 * ASCII alphabet, and reports the first one that fails, quoting it.
 */
#include "runtime/context_check.hpp"

#include <gio/gio.h>

#include <string_view>

namespace wv {
namespace {

bool is_lower_letter(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A lower case letter first, then lower case letters, digits, "+", "-" or "."; upper case is
// refused rather than folded, so "App" fails.
bool is_scheme(std::string_view text) {
  if (text.empty() || !is_lower_letter(text.front())) return false;
  for (char c : text)
    if (!is_lower_letter(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// A plain host name: no port, no user, no wildcard of an address pattern.
bool is_host(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_lower_letter(c) && !is_digit(c) && c != '-' && c != '.') return false;
  return true;
}

// ASCII only: a letter, "_" or "$" first, digits allowed after it, so "wvBridge" passes while
// "wv-bridge" and "2go" fail.
bool is_script_identifier(std::string_view text) {
  auto starts = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; };
  if (text.empty() || !starts(text.front())) return false;
  for (char c : text)
    if (!starts(c) && !is_digit(c)) return false;
  return true;
}

}  // namespace

// The checks run in a fixed order and stop at the first failure, so a context with several bad
// names reports only the first of them.
std::optional<std::string> context_error(const Context& context) {
  // A valid application id is also a safe folder name: no "/", no leading ".".
  if (!g_application_id_is_valid(context.identifier.c_str()))
    return "invalid application identifier \"" + context.identifier + "\"";
  if (!is_scheme(context.origin.scheme)) return "invalid application scheme \"" + context.origin.scheme + "\"";
  if (!is_host(context.origin.host)) return "invalid application host \"" + context.origin.host + "\"";
  if (!is_script_identifier(context.bridge.global))
    return "invalid name of the page's bridge \"" + context.bridge.global + "\"";
  if (!is_script_identifier(context.bridge.handler))
    return "invalid name of the bridge's message handler \"" + context.bridge.handler + "\"";
  return std::nullopt;
}

}  // namespace wv
