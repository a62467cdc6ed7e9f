#pragma once

#include "config/semver.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The application's own scheme serves the page and its files; the IPC scheme carries host calls.
inline constexpr std::string_view kAppOrigin = "velmora://localhost";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";
// The account and library service; the only outside origin the page may reach.
inline constexpr std::string_view kServiceSite = "https://velmora.kestrune.com";

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;

  bool operator==(const Rgba&) const = default;
};

// One window as the framework creates it; the member defaults are the framework's defaults.
struct WindowSettings {
  std::string label = "main";
  std::string url = "index.html";  // a page of the application's own origin
  std::string title;
  int width = 800;  // logical pixels
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool center = false;
  std::optional<Rgba> background_color;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool fullscreen = false;
  bool maximized = false;
};

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // also names the folder of the web view's data
  std::vector<WindowSettings> windows;
  std::vector<CspDirective> content_security_policy;
  nlohmann::json plugins = nlohmann::json::object();  // per-plugin sections; none are set

  // The policy as a header value: "name source source; name source …".
  [[nodiscard]] std::string content_security_policy_text() const;
};

struct AppPackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

AppConfig make_app_config();
AppPackageInfo make_package_info();

}  // namespace velmora
