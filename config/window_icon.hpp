#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

struct WindowIcon {
  std::vector<std::uint8_t> rgba;  // width × height pixels, rows top to bottom, 4 bytes each
  int width = 0;
  int height = 0;
};

// Decodes an image file (the embedded icon is a PNG) to RGBA; none when it cannot be read.
std::optional<WindowIcon> decode_window_icon(std::span<const std::uint8_t> image);

// The program's own 32-pixel icon, embedded when the program is built.
std::span<const std::uint8_t> default_window_icon_png();

// Any failure leaves the program without an icon of its own, silently.
std::optional<WindowIcon> load_default_window_icon();

}  // namespace velmora
