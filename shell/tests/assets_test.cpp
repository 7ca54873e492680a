/*
 * Tests the embedded asset bundles. They cover how request paths resolve to keys, the bodies and
 * content types served, and how AssetCache keeps each decompressed body so that later answers
 * share it, even across threads. Both bundles are checked against their source folders byte for
 * byte, along with the sorted script hashes. The brotli decoder is shown to refuse damaged
 * streams. The product bundle is the one shipped, and the fixture bundle adds shared streams, an
 * empty file and subfolders.
 */
#include "app/assets.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quarn {
// The bundle made from the fixture folder (QUARN_FIXTURE_BUNDLE_DIR), which the FixtureBundle
// tests compare with that folder.
EmbeddedAssets fixture_bundle();
}

namespace {

namespace fs = std::filesystem;
using quarn::EmbeddedAssets;

// Binary mode keeps the bytes exact for comparison with decompressed entries; a file that cannot
// be opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Builds bundle-style keys: "/" plus the path relative to `folder` with forward slashes, e.g.
// "<folder>/assets/a.png" becomes "/assets/a.png". The order is the iterator's, not sorted.
std::vector<std::pair<std::string, fs::path>> files_below(const fs::path& folder) {
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      std::string key = "/";  // appended, not `"/" + text`: a false -Wrestrict of GCC 12 at -O3
      key += fs::relative(entry.path(), folder).generic_string();
      files.emplace_back(std::move(key), entry.path());
    }
  }
  return files;
}

// Gives a "'sha256-<base64>'" source text. A 32-byte digest encodes to 44 characters with padding,
// and EVP_EncodeBlock also writes a trailing NUL, so the 64-byte buffer is enough. The resize to
// its returned length drops the rest.
std::string sha256_source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string b64(64, '\0');
  b64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(size))));
  return "'sha256-" + b64 + "'";
}

struct ResolveCase {
  const char* request;
  const char* key;
};

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

// Every case must resolve to some key, because a request without a match falls back to the start
// page.
TEST_P(ResolveTest, RequestLeadsToEntry) {
  const auto key = quarn::resolve_asset_key(quarn::embedded_bundle(), GetParam().request);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, GetParam().key);
}

// "" and "/" give the start page. A path without an extension tries ".html", and a folder with or
// without a trailing slash gives its index.html.
INSTANTIATE_TEST_SUITE_P(
    ProductBundle, ResolveTest,
    testing::Values(
        ResolveCase{"/", "/index.html"}, ResolveCase{"", "/index.html"}, ResolveCase{"/index.html", "/index.html"},
        ResolveCase{"/index", "/index.html"}, ResolveCase{"/quarn-fit/", "/quarn-fit/index.html"},
        ResolveCase{"/quarn-fit", "/quarn-fit/index.html"},
        ResolveCase{"/quarn-fit/index.html", "/quarn-fit/index.html"},
        ResolveCase{"/quarn-fit/index", "/quarn-fit/index.html"},
        ResolveCase{"/quarn-fit/manifest.webmanifest", "/quarn-fit/manifest.webmanifest"},
        ResolveCase{"/assets/appicons/quarn-fit-180.png", "/assets/appicons/quarn-fit-180.png"},
        ResolveCase{"/assets/logo-mark-white.png", "/assets/logo-mark-white.png"},
        // Keys are case-sensitive: the capitalised page key falls back to the start page.
        ResolveCase{"/QUARN-FIT/INDEX.HTML", "/index.html"}, ResolveCase{"/nothing-here", "/index.html"},
        ResolveCase{"/nothing/here/either.png", "/index.html"},
        // Percent-encoded paths are decoded before the lookup.
        ResolveCase{"/quarn%2Dfit/index%2Ehtml", "/quarn-fit/index.html"},
        ResolveCase{"/quarn-fit%2Fmanifest.webmanifest", "/quarn-fit/manifest.webmanifest"},
        ResolveCase{"/assets/logo%2dmark%2dwhite.png", "/assets/logo-mark-white.png"}, ResolveCase{"/%", "/index.html"},
        ResolveCase{"/quarn-fit/%zz", "/index.html"}, ResolveCase{"/quarn-fit/%", "/index.html"},
        // Parent segments are never resolved: they name no key, so only the last fallback remains.
        ResolveCase{"/quarn-fit/../assets/logo-mark-white.png", "/index.html"},
        ResolveCase{"/quarn-fit/%2e%2e/assets/logo-mark-white.png", "/index.html"},
        ResolveCase{"/quarn-fit/%2E%2E%2Fassets%2Flogo-mark-white.png", "/index.html"},
        ResolveCase{"/assets/appicons/../../quarn-fit/manifest.webmanifest", "/index.html"},
        ResolveCase{"/../quarn-fit/index.html", "/index.html"}, ResolveCase{"/quarn-fit/../index.html", "/index.html"},
        // Empty and "." components are dropped, as in any path.
        ResolveCase{"//quarn-fit//manifest.webmanifest", "/quarn-fit/manifest.webmanifest"},
        ResolveCase{"/quarn-fit/./manifest.webmanifest", "/quarn-fit/manifest.webmanifest"},
        // A query or fragment never becomes part of the key.
        ResolveCase{"/quarn-fit/index.html?x=1#top", "/quarn-fit/index.html"},
        ResolveCase{"/quarn-fit/?v=2", "/quarn-fit/index.html"}));

