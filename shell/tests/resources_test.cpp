// Checks the compiled Windows resource file (not the script): icon group, icons, version block and
// manifest, as Windows will read them from the executable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Windows resource type ordinals for icons, the icon group, the version block and the manifest, as
// parse_res reports them in Resource::type.
constexpr std::uint16_t TYPE_ICON = 3, TYPE_GROUP_ICON = 14, TYPE_VERSION = 16, TYPE_MANIFEST = 24;
constexpr std::uint16_t ENGLISH_US = 1033;

// A missing file gives an empty vector rather than an exception, so callers check the size or let
// the first le16/le32 read throw.
Bytes read_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bounds check makes a truncated file throw out_of_range and fail the test instead of reading
// past the end; bytes 0x34 0x12 give 0x1234.
std::uint16_t le16(const Bytes& b, std::size_t at) {
  if (at + 2 > b.size()) throw std::out_of_range("le16");
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Low half first, both halves checked by le16: bytes BD 04 EF FE give 0xFEEF04BD.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return le16(b, at) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}
// Rounds up to a multiple of four, the alignment of .res headers and version nodes: 5 gives 8, 8
// stays 8.
std::size_t align4(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

struct Resource {
  std::uint16_t type = 0;  // ordinal; named types do not occur here
  std::uint16_t id = 0;
  std::uint16_t language = 0;
  Bytes data;
};

// Reads an ordinal (0xFFFF, id) or a UTF-16 name; names are returned as id 0.
std::uint16_t read_name(const Bytes& b, std::size_t& at) {
  // Ordinal form: a 0xFFFF marker followed by the id, four bytes in all.
  if (le16(b, at) == 0xFFFF) {
    const std::uint16_t id = le16(b, at + 2);
    at += 4;
    return id;
  }
  while (le16(b, at) != 0) at += 2;
  at += 2;
  return 0;
}

// Each entry starts with a 32-bit data size and header size, then type and name; after alignment
// come a 32-bit data version and 16-bit memory flags, which is why the language is read at p + 6.
std::vector<Resource> parse_res(const Bytes& b) {
  std::vector<Resource> out;
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    const std::uint32_t data_size = le32(b, at);
    const std::uint32_t header_size = le32(b, at + 4);
    std::size_t p = at + 8;
    Resource r;
    r.type = read_name(b, p);
    r.id = read_name(b, p);
    p = align4(p);
    r.language = le16(b, p + 6);
    // The data is located from header_size, not from p, so header fields after the language are
    // never parsed.
    const std::size_t data_at = at + header_size;
    if (data_at + data_size > b.size()) throw std::out_of_range("resource data");
    r.data.assign(b.begin() + static_cast<std::ptrdiff_t>(data_at),
                  b.begin() + static_cast<std::ptrdiff_t>(data_at + data_size));
    // An entry with type 0, id 0 and no data marks the start of the .res file and is not a
    // resource, so the tests never see it.
    if (!(r.type == 0 && r.id == 0 && data_size == 0)) out.push_back(std::move(r));  // leading null
    // The next entry starts at the next four-byte boundary after the data: data ending at offset
    // 0x235 puts it at 0x238.
    at = align4(data_at + data_size);
  }
  return out;
}

const Resource* find(const std::vector<Resource>& all, std::uint16_t type, std::uint16_t id) {
  for (const auto& r : all) {
    if (r.type == type && r.id == id) return &r;
  }
  return nullptr;
}

// One node of a version resource: key, value bytes, children.
struct VersionNode {
  std::u16string key;
  std::uint16_t type = 0;
  Bytes value;
  std::vector<VersionNode> children;
};

// Reads the node's total length (children included), its value length and type, the
// zero-terminated UTF-16 key, the value after four-byte alignment, then each child recursively
// until the total length is used.
VersionNode parse_version_node(const Bytes& b, std::size_t at) {
  VersionNode node;
  const std::size_t end = at + le16(b, at);
  const std::uint16_t value_length = le16(b, at + 2);
  node.type = le16(b, at + 4);
  std::size_t p = at + 6;
  while (le16(b, p) != 0) {
    node.key.push_back(static_cast<char16_t>(le16(b, p)));
    p += 2;
  }
  p = align4(p + 2);
  // A text length counts UTF-16 units, so a length of 10 means 20 bytes, while the root's binary
  // length of 52 means 52 bytes.
  const std::size_t value_bytes = node.type == 1 ? 2u * value_length : value_length;
  node.value.assign(b.begin() + static_cast<std::ptrdiff_t>(p),
                    b.begin() + static_cast<std::ptrdiff_t>(p + value_bytes));
  p = align4(p + value_bytes);
  // Each child's own length, rounded up to four, moves p to the next child until this node's end.
  while (p < end) {
    node.children.push_back(parse_version_node(b, p));
    p = align4(p + le16(b, p));
  }
  return node;
}

