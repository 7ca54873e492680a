#pragma once
// Parsed addresses as the runtime hands them to navigation handlers.
#include <optional>
#include <string>
#include <string_view>

namespace wv {

struct Url {
  std::string scheme;               // lower case
  std::optional<std::string> host;  // lower case; absent when the address has no (or an empty) host
  std::string serialized;           // the whole address as given (the web view's serialisation)
};

// Parses an absolute address; nothing for text that is not one.
std::optional<Url> parse_url(std::string_view text);

}  // namespace wv
