// The default window icon: the application icon file linked into the executable, decoded to RGBA.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarn {

struct RgbaIcon {
  std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes per pixel: red, green, blue, alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The icon size that stands in for the system's icon metric here.
inline constexpr int DEFAULT_WINDOW_ICON_SIZE = 32;

// The application icon at size x size pixels (size 0 or less means 32), or nothing when the icon
// cannot be read. Failures are not reported: a window then simply has no icon of ours.
std::optional<RgbaIcon> load_default_window_icon(int size = DEFAULT_WINDOW_ICON_SIZE);

// The same from the bytes of an .ico file.
std::optional<RgbaIcon> load_window_icon_from(std::span<const std::uint8_t> ico_file, int size);

// The bytes of shell/icons/icon.ico, linked into the executable at build time.
std::span<const std::uint8_t> embedded_icon_file();

// Turning an icon's colour and mask bitmaps (both 32-bit, rows from the top, bytes blue, green,
// red, fourth byte) into RGBA: the fourth bytes are the alpha channel unless every one of them is
// 0; only then the mask decides (a mask pixel whose first byte is 0 is opaque, any other
// transparent). Without a colour bitmap the icon is monochrome, which is not supported.
struct IconConversion {
  std::optional<RgbaIcon> icon;
  std::string error;  // set when icon is empty
};

IconConversion icon_from_bitmaps(std::uint32_t width, std::uint32_t height,
                                 std::optional<std::vector<std::uint8_t>> color_bgra,
                                 const std::optional<std::vector<std::uint8_t>>& mask_bgra);

}  // namespace quarn
