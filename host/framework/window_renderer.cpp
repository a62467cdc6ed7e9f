#include "host/framework/window_renderer.hpp"

#include "host/framework/gobject_ref.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace velmora {
namespace {

bool contains_word(std::string_view text, std::string_view word) {
  const auto same = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
  return std::search(text.begin(), text.end(), word.begin(), word.end(), same) != text.end();
}

// The GL_RENDERER string of a GL context made on the display, if one can be made.
std::optional<std::string> probe_gl_renderer(GdkDisplay* display) {
  GError* error = nullptr;
  auto context = GRef<GdkGLContext>::adopt(gdk_display_create_gl_context(display, &error));
  if (!context || !gdk_gl_context_realize(context.get(), &error)) {
    g_clear_error(&error);
    return std::nullopt;
  }
  gdk_gl_context_make_current(context.get());
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::optional<std::string> found;
  if (name) found = name;
  gdk_gl_context_clear_current();
  return found;
}

}  // namespace

bool is_software_rasteriser(std::string_view gl_renderer) {
  static constexpr std::array<std::string_view, 4> software{"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  return std::ranges::any_of(software, [&](std::string_view word) { return contains_word(gl_renderer, word); });
}

// GTK's GL renderer paints a moving full-window page about three times as often as its
// cairo renderer, also on a software rasteriser (about 30 frames a second against 10 under
// Xvfb), though there it holds about 100 MB more: frames win. Without GL only cairo is left.
WindowRenderer renderer_for(std::optional<std::string_view> gl_renderer) {
  if (!gl_renderer) return {"cairo", "no GL context"};
  const std::string on(*gl_renderer);
  if (is_software_rasteriser(*gl_renderer)) return {"gl", "software GL (" + on + "), still the most frames"};
  return {"gl", "hardware GL (" + on + ")"};
}

WindowRenderer choose_window_renderer(GdkDisplay* display) {
  WindowRenderer chosen;
  if (const char* user = g_getenv("GSK_RENDERER"); user && *user) {
    chosen = {user, "set by GSK_RENDERER"};
  } else {
    chosen = renderer_for(probe_gl_renderer(display));
    // Read by GTK when it makes the first window's renderer.
    g_setenv("GSK_RENDERER", chosen.name.c_str(), TRUE);
  }
  return chosen;
}

}  // namespace velmora
