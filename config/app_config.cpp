#include "config/app_config.hpp"

#include "host/framework/ipc_protocol.hpp"

namespace velmora {
namespace {

constexpr std::string_view kProductName = "Velmora Player";
// Written once, in the top CMakeLists.txt; the build passes it in.
constexpr std::string_view kVersion = VELMORA_VERSION;

}  // namespace

std::string AppConfig::content_security_policy_text() const {
  std::string text;
  for (const CspDirective& directive : content_security_policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

AppConfig make_app_config() {
  WindowSettings main;
  main.title = kProductName;
  main.width = 1280;
  main.height = 800;
  main.min_width = 720;
  main.min_height = 480;
  main.center = true;
  // The interface's own background, so nothing white flashes before the page paints.
  main.background_color = Rgba{0x12, 0x11, 0x10, 0xff};

  AppConfig config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = "com.kestrune.player";
  config.windows.push_back(std::move(main));
  // No script-src here: the asset protocol adds it with the embedded scripts' hashes.
  config.content_security_policy = {
      {"default-src", {"'self'"}},
      {"connect-src", {"'self'", "ipc:", std::string(ipc::origin), std::string(kServiceSite)}},
      {"img-src", {"'self'", "data:", "blob:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"media-src", {"'self'", "blob:"}},
      // Neither falls back to default-src: without them a page script could move the
      // document's base address, or send a form anywhere.
      {"base-uri", {"'self'"}},
      {"form-action", {"'none'"}},
  };
  return config;
}

void admit_test_service(AppConfig& config, std::string_view origin) {
  for (CspDirective& directive : config.content_security_policy) {
    if (directive.name != "connect-src") continue;
    for (std::string& source : directive.sources)
      if (source == kServiceSite) source = origin;
  }
}

AppPackageInfo make_package_info() {
  return AppPackageInfo{
      .name = std::string(kProductName),
      .version = parse_semver(kVersion).value(),
      .authors = "",
      .description = "Shows how a piece is played on the accordion and helps you practise it",
      .package_name = "velmora-player",
  };
}

}  // namespace velmora
