/*
 * Checks make_app_config. It covers the exact header text of the content security policy, that a
 * test service replaces only the service site, the settings of the single main window, and that
 * the package version is the configured one, parsed.
 */
#include "config/app_config.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppConfig, PolicyTextHasItsDirectivesInOrder) {
  EXPECT_EQ(make_app_config().content_security_policy_text(),
            "default-src 'self'; "
            "connect-src 'self' ipc: ipc://localhost https://velmora.kestrune.com; "
            "img-src 'self' data: blob:; "
            "style-src 'self' 'unsafe-inline'; "
            "media-src 'self' blob:; "
            "base-uri 'self'; "
            "form-action 'none'");
}

// Only the service site within connect-src changes; every other directive stays as built.
TEST(AppConfig, ATestServiceTakesTheServiceSitesPlaceInConnectSrcOnly) {
  AppConfig config = make_app_config();
  admit_test_service(config, "http://127.0.0.1:40123");
  EXPECT_EQ(config.content_security_policy_text(),
            "default-src 'self'; "
            "connect-src 'self' ipc: ipc://localhost http://127.0.0.1:40123; "
            "img-src 'self' data: blob:; "
            "style-src 'self' 'unsafe-inline'; "
            "media-src 'self' blob:; "
            "base-uri 'self'; "
            "form-action 'none'");
}

TEST(AppConfig, HasOneMainWindowShowingThePage) {
  const AppConfig config = make_app_config();
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSettings& window = config.windows.front();
  // make_app_config sets neither the label nor the url, so these two come from the defaults of
  // WindowSettings.
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, config.product_name);
  EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1280, 800));
  EXPECT_EQ(std::make_pair(window.min_width, window.min_height),
            std::make_pair(std::optional(720), std::optional(480)));
  EXPECT_TRUE(window.center);
  EXPECT_EQ(window.background_color, (Rgba{0x12, 0x11, 0x10, 0xff}));
  EXPECT_TRUE(window.resizable && window.decorations && window.visible);
  EXPECT_FALSE(window.fullscreen || window.maximized);
  EXPECT_TRUE(config.plugins.empty());
}

TEST(AppConfig, PackageVersionIsTheConfiguredVersionParsed) {
  const AppConfig config = make_app_config();
  const AppPackageInfo package = make_package_info();
  EXPECT_EQ(package.name, config.product_name);
  EXPECT_EQ(parse_semver(config.version), package.version);
  // The configured version is 0.2.0. make_package_info would throw through value() if the build
  // passed text that parse_semver refuses.
  EXPECT_EQ(package.version, (SemVer{0, 2, 0, "", ""}));
  EXPECT_EQ(package.package_name, "velmora-player");
  EXPECT_TRUE(package.authors.empty());
  EXPECT_FALSE(package.description.empty());
  EXPECT_EQ(package.description.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace velmora
