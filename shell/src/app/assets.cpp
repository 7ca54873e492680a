/*
 * Serves the files of the embedded bundle. A key is found through the perfect-hash displacements
 * and confirmed against the key text stored in the record. A request path is cut at any query,
 * percent-decoded, normalised into a table key and tried with fallbacks. AssetCache decompresses
 * each distinct brotli stream at most once, guarded by a per-slot once flag, and publishes the
 * result through an atomic state that serve_decoded reads without blocking.
 */
#include "app/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "app/asset_index.hpp"

namespace quarn {

namespace {

// Reads from the last byte down, so p[0] ends up in the lowest eight bits (little-endian).
std::uint64_t read_le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct Record {
  std::uint64_t key_offset, key_length, stream_offset, stream_length;
};

// Does not check the index; callers pass only indices below size(), either checked directly or
// produced by find.
Record record_at(std::span<const std::uint8_t> records, std::size_t index) {
  const std::uint8_t* p = records.data() + index * EmbeddedAssets::RECORD_SIZE;
  return {read_le64(p), read_le64(p + 8), read_le64(p + 16), read_le64(p + 24)};
}

// A record whose ranges leave the data would be a generator fault; treat it as empty rather than
// read past the table.
std::span<const std::uint8_t> slice(std::span<const std::uint8_t> data, std::uint64_t offset, std::uint64_t length) {
  // Written as a subtraction so that offset + length cannot overflow before the comparison.
  if (offset > data.size() || length > data.size() - offset) return {};
  return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes stay as written: they simply name no entry.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the '%'; a '%' among the last two characters is copied
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // The decoding happens before table_key runs, so "%2F" becomes a real '/' and splits
        // components.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Table keys start with "/" and separate components by single "/"; empty and "." components are
// dropped. ".." is kept as a literal component, so it can only ever match a key spelled that way
// (none is), never a file outside the table.
std::string table_key(std::string_view path) {
  std::string key;
  std::size_t pos = 0;
  // Uses `<=` so the final component after the last '/' is still read; the loop ends when end ==
  // size makes pos pass the end. Example: "a//./b/" becomes "/a/b".
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    if (!part.empty() && part != ".") {
      key.push_back('/');
      key.append(part);
    }
    pos = end + 1;
  }
  if (key.empty()) key.push_back('/');  // not `= "/"`: GCC 12 at -O3 warns of an overlap (-Wrestrict)
  return key;
}

}  // namespace

std::optional<std::size_t> EmbeddedAssets::find(std::string_view key) const {
  const std::size_t count = size();
  // With fewer than two words there is no pair, and the modulo by pairs below would divide by
  // zero.
  if (count == 0 || displacements_.size() < 2) return std::nullopt;
  const auto h = asset_index::hash_key(key, seed_);
  const std::size_t pairs = displacements_.size() / 2;
  const std::size_t pair = h.g % pairs;
  const std::uint32_t slot = asset_index::slot_of(h, displacements_[2 * pair], displacements_[2 * pair + 1],
                                                  static_cast<std::uint32_t>(count));
  const Record r = record_at(records_, slot);
  const auto stored = slice(data_, r.key_offset, r.key_length);
  // The hash places every key in some slot, including keys that are not in the table, so only an
  // exact match of the stored key text counts as found.
  if (std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()) != key) {
    return std::nullopt;
  }
  return slot;
}

std::optional<std::span<const std::uint8_t>> EmbeddedAssets::get(std::string_view key) const {
  const auto index = find(key);
  if (!index) return std::nullopt;
  return stream_at(*index);
}

std::string_view EmbeddedAssets::key_at(std::size_t index) const {
  if (index >= size()) return {};
  const Record r = record_at(records_, index);
  const auto k = slice(data_, r.key_offset, r.key_length);
  return {reinterpret_cast<const char*>(k.data()), k.size()};
}

std::span<const std::uint8_t> EmbeddedAssets::stream_at(std::size_t index) const {
  if (index >= size()) return {};
  const Record r = record_at(records_, index);
  return slice(data_, r.stream_offset, r.stream_length);
}

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  // Text assets shrink by roughly a factor of three; start near that to avoid most regrowth.
  out.resize(std::max<std::size_t>(stream.size() * 4, 1024));
  std::size_t in_left = stream.size();
  const std::uint8_t* in = stream.data();
  std::size_t produced = 0;
  for (;;) {
    std::size_t out_left = out.size() - produced;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + produced;
    const auto result = BrotliDecoderDecompressStream(state.get(), &in_left, &in, &out_left, &next_out, nullptr);
    // The decoder advances next_out and shrinks out_left, so the bytes written so far are
    // recomputed from what remains.
    produced = out.size() - out_left;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (in_left != 0) return std::nullopt;  // trailing bytes after the stream
      out.resize(produced);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      // Doubling leaves the bytes already written in place; the next pass continues at `produced`.
      out.resize(out.size() * 2);
      continue;
    }
    // The whole stream is passed in one call, so NEEDS_MORE_INPUT means it is truncated and is
    // treated as failure.
    return std::nullopt;  // error, or the stream ended early
  }
}