// The root start page is a forwarding page that replaces the location with "quarn-fit/index.html".
TEST(ServeAsset, ForwardingStartPageIsExact) {
  quarn::AssetCache assets(quarn::embedded_bundle());
  const auto response = assets.serve("/");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/html");
  EXPECT_EQ(response.body,
            "<!doctype html>\n"
            "<html>\n"
            "<head>\n"
            "<meta charset=\"utf-8\">\n"
            "<title>Quarn Fit</title>\n"
            "<style>html,body{margin:0;background:#181818}</style>\n"
            "<script>location.replace(\"quarn-fit/index.html\")</script>\n"
            "</head>\n"
            "<body></body>\n"
            "</html>\n");
}

// The bodies are compared with the files on disk, so each entry must decompress to exactly the
// source bytes.
TEST(ServeAsset, BodyAndContentTypeOfEachKind) {
  const struct {
    const char* request;
    const char* file;
    const char* type;
  } cases[] = {
      {"/quarn-fit/", "quarn-fit/index.html", "text/html"},
      {"/quarn-fit/manifest.webmanifest", "quarn-fit/manifest.webmanifest", "application/manifest+json"},
      {"/assets/appicons/quarn-fit-512.png", "assets/appicons/quarn-fit-512.png", "image/png"},
      {"/assets/logo-word-white.png", "assets/logo-word-white.png", "image/png"},
  };
  quarn::AssetCache assets(quarn::embedded_bundle());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto response = assets.serve(c.request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, c.type);
    EXPECT_EQ(response.body, read_file(fs::path(QUARN_BUNDLE_DIR) / c.file));
  }
}

// The type comes from the extension of the last path segment. "/dir.d/file" has none, so it falls
// back like an unknown ".bin".
TEST(ServeAsset, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.html", "text/html"},
      {"/a.js", "text/javascript"},
      {"/a.css", "text/css"},
      {"/a.json", "application/json"},
      {"/a.webmanifest", "application/manifest+json"},
      {"/a.png", "image/png"},
      {"/a.svg", "image/svg+xml"},
      {"/a.woff", "font/woff"},
      {"/a.ico", "image/x-icon"},
      {"/a.bin", "application/octet-stream"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(quarn::content_type_for(key), type) << key;
}

// Without a start page no fallback remains, so "/" is answered 404 with an empty body.
TEST(ServeAsset, TableWithoutStartPageAnswersNotFound) {
  const EmbeddedAssets empty({}, {}, {}, 0, {}, {});
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_FALSE(empty.get("/index.html"));
  quarn::AssetCache assets(empty);
  const auto response = assets.serve("/");
  EXPECT_EQ(response.status, 404);
  EXPECT_TRUE(response.body.empty());
}

// Every entry, asked for by its key: the first answer decompresses, later ones come from the cache,
// and all of them equal a fresh decompression of the stored stream. The fixture has entries that
// share a stream and an empty file.
TEST(AssetCache, AnswersEqualAFreshDecodeForEveryEntry) {
  for (const EmbeddedAssets& bundle : {quarn::embedded_bundle(), quarn::fixture_bundle()}) {
    quarn::AssetCache cache(bundle);
    ASSERT_GT(bundle.size(), 0u);
    for (std::size_t i = 0; i < bundle.size(); ++i) {
      const std::string key(bundle.key_at(i));
      SCOPED_TRACE(key);
      const auto fresh = quarn::brotli_decompress(bundle.stream_at(i));
      ASSERT_TRUE(fresh.has_value());
      const auto first = cache.serve(key);
      const auto again = cache.serve(key);
      const auto decoded = cache.serve_decoded(key);
      ASSERT_TRUE(decoded.has_value());
      for (const auto& answer : {first, again, *decoded}) {
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.content_type, quarn::content_type_for(key));
        EXPECT_EQ(answer.body, *fresh);
      }
      // Kept, not decompressed again.
      EXPECT_EQ(again.body.data(), first.body.data());
      EXPECT_EQ(decoded->body.data(), first.body.data());
    }
  }
}

