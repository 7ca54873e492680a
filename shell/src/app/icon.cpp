/*
 * Turns an icon file (the ICO container) into a square RGBA window icon of a requested side.
 * read_directory checks the header and collects the entries whose data lies inside the file, and
 * best_entry picks one for the wanted side. That image is decoded either as PNG through libpng or
 * as a bottom-up device-independent bitmap, both into top-down BGRA colour and mask bitmaps. When
 * their size differs from the side they are scaled, colour by averaging and mask by nearest pixel.
 * icon_from_bitmaps then takes alpha from the mask when the colour has none and reorders the bytes
 * to RGBA.
 */
#include "app/icon.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace quarn {

namespace {

// Nothing larger is a plausible icon; refusing it keeps a damaged file from asking for gigabytes.
constexpr std::uint32_t MAX_ICON_SIDE = 1024;

// Icon files store numbers little-endian; these assemble them byte by byte, whatever the host's
// byte order.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct DirectoryEntry {
  std::uint32_t side;  // the directory's width, 0 meaning 256
  std::uint16_t bit_count;
  std::span<const std::uint8_t> image;
};

// Both bitmaps as 32-bit top-down BGRA, the way the pixel rules take them.
struct Bitmaps {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // No colour bitmap for a 1-bit image; no mask when the file ends before the mask rows.
  std::optional<std::vector<std::uint8_t>> color;
  std::optional<std::vector<std::uint8_t>> mask;
};

std::optional<std::vector<DirectoryEntry>> read_directory(std::span<const std::uint8_t> file) {
  // The six-byte header holds a reserved zero, type 1 for icons and the entry count; the 16-byte
  // entries follow it.
  if (file.size() < 6 || le16(&file[0]) != 0 || le16(&file[2]) != 1) return std::nullopt;
  const std::size_t count = le16(&file[4]);
  if (count == 0 || file.size() < 6 + 16 * count) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &file[6 + 16 * i];
    const std::uint32_t size = le32(e + 8);
    const std::uint32_t offset = le32(e + 12);
    // An entry whose data is empty or would run past the file is skipped rather than failing the
    // whole file; comparing size with file.size() - offset keeps offset + size from overflowing.
    if (offset > file.size() || size > file.size() - offset || size == 0) continue;
    entries.push_back({e[0] == 0 ? 256u : e[0], le16(e + 6), file.subspan(offset, size)});
  }
  if (entries.empty()) return std::nullopt;
  return entries;
}

// The smallest image at least as large as wanted (the deepest colour among equals); if every image
// is smaller, the largest.
const DirectoryEntry& best_entry(const std::vector<DirectoryEntry>& entries, std::uint32_t want) {
  const DirectoryEntry* best = &entries.front();
  // For want 32 with sides 16, 48 and 64, the fitting 48 and 64 beat 16 and 48 wins as the
  // smaller; with only 16 and 24 nothing fits and 24 wins as the larger.
  auto better = [want](const DirectoryEntry& a, const DirectoryEntry& b) {
    const bool a_fits = a.side >= want;
    const bool b_fits = b.side >= want;
    if (a_fits != b_fits) return a_fits;
    if (a.side != b.side) return a_fits ? a.side < b.side : a.side > b.side;
    // Equal sides go to the deeper colour; a full tie keeps the earlier entry, because better is
    // strict.
    return a.bit_count > b.bit_count;
  };
  for (const auto& e : entries) {
    if (better(e, *best)) best = &e;
  }
  return *best;
}

bool is_png(std::span<const std::uint8_t> image) {
  static const std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return image.size() >= 8 && std::memcmp(image.data(), SIGNATURE, 8) == 0;
}

