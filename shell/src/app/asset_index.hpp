// The keyed hash and displacement rule of the bundle's perfect-hash index. The generator and the
// lookup must compute exactly the same values, so both include this header.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarn::asset_index {

// Keys per displacement pair; smaller means more pairs and an easier search at build time.
inline constexpr std::uint32_t KEYS_PER_PAIR = 5;

struct KeyHashes {
  std::uint32_t g;   // picks the displacement pair
  std::uint32_t f1;  // scaled by the first displacement
  std::uint32_t f2;  // added unchanged
};

inline constexpr std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

inline constexpr KeyHashes hash_key(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix64(seed);
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  const std::uint64_t a = mix64(h ^ seed);
  const std::uint64_t b = mix64(a + 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

inline constexpr std::uint32_t slot_of(const KeyHashes& h, std::uint32_t d1, std::uint32_t d2, std::uint32_t count) {
  const std::uint64_t v = static_cast<std::uint64_t>(d2) + static_cast<std::uint64_t>(h.f1) * d1 + h.f2;
  return static_cast<std::uint32_t>(v % count);
}

}  // namespace quarn::asset_index
