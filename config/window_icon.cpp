/*
 * Decodes an image file into tightly packed 8-bit RGBA rows through a GdkPixbuf loader, giving no
 * icon on any failure along the way. The loader decodes the bytes, a copy with an added alpha
 * channel guarantees four channels, and each row is then copied without the pixbuf's row padding.
 */
#include "config/window_icon.hpp"

#include "host/framework/gobject_ref.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace velmora {

std::optional<WindowIcon> decode_window_icon(std::span<const std::uint8_t> image) {
  if (image.empty()) return std::nullopt;
  const auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  // A failed write closes the loader itself; closing it again would only complain.
  const bool written = gdk_pixbuf_loader_write(loader.get(), image.data(), image.size(), nullptr) != FALSE;
  if (!written || gdk_pixbuf_loader_close(loader.get(), nullptr) == FALSE) return std::nullopt;

  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  // Only 8 bits per sample is accepted, because the copy below treats every channel as one byte.
  if (decoded == nullptr || gdk_pixbuf_get_bits_per_sample(decoded) != 8) return std::nullopt;
  // A copy with an alpha channel, whatever the file had.
  const auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!pixbuf) return std::nullopt;

  WindowIcon icon;
  icon.width = gdk_pixbuf_get_width(pixbuf.get());
  icon.height = gdk_pixbuf_get_height(pixbuf.get());
  // Rowstride can be larger than width × 4. For a 30-pixel row only 120 bytes are taken from each
  // stride, so the output holds no padding between rows.
  const auto row_bytes = static_cast<std::size_t>(icon.width) * 4;
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  icon.rgba.resize(row_bytes * static_cast<std::size_t>(icon.height));
  for (int y = 0; y < icon.height; ++y) {
    std::copy_n(pixels + static_cast<std::size_t>(y) * stride, row_bytes,
                icon.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row_bytes));
  }
  return icon;
}

std::optional<WindowIcon> load_default_window_icon() { return decode_window_icon(default_window_icon_png()); }

}  // namespace velmora