std::u16string text_value(const VersionNode& node) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) {
    const auto c = static_cast<char16_t>(node.value[i] | node.value[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

class WindowsResources : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp skips every test of the fixture when no resource compiler was found,
    // instead of each failing on a missing file.
    if (!QUARN_HAVE_WINDRES) {
      GTEST_SKIP() << "x86_64-w64-mingw32-windres was not found when the build was configured, so "
                      "no resource file was compiled (Debian package binutils-mingw-w64-x86-64)";
    }
    const Bytes file = read_bytes(QUARN_WINDOWS_RES);
    ASSERT_FALSE(file.empty()) << QUARN_WINDOWS_RES;
    resources = parse_res(file);
  }
  std::vector<Resource> resources;
};

// The list is compared in order, so the entries must also appear in the file in this order, and
// each must carry US English.
TEST_F(WindowsResources, HoldsExactlyTheIconsVersionAndManifest) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> seen;
  for (const auto& r : resources) {
    seen.emplace_back(r.type, r.id);
    EXPECT_EQ(r.language, ENGLISH_US) << "type " << r.type << " id " << r.id;
  }
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
      {TYPE_ICON, 1}, {TYPE_ICON, 2},           {TYPE_ICON, 3},    {TYPE_ICON, 4},    {TYPE_ICON, 5},
      {TYPE_ICON, 6}, {TYPE_GROUP_ICON, 32512}, {TYPE_VERSION, 1}, {TYPE_MANIFEST, 1}};
  EXPECT_EQ(seen, expected);
}

// The group data is a six-byte header (reserved 0, type 1, count) and a 14-byte entry per image:
// width, height, colour count, reserved, planes, bits per pixel, 32-bit size and 16-bit resource
// id, so 6 + 6 * 14 = 90 bytes.
TEST_F(WindowsResources, IconGroupListsSixPngImages) {
  const Resource* group = find(resources, TYPE_GROUP_ICON, 32512);
  ASSERT_NE(group, nullptr);
  const Bytes& g = group->data;
  ASSERT_EQ(g.size(), 6u + 6u * 14u);
  EXPECT_EQ(le16(g, 0), 0);
  EXPECT_EQ(le16(g, 2), 1);
  ASSERT_EQ(le16(g, 4), 6);

  const Bytes ico = read_bytes(QUARN_ICON_FILE);
  const int sides[] = {16, 24, 32, 48, 64, 256};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("icon " + std::to_string(i + 1));
    const std::size_t e = 6 + 14 * static_cast<std::size_t>(i);
    // The one-byte width and height fields cannot hold 256, so it is stored as 0.
    const int directory_side = sides[i] == 256 ? 0 : sides[i];
    EXPECT_EQ(g[e], directory_side);
    EXPECT_EQ(g[e + 1], directory_side);
    EXPECT_EQ(g[e + 2], 0);         // no palette
    EXPECT_EQ(le16(g, e + 4), 1);   // planes
    EXPECT_EQ(le16(g, e + 6), 32);  // bits per pixel
    const std::uint16_t id = le16(g, e + 12);
    EXPECT_EQ(id, i + 1);

    const Resource* icon = find(resources, TYPE_ICON, id);
    ASSERT_NE(icon, nullptr);
    const Bytes& png = icon->data;
    EXPECT_EQ(le32(g, e + 8), png.size());
    // 33 bytes cover the 8-byte signature and the IHDR chunk's length, type and 13 data bytes, so
    // the width at 16, height at 20, bit depth at 24 and colour type at 25 are in range.
    ASSERT_GE(png.size(), 33u);
    static const std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_EQ(std::memcmp(png.data(), SIGNATURE, 8), 0);
    auto be32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), static_cast<std::uint32_t>(sides[i]));  // IHDR width
    EXPECT_EQ(be32(20), static_cast<std::uint32_t>(sides[i]));  // IHDR height
    EXPECT_EQ(png[24], 8);                                      // bit depth
    EXPECT_EQ(png[25], 6);                                      // RGBA

    // The payload is the icon file's image, byte for byte.
    const std::size_t d = 6 + 16 * static_cast<std::size_t>(i);
    // The .ico directory entries are 16 bytes, holding a file offset where the group holds a
    // resource id; entry i starts at 6 + 16 * i, with its size at +8 and offset at +12.
    const std::uint32_t size = le32(ico, d + 8), offset = le32(ico, d + 12);
    ASSERT_LE(offset + size, ico.size());
    EXPECT_TRUE(Bytes(ico.begin() + offset, ico.begin() + offset + size) == png);
  }
}

