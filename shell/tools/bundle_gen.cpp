// Build-time generator of C++ sources that carry files inside the executable.
//
//   bundle_gen bundle <folder> <out.cpp> <function>
//     Every file below <folder> becomes an entry keyed "/<relative path>", compressed as one brotli
//     stream (quality 11, 22-bit window; identical contents share one stream), with a perfect-hash
//     index over the keys and the sorted script-hash list. Defines quarn::<function>() returning
//     the quarn::EmbeddedAssets over that data.
//
//   bundle_gen bytes <file> <out.cpp> <function>
//     Defines std::span<const std::uint8_t> quarn::<function>() over the file's bytes as they are.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/asset_index.hpp"

namespace fs = std::filesystem;
using quarn::asset_index::hash_key;
using quarn::asset_index::KeyHashes;
using quarn::asset_index::KEYS_PER_PAIR;
using quarn::asset_index::slot_of;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string compress(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string script_hash(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &digest_size, EVP_sha256(), nullptr)) {
    throw std::runtime_error("sha256 failed");
  }
  std::string b64(4 * ((digest_size + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(digest_size));
  b64.resize(static_cast<std::size_t>(n));
  return "'sha256-" + b64 + "'";
}

// Hash and displace: keys are grouped by their pair hash, the largest groups placed first, and each
// group gets the first displacement pair that puts all its keys into free, distinct slots. A seed
// that leaves some group without such a pair is replaced by the next one.
struct Index {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;  // d1, d2 per pair
  std::vector<std::size_t> slot_of_key;
};

Index build_index(const std::vector<std::string>& keys) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  const std::uint32_t pairs = std::max<std::uint32_t>(1, (n + KEYS_PER_PAIR - 1) / KEYS_PER_PAIR);
  for (std::uint64_t seed = 1; seed < 10000; ++seed) {
    std::vector<KeyHashes> hashes;
    for (const auto& k : keys) hashes.push_back(hash_key(k, seed));
    std::vector<std::vector<std::size_t>> groups(pairs);
    for (std::size_t i = 0; i < keys.size(); ++i) groups[hashes[i].g % pairs].push_back(i);
    std::vector<std::uint32_t> order(pairs);
    for (std::uint32_t i = 0; i < pairs; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return groups[a].size() > groups[b].size(); });

    Index index{seed, std::vector<std::uint32_t>(2 * pairs, 0), std::vector<std::size_t>(n)};
    std::vector<bool> taken(n, false);
    bool ok = true;
    for (std::uint32_t p : order) {
      const auto& group = groups[p];
      if (group.empty()) continue;
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          std::vector<std::uint32_t> slots;
          bool free = true;
          for (std::size_t k : group) {
            const std::uint32_t s = slot_of(hashes[k], d1, d2, n);
            if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
              free = false;
              break;
            }
            slots.push_back(s);
          }
          if (!free) continue;
          for (std::size_t j = 0; j < group.size(); ++j) {
            taken[slots[j]] = true;
            index.slot_of_key[group[j]] = slots[j];
          }
          index.displacements[2 * p] = d1;
          index.displacements[2 * p + 1] = d2;
          placed = true;
        }
      }
      if (!placed) {
        ok = false;
        break;
      }
    }
    if (ok) return index;
  }
  throw std::runtime_error("no perfect hash found");
}

// Bytes as concatenated string literals: far quicker for the compiler than a list of numbers.
void write_literal(std::ostream& out, const std::string& bytes) {
  static const char* const DIGITS = "01234567";
  out << "    \"";
  std::size_t column = 0;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << static_cast<char>(c);
      column += 1;
    } else {
      out << '\\' << DIGITS[c >> 6] << DIGITS[(c >> 3) & 7] << DIGITS[c & 7];
      column += 4;
    }
    if (column >= 100) {
      out << "\"\n    \"";
      column = 0;
    }
  }
  out << "\"";
}

