/*
 * Tests how icon bitmaps become RGBA pixels and how window icons load from icon files. A table
 * checks icon_from_bitmaps: colour bytes are swapped from BGRA to RGBA, and a pixel's own alpha is
 * kept when any pixel has one, otherwise alpha comes from the mask. make_ico and make_dib build
 * little-endian icon files in memory: a 6-byte header, one 16-byte directory entry per image, then
 * bitmaps stored bottom-up with a colour part and a 1-bit mask, each row padded to 4 bytes. Those
 * files drive load_window_icon_from through bit depths, size choice with scaling and damaged
 * input. The built-in icon is checked through load_default_window_icon.
 */
#include "app/icon.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using quarn::icon_from_bitmaps;
using quarn::load_window_icon_from;

struct RulesCase {
  const char* name;
  std::uint32_t width, height;
  std::optional<Bytes> color;  // BGRA, rows from the top
  // Four bytes per pixel, of which only the first is read: 0 makes the pixel opaque, and any other
  // value makes it transparent.
  std::optional<Bytes> mask;
  std::optional<Bytes> rgba;  // expected result, or nothing
  // Compared only when rgba is empty.
  const char* error;
};

// For example, in the case "alpha from mask" the pixel BGRA 10,20,30,0 with mask byte 0 becomes
// RGBA 30,20,10,255. In the first case the alphas 0 and 128 are kept even though the all-zero mask
// would make both pixels opaque. A mask shorter than the image leaves the pixels it does not cover
// transparent.
TEST(IconPixelRules, Table) {
  const RulesCase cases[] = {
      {"own alpha kept, mask not read", 2, 1, Bytes{10, 20, 30, 0, 40, 50, 60, 128}, Bytes{0, 0, 0, 0, 0, 0, 0, 0},
       Bytes{30, 20, 10, 0, 60, 50, 40, 128}, ""},
      {"own alpha without any mask", 1, 1, Bytes{1, 2, 3, 255}, std::nullopt, Bytes{3, 2, 1, 255}, ""},
      {"alpha from mask: black opaque, white transparent", 2, 1, Bytes{10, 20, 30, 0, 40, 50, 60, 0},
       Bytes{0, 0, 0, 0, 255, 255, 255, 0}, Bytes{30, 20, 10, 255, 60, 50, 40, 0}, ""},
      {"only the mask's first byte counts", 2, 1, Bytes{1, 2, 3, 0, 4, 5, 6, 0}, Bytes{0, 255, 255, 255, 1, 0, 0, 0},
       Bytes{3, 2, 1, 255, 6, 5, 4, 0}, ""},
      {"mixed mask over two rows", 2, 2, Bytes{1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0, 4, 4, 4, 0},
       Bytes{255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0},
       Bytes{1, 1, 1, 0, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 0}, ""},
      {"shorter mask covers only its pixels", 2, 1, Bytes{1, 2, 3, 0, 4, 5, 6, 0}, Bytes{0, 0, 0, 0},
       Bytes{3, 2, 1, 255, 6, 5, 4, 0}, ""},
      {"all alpha 0 and no mask", 1, 1, Bytes{1, 2, 3, 0}, std::nullopt, std::nullopt,
       "the mask bitmap could not be read"},
      {"no colour bitmap", 1, 1, std::nullopt, Bytes{0, 0, 0, 0}, std::nullopt, "monochrome icons are not supported"},
      {"colour bitmap of the wrong size", 2, 2, Bytes{1, 2, 3, 4}, std::nullopt, std::nullopt,
       "the colour bitmap could not be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = icon_from_bitmaps(c.width, c.height, c.color, c.mask);
    if (c.rgba) {
      ASSERT_TRUE(result.icon.has_value()) << result.error;
      EXPECT_EQ(result.icon->rgba, *c.rgba);
      EXPECT_EQ(result.icon->width, c.width);
      EXPECT_EQ(result.icon->height, c.height);
    } else {
      EXPECT_FALSE(result.icon.has_value());
      EXPECT_EQ(result.error, c.error);
    }
  }
}

// --- icon files built in the test ---------------------------------------------------------------

void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, static_cast<std::uint16_t>(v));
  put16(b, static_cast<std::uint16_t>(v >> 16));
}

struct Image {
  std::uint8_t side;  // 0 for 256
  std::uint16_t bits;
  Bytes payload;
};