// The root value is the 52-byte fixed file info, thirteen 32-bit fields: signature, structure
// version, file version high and low, product version high and low, flags mask, flags, OS, file
// type, subtype and date high and low.
TEST_F(WindowsResources, VersionBlockCarriesNumbersAndStrings) {
  const Resource* version = find(resources, TYPE_VERSION, 1);
  ASSERT_NE(version, nullptr);
  const VersionNode root = parse_version_node(version->data, 0);
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  ASSERT_EQ(root.value.size(), 52u);
  const Bytes& f = root.value;
  EXPECT_EQ(le32(f, 0), 0xFEEF04BDu);
  EXPECT_EQ(le32(f, 8), 0x00010000u);   // file version 1.0
  EXPECT_EQ(le32(f, 12), 0x00000000u);  // .0.0
  EXPECT_EQ(le32(f, 16), 0x00010000u);  // product version 1.0
  EXPECT_EQ(le32(f, 20), 0x00000000u);
  EXPECT_EQ(le32(f, 24), 0x3Fu);     // flags mask
  EXPECT_EQ(le32(f, 28), 0u);        // flags
  EXPECT_EQ(le32(f, 32), 0x40004u);  // VOS_NT_WINDOWS32
  EXPECT_EQ(le32(f, 36), 1u);        // VFT_APP
  EXPECT_EQ(le32(f, 40), 0u);        // subtype
  EXPECT_EQ(le32(f, 44), 0u);        // date
  EXPECT_EQ(le32(f, 48), 0u);

  ASSERT_EQ(root.children.size(), 2u);
  const VersionNode& strings = root.children[0];
  EXPECT_EQ(strings.key, u"StringFileInfo");
  ASSERT_EQ(strings.children.size(), 1u);
  const VersionNode& table = strings.children[0];
  // The key is the language 0000 followed by the code page 04b0 (1200) in hex, matching the
  // Translation value below.
  EXPECT_EQ(table.key, u"000004b0");
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {u"CompanyName", u"HOLLBRAND"}, {u"FileDescription", u"Quarn Fit"},
      {u"FileVersion", u"1.0.0"},     {u"LegalCopyright", u"\u00a9 2026 HOLLBRAND"},
      {u"ProductName", u"Quarn Fit"}, {u"ProductVersion", u"1.0.0"}};
  std::vector<std::pair<std::u16string, std::u16string>> actual;
  for (const auto& s : table.children) actual.emplace_back(s.key, text_value(s));
  // Compared as an ordered list, so the table must hold exactly these entries in exactly this
  // order.
  EXPECT_TRUE(actual == expected);

  const VersionNode& vars = root.children[1];
  EXPECT_EQ(vars.key, u"VarFileInfo");
  ASSERT_EQ(vars.children.size(), 1u);
  EXPECT_EQ(vars.children[0].key, u"Translation");
  EXPECT_EQ(vars.children[0].value, (Bytes{0x00, 0x00, 0xb0, 0x04}));  // language 0, code page 1200
}

// The manifest is checked by substring search over its raw text, not parsed as XML, so attribute
// order and spacing do not matter.
TEST_F(WindowsResources, ManifestOnlyDependsOnCommonControls) {
  const Resource* manifest = find(resources, TYPE_MANIFEST, 1);
  ASSERT_NE(manifest, nullptr);
  const std::string text(manifest->data.begin(), manifest->data.end());
  for (const char* part : {"manifestVersion=\"1.0\"", "name=\"Microsoft.Windows.Common-Controls\"", "type=\"win32\"",
                           "version=\"6.0.0.0\"", "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"",
                           "language=\"*\""}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  // Exactly one dependency element and one assemblyIdentity element may occur anywhere in the
  // text.
  EXPECT_EQ(count("<dependency>"), 1u);
  EXPECT_EQ(count("<assemblyIdentity"), 1u);
  for (const char* absent : {"requestedExecutionLevel", "dpiAware", "supportedOS", "trustInfo"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

}  // namespace