std::optional<Bitmaps> decode_png(std::span<const std::uint8_t> image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  // Only the header is read at this point, so the size limit is checked before any pixel memory is
  // allocated.
  if (!png_image_begin_read_from_memory(&png, image.data(), image.size())) return std::nullopt;
  if (png.width == 0 || png.height == 0 || png.width > MAX_ICON_SIDE || png.height > MAX_ICON_SIDE) {
    png_image_free(&png);
    return std::nullopt;
  }
  // Asking for BGRA has libpng convert every colour type, palette and grey included, to four bytes
  // per pixel with alpha, the layout the DIB path produces too.
  png.format = PNG_FORMAT_BGRA;
  Bitmaps out;
  out.width = png.width;
  out.height = png.height;
  // A row stride of 0 in finish_read means packed rows, the layout PNG_IMAGE_SIZE counts, so the
  // buffer holds width × height × 4 bytes with the top row first.
  std::vector<std::uint8_t> color(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, color.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  // A PNG image carries its transparency in the alpha channel; the mask that goes with it is the
  // alpha reduced to one bit.
  std::vector<std::uint8_t> mask(color.size(), 0);
  for (std::size_t i = 0; i + 3 < color.size(); i += 4) {
    // A set (0xff) mask pixel stands for transparent, as it does for DIB masks: alpha 0 becomes
    // 0xff and any other alpha 0x00; the fourth mask byte stays 0.
    const std::uint8_t m = color[i + 3] == 0 ? 0xff : 0x00;
    mask[i] = mask[i + 1] = mask[i + 2] = m;
  }
  out.color = std::move(color);
  out.mask = std::move(mask);
  return out;
}

// A device-independent bitmap as stored in icon files: the header, a palette for 8 bits and fewer,
// the colour rows and then the 1-bit mask rows, both from the bottom; the header counts the height
// of both together.
std::optional<Bitmaps> decode_dib(std::span<const std::uint8_t> image) {
  // The fields used sit in the fixed 40-byte part of the bitmap header.
  if (image.size() < 40) return std::nullopt;
  const std::uint32_t header_size = le32(&image[0]);
  const auto width_signed = static_cast<std::int32_t>(le32(&image[4]));
  const auto height_signed = static_cast<std::int32_t>(le32(&image[8]));
  const std::uint16_t bit_count = le16(&image[14]);
  const std::uint32_t compression = le32(&image[16]);
  const std::uint32_t colors_used = le32(&image[32]);
  // Only uncompressed bitmaps are decoded; a longer header is allowed, because the palette is
  // placed after header_size bytes.
  if (header_size < 40 || header_size > image.size() || compression != 0) return std::nullopt;
  // The height counts colour and mask rows together, so it must be even and is halved; zero or
  // negative sizes are refused.
  if (width_signed <= 0 || height_signed <= 0 || height_signed % 2 != 0) return std::nullopt;
  const auto width = static_cast<std::uint32_t>(width_signed);
  const auto height = static_cast<std::uint32_t>(height_signed / 2);
  if (width > MAX_ICON_SIDE || height > MAX_ICON_SIDE) return std::nullopt;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24 && bit_count != 32) {
    return std::nullopt;
  }

  std::size_t palette_count = 0;
  if (bit_count <= 8) {
    // colors_used of 0 means a full palette, e.g. 16 entries of 4 bytes (blue, green, red, unused)
    // for 4 bits.
    palette_count = colors_used != 0 ? colors_used : (1u << bit_count);
    if (palette_count > (1u << bit_count)) return std::nullopt;
  }
  const std::size_t palette_at = header_size;
  const std::size_t pixels_at = palette_at + 4 * palette_count;
  // Rows are padded to whole 32-bit words: width 10 at 24 bits takes 30 bytes, rounded up to 32;
  // the 1-bit mask at width 10 takes 2, rounded up to 4.
  const std::size_t color_stride = ((static_cast<std::size_t>(width) * bit_count + 31) / 32) * 4;
  const std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t mask_at = pixels_at + color_stride * height;
  // The header and palette lie below the colour rows, so this one check keeps every colour and
  // palette read inside the image.
  if (mask_at > image.size()) return std::nullopt;

  Bitmaps out;
  out.width = width;
  out.height = height;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;

  // A mask that the file cuts short is left out rather than failing; icon_from_bitmaps then needs
  // alpha in the colour.
  if (mask_at + mask_stride * height <= image.size()) {
    std::vector<std::uint8_t> mask(pixels * 4, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
      // Rows are stored bottom-up, so target row y reads stored row height - 1 - y; within a byte
      // the high bit is the leftmost pixel.
      const std::uint8_t* row = &image[mask_at + mask_stride * (height - 1 - y)];
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool set = (row[x / 8] >> (7 - x % 8)) & 1;
        std::uint8_t* p = &mask[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = p[1] = p[2] = set ? 0xff : 0x00;
      }
    }
    out.mask = std::move(mask);
  }

  // A 1-bit image is a monochrome icon: it has no colour bitmap of its own.
  if (bit_count == 1) return out;

  std::vector<std::uint8_t> color(pixels * 4, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = &image[pixels_at + color_stride * (height - 1 - y)];
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &color[(static_cast<std::size_t>(y) * width + x) * 4];
      if (bit_count == 32) {
        // 32-bit pixels are already BGRA and keep their own alpha; 24-bit and palette pixels copy
        // three bytes and leave alpha 0 for the mask to decide.
        std::memcpy(p, row + 4 * x, 4);
      } else if (bit_count == 24) {
        std::memcpy(p, row + 3 * x, 3);
      } else {
        const std::size_t bit = static_cast<std::size_t>(x) * bit_count;
        // At 4 bits, x = 3 is bit 12: byte 1, shifted by 8 - 4 - 4 = 0, the low nibble. An index
        // beyond the palette rejects the whole image.
        const unsigned index = (row[bit / 8] >> (8 - bit_count - bit % 8)) & ((1u << bit_count) - 1);
        if (index >= palette_count) return std::nullopt;
        std::memcpy(p, &image[palette_at + 4 * index], 3);
      }
    }
  }
  out.color = std::move(color);
  return out;
}