// The header is reserved 0, type 1 and the image count. Each entry holds width, height, colour
// count 0, reserved 0, planes 1, bit count, payload size and offset. Byte 2 is therefore the type,
// and byte 18 is the low byte of the first entry's offset.
Bytes make_ico(const std::vector<Image>& images) {
  Bytes file;
  put16(file, 0);
  put16(file, 1);
  put16(file, static_cast<std::uint16_t>(images.size()));
  // Payloads start right after the directory. With two images the first is at 6 + 32 = 38, and the
  // second follows at 38 plus the first payload's size.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const auto& img : images) {
    file.push_back(img.side);
    file.push_back(img.side);
    file.push_back(0);
    file.push_back(0);
    put16(file, 1);
    put16(file, img.bits);
    put32(file, static_cast<std::uint32_t>(img.payload.size()));
    put32(file, offset);
    offset += static_cast<std::uint32_t>(img.payload.size());
  }
  for (const auto& img : images) file.insert(file.end(), img.payload.begin(), img.payload.end());
  return file;
}

// A bitmap as icon files store it. pixels: one value per pixel from the top (BGRA for 32 bits,
// BGR for 24, a palette index otherwise); mask: one bit per pixel from the top (1 transparent).
Bytes make_dib(std::uint32_t w, std::uint32_t h, std::uint16_t bits, const std::vector<Bytes>& pixels,
               const std::vector<int>& mask, const std::vector<Bytes>& palette = {}) {
  // A 40-byte bitmap header. Its height is twice the image height because the colour rows and the
  // mask rows are stacked. The six zero words fill the remaining header fields.
  Bytes b;
  put32(b, 40);
  put32(b, w);
  put32(b, 2 * h);
  put16(b, 1);
  put16(b, bits);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  // Each palette entry is stored as its three given bytes plus one zero byte.
  for (const auto& entry : palette) {
    b.insert(b.end(), entry.begin(), entry.end());
    b.push_back(0);
  }
  // Rows are padded to whole 32-bit words. For example, w = 2 at 24 bits uses 6 bytes and pads
  // them to 8.
  const std::size_t stride = ((w * bits + 31) / 32) * 4;
  // y counts down from h - 1, so the bottom row is written first, as the format stores it.
  for (std::uint32_t y = h; y-- > 0;) {
    Bytes row(stride, 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      const Bytes& p = pixels[y * w + x];
      if (bits >= 24) {
        std::copy(p.begin(), p.end(), row.begin() + x * (bits / 8));
      } else {
        const std::size_t bit = x * bits;
        // Indices are packed high bits first. At 4 bits, x = 0 shifts by 4 into the high nibble
        // and x = 1 shifts by 0 into the low one.
        row[bit / 8] |= static_cast<std::uint8_t>(p[0] << (8 - bits - bit % 8));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  // The mask uses 1 bit per pixel, padded the same way, so a 2-pixel row takes 4 bytes.
  const std::size_t mask_stride = ((w + 31) / 32) * 4;
  for (std::uint32_t y = h; y-- > 0;) {
    Bytes row(mask_stride, 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      // Pixel 0 takes bit 0x80 of its byte, and a set bit marks the pixel transparent.
      if (mask[y * w + x]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// The mask {0,1,1,0} makes the second and third pixels transparent, so their alpha becomes 0 and
// the others become 255.
TEST(IconFile, DibWithoutAlphaTakesTransparencyFromItsMask) {
  const Bytes ico = make_ico(
      {{2, 32, make_dib(2, 2, 32, {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 3, 0}}, {0, 1, 1, 0})}});
  const auto icon = load_window_icon_from(ico, 2);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->rgba, (Bytes{30, 20, 10, 255, 60, 50, 40, 0, 90, 80, 70, 0, 3, 2, 1, 255}));
}

// Alpha 77 is kept even though the mask bit marks the pixel transparent.
TEST(IconFile, DibWithAlphaKeepsIt) {
  const Bytes ico = make_ico({{1, 32, make_dib(1, 1, 32, {{10, 20, 30, 77}}, {1})}});
  const auto icon = load_window_icon_from(ico, 1);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->rgba, (Bytes{30, 20, 10, 77}));
}

// At 24 bits the alpha comes from the mask, just as for 32 bits without alpha. At 4 bits, index 3
// looks up the palette entry BGR 200,100,50 and comes out as RGBA 50,100,200.
TEST(IconFile, TwentyFourBitAndPaletteDibs) {
  const Bytes ico24 =
      make_ico({{2, 24, make_dib(2, 2, 24, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}, {0, 1, 1, 0})}});
  const auto icon24 = load_window_icon_from(ico24, 2);
  ASSERT_TRUE(icon24.has_value());
  EXPECT_EQ(icon24->rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 255}));

  std::vector<Bytes> palette(16, Bytes{0, 0, 0});
  palette[3] = {200, 100, 50};
  palette[7] = {9, 8, 7};
  const Bytes ico4 = make_ico({{2, 4, make_dib(2, 2, 4, {{3}, {7}, {7}, {3}}, {0, 0, 1, 0}, palette)}});
  const auto icon4 = load_window_icon_from(ico4, 2);
  ASSERT_TRUE(icon4.has_value());
  EXPECT_EQ(icon4->rgba, (Bytes{50, 100, 200, 255, 7, 8, 9, 255, 7, 8, 9, 0, 50, 100, 200, 255}));
}

// A 1-bit image with a two-colour palette yields no icon at all.
TEST(IconFile, MonochromeIconGivesNoIcon) {
  const Bytes ico = make_ico({{2, 1, make_dib(2, 1, 1, {{1}, {0}}, {0, 0}, {{0, 0, 0}, {255, 255, 255}})}});
  EXPECT_FALSE(load_window_icon_from(ico, 2).has_value());
}

TEST(IconFile, PicksTheClosestImageAndScalesIt) {
  // A 1 px red image and a 4 px blue one: 2 px and 4 px requests use the blue one, scaled to the
  // request; a request larger than every image enlarges the largest.
  const Bytes red = make_dib(1, 1, 32, {{0, 0, 255, 255}}, {0});
  const Bytes blue = make_dib(4, 4, 32, std::vector<Bytes>(16, Bytes{255, 0, 0, 255}), std::vector<int>(16, 0));
  const Bytes ico = make_ico({{1, 32, red}, {4, 32, blue}});
  for (int size : {2, 4, 6}) {
    SCOPED_TRACE(size);
    const auto icon = load_window_icon_from(ico, size);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(size));
    EXPECT_EQ(icon->height, static_cast<std::uint32_t>(size));
    ASSERT_EQ(icon->rgba.size(), static_cast<std::size_t>(size * size * 4));
    // The first pixel is blue, the BGRA value 255,0,0,255 read as RGBA, which proves the 4 px
    // image was the one scaled.
    EXPECT_EQ(Bytes(icon->rgba.begin(), icon->rgba.begin() + 4), (Bytes{0, 0, 255, 255}));
  }
  const auto one = load_window_icon_from(ico, 1);
  ASSERT_TRUE(one.has_value());
  // A 1 px request takes the red image as it is, without scaling.
  EXPECT_EQ(one->rgba, (Bytes{255, 0, 0, 255}));
}

