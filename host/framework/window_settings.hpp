#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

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

}  // namespace velmora
