// The asset bundle linked into the executable: a table of brotli-compressed files keyed by their
// path ("/quarn-fit/index.html"), a perfect-hash index over the keys, and the script-hash lists.
// Everything points into read-only data of the executable, so copies are cheap and nothing is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Inline-script hashes of one HTML asset.
struct PageScriptHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;
};

class EmbeddedAssets {
 public:
  // data: key texts and compressed streams; records: 32 bytes per entry, four little-endian
  // 64-bit words (key offset, key length, stream offset, stream length) into data;
  // displacements: two words per pair, chosen at build time together with seed.
  EmbeddedAssets(std::span<const std::uint8_t> data, std::span<const std::uint8_t> records,
                 std::span<const std::uint32_t> displacements, std::uint64_t seed,
                 std::span<const std::string_view> script_hashes,
                 std::span<const PageScriptHashes> page_script_hashes) noexcept
      : data_(data),
        records_(records),
        displacements_(displacements),
        seed_(seed),
        script_hashes_(script_hashes),
        page_script_hashes_(page_script_hashes) {}

  // The index of the entry stored under exactly this key (case matters), or nothing.
  std::optional<std::size_t> find(std::string_view key) const;
  // The compressed stream stored under exactly this key, or nothing.
  std::optional<std::span<const std::uint8_t>> get(std::string_view key) const;

  std::size_t size() const noexcept { return records_.size() / RECORD_SIZE; }
  // Entries in index order, for tools and checks that walk the whole table.
  std::string_view key_at(std::size_t index) const;
  std::span<const std::uint8_t> stream_at(std::size_t index) const;

  // "'sha256-<base64>'" for every script file, sorted ascending.
  std::span<const std::string_view> script_hashes() const noexcept { return script_hashes_; }
  std::span<const PageScriptHashes> page_script_hashes() const noexcept { return page_script_hashes_; }

  static constexpr std::size_t RECORD_SIZE = 32;

 private:
  std::span<const std::uint8_t> data_;
  std::span<const std::uint8_t> records_;
  std::span<const std::uint32_t> displacements_;
  std::uint64_t seed_;
  std::span<const std::string_view> script_hashes_;
  std::span<const PageScriptHashes> page_script_hashes_;
};

// The whole decompressed content of one brotli stream, or nothing when the stream is damaged.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream);

// An answer to a request of the web view. The views point into the cache that gave the answer
// (or to static text) and stay valid as long as it.
struct AssetResponse {
  std::string_view content_type;
  std::string_view body;
  // 200; 404 only when not even the start page exists or its stream is damaged.
  int status = 200;
};

// The key that a request path leads to, after percent-decoding and the fallbacks
// (key, key + ".html", key + "/index.html", "/index.html"); nothing if even the last is missing.
std::optional<std::string> resolve_asset_key(const EmbeddedAssets& assets, std::string_view request_path);

// Answers the web view's requests for paths under the application origin. Each stored stream is
// decompressed on its first request and kept as long as the cache: the bundle never changes, so
// the memory stays bounded by its decompressed size (with the spare room of each decompression
// buffer), and later requests cost a lookup. Safe to use from several threads at once.
class AssetCache {
 public:
  explicit AssetCache(EmbeddedAssets assets);
  ~AssetCache();

  // Decompresses the entry first if no request has yet; a concurrent first request of the same
  // entry waits for that one decompression instead of doing its own.
  AssetResponse serve(std::string_view request_path);
  // The answer only if it is at hand without decompressing or waiting, for callers that must
  // not block.
  std::optional<AssetResponse> serve_decoded(std::string_view request_path) const;

 private:
  struct Slot;
  static AssetResponse answer(std::string_view key, const Slot& slot);

  EmbeddedAssets assets_;
  std::vector<std::size_t> slot_of_;  // entry index -> slot; entries sharing a stream share a slot
  std::unique_ptr<Slot[]> slots_;
};

// Content type for a key, from its extension.
std::string_view content_type_for(std::string_view key);

// The application's own bundle, generated at build time (linked from the quarn_bundle library).
EmbeddedAssets embedded_bundle();

}  // namespace quarn