namespace {

struct Found {
  std::string key;
  std::size_t index;
};

std::optional<Found> find_entry(const EmbeddedAssets& assets, std::string_view request_path) {
  // The web view hands over the path alone; cut a query or fragment should one arrive anyway.
  const std::size_t cut = request_path.find_first_of("?#");
  std::string path = percent_decode(request_path.substr(0, cut));
  // Example: "/docs/" becomes "/docs" and is tried as "/docs", "/docs.html", "/docs/index.html",
  // then "/index.html". A path of "/" empties and maps to "/index.html".
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";

  const auto lookup = [&assets](std::string key) -> std::optional<Found> {
    if (const auto index = assets.find(key)) return Found{std::move(key), *index};
    return std::nullopt;
  };
  for (const char* suffix : {"", ".html", "/index.html"}) {
    if (auto found = lookup(table_key(path + suffix))) return found;
  }
  return lookup("/index.html");
}

constexpr AssetResponse NOT_FOUND{"text/plain", {}, 404};

}  // namespace

std::optional<std::string> resolve_asset_key(const EmbeddedAssets& assets, std::string_view request_path) {
  auto found = find_entry(assets, request_path);
  if (!found) return std::nullopt;
  return std::move(found->key);
}

std::string_view content_type_for(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  const std::size_t dot = key.rfind('.');
  // A dot before the last slash belongs to a directory name, as in "/a.b/c", so the key has no
  // extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string_view ext = key.substr(dot + 1);
  if (ext == "html") return "text/html";
  if (ext == "js") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "json") return "application/json";
  if (ext == "webmanifest") return "application/manifest+json";
  if (ext == "png") return "image/png";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "woff") return "font/woff";
  if (ext == "ico") return "image/x-icon";
  return "application/octet-stream";
}

enum class SlotState { Pending, Decoded, Damaged };

struct AssetCache::Slot {
  std::once_flag once;
  std::string bytes;
  // Set once, after `bytes`, by the request that decompressed them; read without a lock by
  // serve_decoded.
  std::atomic<SlotState> state{SlotState::Pending};
};

AssetCache::AssetCache(EmbeddedAssets assets) : assets_(assets), slot_of_(assets.size()) {
  std::map<std::pair<const std::uint8_t*, std::size_t>, std::size_t> slot_of_stream;
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    const auto stream = assets_.stream_at(i);
    // The argument slot_of_stream.size() is evaluated before the insert, so a new stream gets the
    // next number and a repeated (pointer, length) pair reuses its existing slot. The slot numbers
    // therefore run densely from zero.
    slot_of_[i] = slot_of_stream.try_emplace({stream.data(), stream.size()}, slot_of_stream.size()).first->second;
  }
  slots_ = std::make_unique<Slot[]>(slot_of_stream.size());
}

AssetCache::~AssetCache() = default;

AssetResponse AssetCache::serve(std::string_view request_path) {
  const auto found = find_entry(assets_, request_path);
  if (!found) return NOT_FOUND;
  Slot& slot = slots_[slot_of_[found->index]];
  // Concurrent first requests for the same slot block here until one lambda has finished. Entries
  // that share a stream also share this single decompression.
  std::call_once(slot.once, [&] {
    // Kept as decompressed, spare capacity and all: trimming it would copy the content while the
    // first request waits.
    auto bytes = brotli_decompress(assets_.stream_at(found->index));
    if (bytes) slot.bytes = std::move(*bytes);
    // Stored with release after bytes is assigned, so a reader that acquires Decoded also sees the
    // bytes. A damaged stream is marked once and is never retried.
    slot.state.store(bytes ? SlotState::Decoded : SlotState::Damaged, std::memory_order_release);
  });
  return answer(found->key, slot);
}

std::optional<AssetResponse> AssetCache::serve_decoded(std::string_view request_path) const {
  const auto found = find_entry(assets_, request_path);
  // An unknown path still gets an immediate answer; only a known entry that is not yet decoded
  // yields nothing, and the caller must then use serve.
  if (!found) return NOT_FOUND;
  const Slot& slot = slots_[slot_of_[found->index]];
  if (slot.state.load(std::memory_order_acquire) == SlotState::Pending) return std::nullopt;
  return answer(found->key, slot);
}

AssetResponse AssetCache::answer(std::string_view key, const Slot& slot) {
  // Damaged and (from serve_decoded) never pending both end in 404. The body is a view into
  // slot.bytes and lives as long as the cache.
  if (slot.state.load(std::memory_order_acquire) != SlotState::Decoded) return NOT_FOUND;
  return {content_type_for(key), slot.bytes, 200};
}

}  // namespace quarn
