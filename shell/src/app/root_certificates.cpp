#include "app/root_certificates.hpp"

#include <cstdint>
#include <span>

namespace quarn {

// Defined in the source that the build generates from the PEM file.
std::span<const std::uint8_t> root_certificate_bytes();

std::string_view compiled_root_certificates() {
  const auto bytes = root_certificate_bytes();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace quarn