// Averages the source pixels that each target pixel covers (for enlargement, the nearest one).
std::vector<std::uint8_t> scale_box(const std::vector<std::uint8_t>& src, std::uint32_t sw, std::uint32_t sh,
                                    std::uint32_t dw, std::uint32_t dh) {
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(dw) * dh * 4);
  for (std::uint32_t y = 0; y < dh; ++y) {
    // Each target row averages source rows [y0, y1), at least one; from 48 to 32, row 0 takes
    // source row 0 and row 1 takes rows 1 and 2.
    const std::uint32_t y0 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(y) * sh / dh);
    const std::uint32_t y1 = std::max(y0 + 1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(y + 1) * sh / dh));
    for (std::uint32_t x = 0; x < dw; ++x) {
      const std::uint32_t x0 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(x) * sw / dw);
      const std::uint32_t x1 =
          std::max(x0 + 1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(x + 1) * sw / dw));
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (std::uint32_t sy = y0; sy < y1; ++sy) {
        for (std::uint32_t sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = &src[(static_cast<std::size_t>(sy) * sw + sx) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
      std::uint8_t* q = &dst[(static_cast<std::size_t>(y) * dw + x) * 4];
      // Adding n / 2 before dividing rounds to nearest: sums 10 and 11 over n = 2 give 5 and 6.
      for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return dst;
}

// A mask stays two-valued: each target pixel takes the source pixel under its centre.
std::vector<std::uint8_t> scale_nearest(const std::vector<std::uint8_t>& src, std::uint32_t sw, std::uint32_t sh,
                                        std::uint32_t dw, std::uint32_t dh) {
  std::vector<std::uint8_t> dst(static_cast<std::size_t>(dw) * dh * 4);
  for (std::uint32_t y = 0; y < dh; ++y) {
    // The row under the centre of target row y is (2y + 1) · sh / (2 · dh); from 48 to 32, row 0
    // takes source row 0 and row 1 takes row 2.
    const auto sy = static_cast<std::uint32_t>((2 * static_cast<std::uint64_t>(y) + 1) * sh / (2 * dh));
    for (std::uint32_t x = 0; x < dw; ++x) {
      const auto sx = static_cast<std::uint32_t>((2 * static_cast<std::uint64_t>(x) + 1) * sw / (2 * dw));
      std::memcpy(&dst[(static_cast<std::size_t>(y) * dw + x) * 4], &src[(static_cast<std::size_t>(sy) * sw + sx) * 4],
                  4);
    }
  }
  return dst;
}

}  // namespace

IconConversion icon_from_bitmaps(std::uint32_t width, std::uint32_t height,
                                 std::optional<std::vector<std::uint8_t>> color_bgra,
                                 const std::optional<std::vector<std::uint8_t>>& mask_bgra) {
  // A missing colour bitmap comes from a 1-bit entry; this and a colour size that does not match
  // width × height give no icon, only a reason.
  if (!color_bgra) return {std::nullopt, "monochrome icons are not supported"};
  std::vector<std::uint8_t>& pixels = *color_bgra;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  if (pixels.size() != count * 4) return {std::nullopt, "the colour bitmap could not be read"};

  bool any_alpha = false;
  // Alpha counts as present if any pixel has a nonzero alpha byte; all zero marks a bitmap without
  // alpha, whose transparency then comes from the mask.
  for (std::size_t i = 0; i < count && !any_alpha; ++i) any_alpha = pixels[4 * i + 3] != 0;
  if (!any_alpha) {
    if (!mask_bgra) return {std::nullopt, "the mask bitmap could not be read"};
    // A mask shorter than the colour covers only its own pixels; the rest keep alpha 0.
    const std::size_t common = std::min(count, mask_bgra->size() / 4);
    for (std::size_t i = 0; i < common; ++i) {
      pixels[4 * i + 3] = (*mask_bgra)[4 * i] == 0 ? 0xff : 0x00;
    }
  }
  // Swapping bytes 0 and 2 of each pixel turns BGRA into RGBA.
  for (std::size_t i = 0; i < count; ++i) std::swap(pixels[4 * i], pixels[4 * i + 2]);
  return {RgbaIcon{std::move(pixels), width, height}, {}};
}

std::optional<RgbaIcon> load_window_icon_from(std::span<const std::uint8_t> ico_file, int size) {
  // A size of zero or less falls back to 32; a side above 1024 gives no icon.
  const std::uint32_t side = size <= 0 ? 32u : static_cast<std::uint32_t>(size);
  if (side > MAX_ICON_SIDE) return std::nullopt;
  const auto entries = read_directory(ico_file);
  if (!entries) return std::nullopt;
  const auto& entry = best_entry(*entries, side);
  auto bitmaps = is_png(entry.image) ? decode_png(entry.image) : decode_dib(entry.image);
  if (!bitmaps) return std::nullopt;

  if (bitmaps->width != side || bitmaps->height != side) {
    if (bitmaps->color) {
      bitmaps->color = scale_box(*bitmaps->color, bitmaps->width, bitmaps->height, side, side);
    }
    if (bitmaps->mask) {
      bitmaps->mask = scale_nearest(*bitmaps->mask, bitmaps->width, bitmaps->height, side, side);
    }
  }
  // The reason text of a failed conversion is dropped here; the caller sees only that there is no
  // icon.
  auto result = icon_from_bitmaps(side, side, std::move(bitmaps->color), bitmaps->mask);
  return std::move(result.icon);
}

std::optional<RgbaIcon> load_default_window_icon(int size) { return load_window_icon_from(embedded_icon_file(), size); }

}  // namespace quarn