// serve_decoded() only answers what serve() has already decompressed and never decompresses
// itself: "/b.js" is never served, so it stays empty.
TEST(AssetCache, ServesDecodedEntriesOnlyWithoutDecompressing) {
  const auto bundle = quarn::fixture_bundle();
  quarn::AssetCache cache(bundle);
  EXPECT_FALSE(cache.serve_decoded("/a.js").has_value());
  const auto a = cache.serve("/a.js");
  ASSERT_EQ(cache.serve_decoded("/a.js")->body.data(), a.body.data());
  EXPECT_FALSE(cache.serve_decoded("/b.js").has_value());
  // One stream, one decompression: the second key of a shared stream is at hand at once.
  const auto same = cache.serve("/same-a.txt");
  const auto shared = cache.serve_decoded("/nested/same-b.txt");
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(shared->body.data(), same.body.data());
  // Fallbacks resolve first: a missing path is the decoded start page once that has been served.
  EXPECT_FALSE(cache.serve_decoded("/missing").has_value());
  const auto start = cache.serve("/");
  // "/missing" resolves to "/index.html", which was decompressed when "/" was served, so it is now
  // at hand.
  ASSERT_TRUE(cache.serve_decoded("/missing").has_value());
  EXPECT_EQ(cache.serve_decoded("/missing")->body.data(), start.body.data());
}

// A one-entry table whose stream is damaged: every answer, cold or cached, is "not found".
TEST(AssetCache, DamagedStreamAnswersNotFoundEveryTime) {
  const std::string key = "/index.html";
  // The entry's data is the key's bytes followed by four bytes that are not a valid stream.
  std::vector<std::uint8_t> data(key.begin(), key.end());
  for (std::uint8_t junk : {0xff, 0xff, 0xff, 0xff}) data.push_back(junk);
  std::array<std::uint8_t, EmbeddedAssets::RECORD_SIZE> record{};
  const std::uint64_t words[] = {0, key.size(), key.size(), 4};
  // Each 64-bit word is written little-endian into 8 consecutive record bytes.
  for (std::size_t w = 0; w < 4; ++w) {
    for (std::size_t b = 0; b < 8; ++b) record[w * 8 + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
  }
  const std::uint32_t displacements[] = {0, 0};
  quarn::AssetCache cache(EmbeddedAssets(data, record, displacements, 0, {}, {}));
  // The second request reads the remembered outcome, and it must still be a 404.
  for (int i = 0; i < 2; ++i) {
    const auto answer = cache.serve("/");
    EXPECT_EQ(answer.status, 404);
    EXPECT_TRUE(answer.body.empty());
  }
  // The failed decode is kept as a 404 answer, so serve_decoded() has a value afterwards.
  ASSERT_TRUE(cache.serve_decoded("/").has_value());
  EXPECT_EQ(cache.serve_decoded("/")->status, 404);
}

// Requests are answered on worker threads: many first requests of one entry at the same moment,
// with lock-free readers beside them, all get the one decompressed copy.
TEST(AssetCache, ConcurrentFirstRequestsShareOneDecode) {
  quarn::AssetCache cache(quarn::embedded_bundle());
  const auto expected = quarn::brotli_decompress(*quarn::embedded_bundle().get("/quarn-fit/index.html"));
  ASSERT_TRUE(expected.has_value());
  constexpr int THREADS = 16;
  std::latch start(THREADS);
  std::vector<quarn::AssetResponse> served(THREADS);
  std::vector<std::optional<quarn::AssetResponse>> peeked(THREADS);
  std::vector<std::thread> threads;
  // The latch releases all 16 threads together. Odd threads also peek, and threads 0, 4, 8 and 12
  // ask for "/quarn-fit/", which resolves to the same key. A peek may come before any decode and
  // be empty, so it is only checked when present.
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      if (i % 2) peeked[i] = cache.serve_decoded("/quarn-fit/");
      served[i] = cache.serve(i % 4 ? "/quarn-fit/index.html" : "/quarn-fit/");
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < THREADS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(served[i].status, 200);
    EXPECT_EQ(served[i].body.data(), served[0].body.data());
    if (peeked[i]) {
      EXPECT_EQ(peeked[i]->body.data(), served[0].body.data());
    }
  }
  EXPECT_EQ(served[0].body, *expected);
}

