#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora {

struct WindowLook {
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<std::pair<int, int>> min_size;
  bool center = false;
  std::optional<GdkRGBA> background;
};

struct IconPixels {
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
  int width = 0;
  int height = 0;
};

// A top-level window holding `child`; not yet shown.
GtkWindow* create_native_window(const WindowLook& look, GtkWidget* child, std::optional<IconPixels> icon);

// Puts a text in place of the window's child, drawn by GTK alone over the window's background.
void show_notice(GtkWindow* window, const std::string& text);

}  // namespace velmora
