/*
 * Tests window-icon decoding. The embedded default icon must decode to 32×32 RGBA, and an RGB
 * image must gain full alpha. Malformed PNG data must yield no icon without writing anything to
 * standard error.
 */
#include "config/window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// Pixels are stored row by row, four bytes each, with alpha last. Pixel (16, 16) in a 32-wide icon
// reads index (16 × 32 + 16) × 4 + 3 = 2115.
std::uint8_t alpha_at(const WindowIcon& icon, int x, int y) {
  return icon.rgba[static_cast<std::size_t>((y * icon.width + x) * 4 + 3)];
}

TEST(WindowIcon, EmbeddedIconDecodesToRgba) {
  const std::optional<WindowIcon> icon = load_default_window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  ASSERT_EQ(icon->rgba.size(), 32u * 32u * 4u);
  EXPECT_EQ(alpha_at(*icon, 0, 0), 0);  // the rounded corner is see-through
  EXPECT_EQ(alpha_at(*icon, 16, 16), 255);
}

TEST(WindowIcon, ImagesWithoutAlphaBecomeOpaque) {
  const std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> rgb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2),
                                                                  &g_object_unref);
  // The pixbuf has no alpha channel, so the fill's low byte is dropped and every pixel holds 0x12,
  // 0x11, 0x10.
  gdk_pixbuf_fill(rgb.get(), 0x12111000);
  gchar* buffer = nullptr;
  gsize size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(rgb.get(), &buffer, &size, "png", nullptr, nullptr));
  // Takes ownership of the encoded PNG so that g_free releases it when the test ends.
  const std::unique_ptr<gchar, decltype(&g_free)> png(buffer, &g_free);

  const auto icon = decode_window_icon({reinterpret_cast<const std::uint8_t*>(png.get()), size});
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 3);
  EXPECT_EQ(icon->height, 2);
  for (int i = 0; i < 6; ++i) {
    // Each of the 3 × 2 pixels must come out as its colour plus alpha 0xff.
    EXPECT_EQ(std::vector<std::uint8_t>(icon->rgba.begin() + i * 4, icon->rgba.begin() + i * 4 + 4),
              (std::vector<std::uint8_t>{0x12, 0x11, 0x10, 0xff}));
  }
}

TEST(WindowIcon, UnreadableImagesGiveNoIconAndNoMessage) {
  const auto png = default_window_icon_png();
  std::vector<std::uint8_t> scrambled(png.begin(), png.end());
  for (std::size_t i = 40; i + 12 < scrambled.size(); ++i) scrambled[i] ^= 0x5a;  // chunks after the header
  std::vector<std::uint8_t> bad_header(png.begin(), png.end());
  bad_header[19] = 0;  // a width of 0 no longer matches the header's checksum
  const std::vector<std::vector<std::uint8_t>> broken{
      {}, {1, 2, 3, 4, 5, 6, 7, 8}, {png.begin(), png.begin() + 8}, scrambled, bad_header,
  };
  // The broken inputs are: empty data, eight arbitrary bytes, the first eight bytes of the real
  // icon, and the two corrupted copies.
  for (const auto& bytes : broken) {
    SCOPED_TRACE(bytes.size());
    ::testing::internal::CaptureStderr();
    // Standard error is captured around each decode to show that a failure stays silent.
    EXPECT_FALSE(decode_window_icon(bytes));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
}  // namespace velmora
