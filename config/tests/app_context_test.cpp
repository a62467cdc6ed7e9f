#include "config/app_context.hpp"

#include <gtest/gtest.h>

#include <array>

namespace velmora {
namespace {

TEST(BuildAppContext, TakesTheTableAndBuildsTheRest) {
  // A one-entry table holding the Brotli stream of "hi".
  static constexpr std::array<std::uint8_t, 6> kStored{0x8f, 0x00, 0x80, 0x68, 0x69, 0x03};
  static constexpr std::array<AssetEntry, 1> kEntries{{{"/index.html", kStored}}};
  const AppContext context = build_app_context(AssetTable(kEntries, {}, {}));

  ASSERT_EQ(context.assets.iterate().size(), 1u);
  EXPECT_EQ(context.assets.iterate()[0].stored.data(), kStored.data());
  EXPECT_EQ(context.assets.get("/index.html"), (std::vector<std::uint8_t>{'h', 'i'}));
  EXPECT_EQ(context.config.identifier, "com.kestrune.player");
  EXPECT_EQ(context.package_info.name, context.config.product_name);
  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->width, 32);
  EXPECT_EQ(context.access_policy.allowed_commands().size(), 128u);  // 123, the vault's two and the recording's three
}

}  // namespace
}  // namespace velmora