TEST(IconFile, DamagedFilesGiveNoIcon) {
  const Bytes good = make_ico({{1, 32, make_dib(1, 1, 32, {{1, 2, 3, 4}}, {0})}});
  Bytes wrong_type = good;
  wrong_type[2] = 2;  // a cursor file
  Bytes outside = good;
  // Byte 18 is the low byte of the only entry's offset, and 0xff there points past the end of this
  // small file.
  outside[6 + 12] = 0xff;  // image offset beyond the file
  Bytes truncated(good.begin(), good.end() - 10);
  Bytes huge = make_ico({{0, 32, make_dib(1, 1, 32, {{1, 2, 3, 4}}, {0})}});
  // Byte 22 is where the only payload starts, so bytes 26 and 27 are the low half of the bitmap's
  // width. Width 1 becomes 0xFFFF, which is 65535.
  huge[6 + 16 + 4] = 0xff;  // width of the bitmap far beyond any icon
  huge[6 + 16 + 5] = 0xff;
  // When no icon is embedded, this case becomes a second empty file.
  Bytes broken_png = quarn::embedded_icon_file().empty()
                         ? Bytes{}
                         : Bytes(quarn::embedded_icon_file().begin(), quarn::embedded_icon_file().end());
  // Damage the compressed data of every image: the PNGs no longer decode.
  for (std::size_t i = 200; i < broken_png.size(); i += 97) broken_png[i] ^= 0x5a;

  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"not an icon", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"cursor file", wrong_type},
      {"image outside the file", outside},
      {"truncated bitmap", truncated},
      {"oversized bitmap", huge},
      {"damaged PNG images", broken_png},
      {"no images", Bytes{0, 0, 1, 0, 0, 0}},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_FALSE(load_window_icon_from(bytes, 32).has_value()) << name;
  }
}

// Requests of zero or less give 32 px, and every other size is returned exactly, including 300,
// which is above 256. Byte 3 is the alpha of the top-left corner pixel. For side 32, the middle
// pixel's alpha is at (16 * 32 + 16) * 4 + 3 = 2115.
TEST(DefaultWindowIcon, ApplicationIconAtRequestedSizes) {
  for (const auto& [requested, side] : std::vector<std::pair<int, std::uint32_t>>{
           {32, 32}, {0, 32}, {-7, 32}, {16, 16}, {20, 20}, {48, 48}, {256, 256}, {300, 300}}) {
    SCOPED_TRACE(requested);
    const auto icon = quarn::load_default_window_icon(requested);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, side);
    EXPECT_EQ(icon->height, side);
    ASSERT_EQ(icon->rgba.size(), std::size_t{side} * side * 4);
    // Rounded corners are transparent, the middle of the tile is opaque.
    EXPECT_EQ(icon->rgba[3], 0);
    const std::size_t middle = (std::size_t{side} / 2 * side + side / 2) * 4;
    EXPECT_EQ(icon->rgba[middle + 3], 255);
  }
}

}  // namespace