// Every file of the bundle folder is in the table and decompresses to exactly its bytes.
TEST(ProductBundle, EveryEntryRoundTrips) {
  const auto assets = quarn::embedded_bundle();
  const auto files = files_below(QUARN_BUNDLE_DIR);
  ASSERT_FALSE(files.empty());
  // Equal sizes plus a hit for every file mean the table holds exactly the folder's files.
  EXPECT_EQ(assets.size(), files.size());
  for (const auto& [key, path] : files) {
    SCOPED_TRACE(key);
    const auto stream = assets.get(key);
    ASSERT_TRUE(stream.has_value());
    const auto bytes = quarn::brotli_decompress(*stream);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, read_file(path));
  }
}

// The keys the shell and the page rely on are present in the shipped bundle.
TEST(ProductBundle, HoldsTheKeysThatAreRead) {
  const auto assets = quarn::embedded_bundle();
  for (const char* key :
       {"/index.html", "/quarn-fit/index.html", "/quarn-fit/manifest.webmanifest", "/assets/appicons/quarn-fit-180.png",
        "/assets/appicons/quarn-fit-512.png", "/assets/logo-mark-white.png", "/assets/logo-word-white.png"}) {
    EXPECT_TRUE(assets.get(key).has_value()) << key;
  }
}

// Streams are made with a 22-bit window: the stream header's window bits say 22 (0b1011).
TEST(ProductBundle, StreamsUseTheLargeWindow) {
  const auto assets = quarn::embedded_bundle();
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const auto stream = assets.stream_at(i);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(stream[0] & 0x0f, 0x0b) << assets.key_at(i);
  }
}

// The list must be the sorted hashes of every ".js" file in the folder; the product bundle has no
// page script hashes.
TEST(ProductBundle, ScriptHashesFollowTheScriptFiles) {
  const auto assets = quarn::embedded_bundle();
  std::vector<std::string> expected;
  for (const auto& [key, path] : files_below(QUARN_BUNDLE_DIR)) {
    if (key.ends_with(".js")) expected.push_back(sha256_source(read_file(path)));
  }
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> actual(assets.script_hashes().begin(), assets.script_hashes().end());
  EXPECT_EQ(actual, expected);
  EXPECT_TRUE(assets.page_script_hashes().empty());
}

