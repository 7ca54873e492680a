/*
 * Checks that wv::context_error accepts a valid context and a few unusual but plain names, and
 * returns the exact message for each name that breaks the rules. The names tested are the scheme,
 * the host, the page's bridge global and the bridge's message handler. Each case starts from a
 * fresh valid context and changes one field.
 */
#include "runtime/context_check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

// Baseline that passes the check, so each case's error comes only from the one field it changes.
wv::Context valid_context() {
  wv::Context context;
  context.identifier = "de.example.app";
  context.origin = {"app", "localhost"};
  context.bridge = {"__APP__", "appInvoke"};
  return context;
}

// The names end up in addresses, address patterns and page scripts, so only plain ones pass.
TEST(ContextCheck, NamesTheRuntimeSplicesIntoAddressesAndScripts) {
  struct Case {
    std::function<void(wv::Context&)> change;
    // nullopt means the changed context must still pass.
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {[](wv::Context&) {}, std::nullopt},
      {[](wv::Context& c) {
         // A scheme may hold digits, plus, minus and dots after a leading lowercase letter, and a
         // host may hold hyphens and dots.
         c.origin = {"my-app+2.x", "app.local-host"};
       },
       std::nullopt},
      {[](wv::Context& c) {
         // A bridge name may begin with a dollar sign or an underscore.
         c.bridge = {"$_a1", "_B"};
       },
       std::nullopt},
      {[](wv::Context& c) { c.identifier = "../app"; }, "invalid application identifier \"../app\""},
      {[](wv::Context& c) { c.origin.scheme = ""; }, "invalid application scheme \"\""},
      {[](wv::Context& c) { c.origin.scheme = "App"; }, "invalid application scheme \"App\""},
      {[](wv::Context& c) { c.origin.scheme = "1app"; }, "invalid application scheme \"1app\""},
      {[](wv::Context& c) { c.origin.scheme = "app:"; }, "invalid application scheme \"app:\""},
      {[](wv::Context& c) { c.origin.host = ""; }, "invalid application host \"\""},
      {[](wv::Context& c) { c.origin.host = "localhost:8080"; }, "invalid application host \"localhost:8080\""},
      {[](wv::Context& c) { c.origin.host = "*.localhost"; }, "invalid application host \"*.localhost\""},
      {[](wv::Context& c) { c.origin.host = "LocalHost"; }, "invalid application host \"LocalHost\""},
      {[](wv::Context& c) { c.bridge.global = ""; }, "invalid name of the page's bridge \"\""},
      {[](wv::Context& c) { c.bridge.global = "a.b"; }, "invalid name of the page's bridge \"a.b\""},
      {[](wv::Context& c) { c.bridge.global = "1a"; }, "invalid name of the page's bridge \"1a\""},
      {[](wv::Context& c) { c.bridge.handler = "x\"y"; }, "invalid name of the bridge's message handler \"x\"y\""},
  };
  // A fresh copy each time keeps one case's change from leaking into the next.
  for (const auto& c : cases) {
    wv::Context context = valid_context();
    c.change(context);
    // Streams the expected error, or "(valid)", so a failure names its case.
    EXPECT_EQ(wv::context_error(context), c.error) << c.error.value_or("(valid)");
  }
}

}  // namespace