void write_le64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string generate_bundle(const fs::path& folder, const std::string& function) {
  if (!fs::is_directory(folder)) throw std::runtime_error("not a folder: " + folder.string());
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Appended rather than `"/" + text`: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    std::string key = "/";
    key += fs::relative(entry.path(), folder).generic_string();
    files.emplace_back(std::move(key), entry.path());
  }
  std::sort(files.begin(), files.end());

  std::vector<std::string> keys;
  std::vector<std::size_t> stream_of_key;
  std::vector<std::string> streams;
  std::map<std::string, std::size_t> stream_by_content;
  std::vector<std::string> hashes;
  for (const auto& [key, path] : files) {
    const std::string bytes = read_file(path);
    auto [it, inserted] = stream_by_content.emplace(bytes, streams.size());
    if (inserted) streams.push_back(compress(bytes));
    keys.push_back(key);
    stream_of_key.push_back(it->second);
    if (key.size() > 3 && key.ends_with(".js")) hashes.push_back(script_hash(bytes));
  }
  std::sort(hashes.begin(), hashes.end());

  const Index index = build_index(keys);

  // Data: all key texts, then all streams; records point into it.
  std::string data;
  std::vector<std::uint64_t> key_offset, stream_offset;
  for (const auto& k : keys) {
    key_offset.push_back(data.size());
    data += k;
  }
  for (const auto& s : streams) {
    stream_offset.push_back(data.size());
    data += s;
  }
  std::string records(keys.size() * 32, '\0');
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string r;
    write_le64(r, key_offset[i]);
    write_le64(r, keys[i].size());
    write_le64(r, stream_offset[stream_of_key[i]]);
    write_le64(r, streams[stream_of_key[i]].size());
    records.replace(index.slot_of_key[i] * 32, 32, r);
  }

  std::ostringstream out;
  out << "// Generated by bundle_gen from the bundle folder: " << keys.size() << " entries, " << streams.size()
      << " streams. Do not edit.\n"
      << "#include \"app/assets.hpp\"\n\n"
      << "namespace {\n\n"
      << "alignas(8) const unsigned char DATA[" << data.size() + 1 << "] =\n";
  write_literal(out, data);
  out << ";\n\nalignas(8) const unsigned char RECORDS[" << records.size() + 1 << "] =\n";
  write_literal(out, records);
  out << ";\n\nconst std::uint32_t DISPLACEMENTS[" << index.displacements.size() << "] = {";
  for (std::size_t i = 0; i < index.displacements.size(); ++i) {
    out << (i % 12 == 0 ? "\n    " : " ") << index.displacements[i] << "u,";
  }
  out << "\n};\n\nconst std::string_view SCRIPT_HASHES[" << std::max<std::size_t>(1, hashes.size()) << "] = {";
  for (const auto& h : hashes) out << "\n    \"" << h << "\",";
  out << "\n};\n\n}  // namespace\n\n"
      << "namespace quarn {\n\n"
      << "EmbeddedAssets " << function << "() {\n"
      << "  return EmbeddedAssets(std::span<const std::uint8_t>(DATA, " << data.size() << "),\n"
      << "                        std::span<const std::uint8_t>(RECORDS, " << records.size() << "),\n"
      << "                        std::span<const std::uint32_t>(DISPLACEMENTS), " << index.seed << "ULL,\n"
      << "                        std::span<const std::string_view>(SCRIPT_HASHES, " << hashes.size() << "),\n"
      << "                        std::span<const PageScriptHashes>());\n"
      << "}\n\n}  // namespace quarn\n";
  return out.str();
}

std::string generate_bytes(const fs::path& file, const std::string& function) {
  const std::string bytes = read_file(file);
  std::ostringstream out;
  out << "// Generated by bundle_gen from " << file.filename().string() << ". Do not edit.\n"
      << "#include <cstdint>\n#include <span>\n\n"
      << "namespace {\n\nalignas(8) const unsigned char BYTES[" << bytes.size() + 1 << "] =\n";
  write_literal(out, bytes);
  out << ";\n\n}  // namespace\n\nnamespace quarn {\n\n"
      << "std::span<const std::uint8_t> " << function << "() {\n"
      << "  return std::span<const std::uint8_t>(BYTES, " << bytes.size() << ");\n"
      << "}\n\n}  // namespace quarn\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (std::string(argv[1]) != "bundle" && std::string(argv[1]) != "bytes")) {
    std::cerr << "usage: bundle_gen bundle <folder> <out.cpp> <function>\n"
                 "       bundle_gen bytes <file> <out.cpp> <function>\n";
    return 2;
  }
  try {
    const std::string mode = argv[1];
    const std::string text = mode == "bundle" ? generate_bundle(argv[2], argv[4]) : generate_bytes(argv[2], argv[4]);
    write_file(argv[3], text);
  } catch (const std::exception& e) {
    std::cerr << "bundle_gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
