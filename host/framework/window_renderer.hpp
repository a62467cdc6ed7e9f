#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// GTK's renderer for the windows and why it was taken.
struct WindowRenderer {
  std::string name;
  std::string reason;
};

// Whether a GL_RENDERER string names a rasteriser that runs on the processor.
bool is_software_rasteriser(std::string_view gl_renderer);

// The renderer for a display whose GL context reports `gl_renderer` (none: no GL context).
WindowRenderer renderer_for(std::optional<std::string_view> gl_renderer);

// Chooses the renderer before the first window is realised and sets it for GTK; a
// GSK_RENDERER the user set wins.
WindowRenderer choose_window_renderer(GdkDisplay* display);

}  // namespace velmora