TEST(FixtureBundle, IndexFindsEveryKeyAndNothingElse) {
  const auto assets = quarn::fixture_bundle();
  const auto files = files_below(QUARN_FIXTURE_BUNDLE_DIR);
  ASSERT_EQ(assets.size(), files.size());
  for (std::size_t i = 0; i < assets.size(); ++i) {
    // Looking up a key must return the very stream at its index, not an equal copy.
    const auto stream = assets.get(assets.key_at(i));
    ASSERT_TRUE(stream.has_value()) << assets.key_at(i);
    EXPECT_EQ(stream->data(), assets.stream_at(i).data());
  }
  for (const auto& [key, path] : files) {
    const auto bytes = quarn::brotli_decompress(*assets.get(key));
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(*bytes, read_file(path)) << key;
  }
  using namespace std::string_view_literals;
  // Near misses must not match: no leading slash, wrong case, a trailing slash, a folder, a file
  // from another folder, a shorter name, and a key with an embedded NUL (kept because the sv
  // literal carries its length).
  for (const std::string_view missing : {""sv, "/"sv, "a.js"sv, "/A.js"sv, "/a.js/"sv, "/lib"sv, "/nested/same-a.txt"sv,
                                         "/index.htm"sv, "/index.html\0x"sv}) {
    EXPECT_FALSE(assets.get(missing).has_value()) << missing;
  }
}

TEST(FixtureBundle, IdenticalFilesShareOneStream) {
  const auto assets = quarn::fixture_bundle();
  const auto a = assets.get("/same-a.txt");
  const auto b = assets.get("/nested/same-b.txt");
  const auto other = assets.get("/other.txt");
  ASSERT_TRUE(a && b && other);
  // Identical files point at one stored stream, while different content has its own.
  EXPECT_EQ(a->data(), b->data());
  EXPECT_EQ(a->size(), b->size());
  EXPECT_NE(a->data(), other->data());
}

TEST(FixtureBundle, EmptyFileRoundTrips) {
  const auto stream = quarn::fixture_bundle().get("/empty.txt");
  ASSERT_TRUE(stream.has_value());
  const auto bytes = quarn::brotli_decompress(*stream);
  ASSERT_TRUE(bytes.has_value());
  // An empty file still has a stream, and it decodes to an empty body.
  EXPECT_TRUE(bytes->empty());
}

TEST(FixtureBundle, ScriptHashListHasOneSortedEntryPerScript) {
  const auto assets = quarn::fixture_bundle();
  std::vector<std::string> expected;
  // One of the scripts is in a subfolder, so the hash list covers nested files too.
  for (const char* file : {"a.js", "b.js", "lib/c.js"}) {
    expected.push_back(sha256_source(read_file(fs::path(QUARN_FIXTURE_BUNDLE_DIR) / file)));
  }
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> actual(assets.script_hashes().begin(), assets.script_hashes().end());
  EXPECT_EQ(actual, expected);
  // A known digest pins the text form: quotes, prefix and standard base64 with padding.
  EXPECT_EQ(sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(FixtureBundle, SubfolderPageAndFallbacks) {
  const auto assets = quarn::fixture_bundle();
  EXPECT_EQ(quarn::resolve_asset_key(assets, "/page"), "/page/index.html");
  EXPECT_EQ(quarn::resolve_asset_key(assets, "/page/"), "/page/index.html");
  EXPECT_EQ(quarn::resolve_asset_key(assets, "/lib/../a.js"), "/index.html");
  // Only ".html" is tried for a path without an extension: "/lib/c" does not find "/lib/c.js" and
  // falls back to the start page.
  EXPECT_EQ(quarn::resolve_asset_key(assets, "/lib/c"), "/index.html");
}

// The decoder refuses a stream cut short, extra bytes after the end, input that is not brotli, and
// empty input.
TEST(Brotli, DamagedStreamsAreRefused) {
  const auto assets = quarn::fixture_bundle();
  const auto stream = *assets.get("/same-a.txt");
  std::vector<std::uint8_t> bytes(stream.begin(), stream.end());
  // Cut short.
  EXPECT_FALSE(quarn::brotli_decompress(std::span(bytes).first(bytes.size() - 1)).has_value());
  // Trailing garbage.
  auto longer = bytes;
  longer.push_back(0x42);
  EXPECT_FALSE(quarn::brotli_decompress(longer).has_value());
  // Not brotli at all.
  const std::vector<std::uint8_t> junk = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(quarn::brotli_decompress(junk).has_value());
  EXPECT_FALSE(quarn::brotli_decompress({}).has_value());
}

}  // namespace
