#include "host/framework/native_window.hpp"

#include "host/framework/gobject_ref.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

struct WindowExtras {
  WindowLook look;
  std::vector<unsigned long> icon;  // _NET_WM_ICON layout: width, height, ARGB pixels
};

// The top-left corner that centres the window on the first monitor, in X pixels.
std::optional<std::pair<int, int>> centred_corner(GdkSurface* surface, const WindowLook& look) {
  GListModel* monitors = gdk_display_get_monitors(gdk_surface_get_display(surface));
  if (g_list_model_get_n_items(monitors) == 0) return std::nullopt;
  const auto monitor = GRef<GdkMonitor>::adopt(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0)));
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor.get(), &area);
  const int scale = gdk_surface_get_scale_factor(surface);
  return std::pair(std::max(0, (area.x + (area.width - look.width) / 2) * scale),
                   std::max(0, (area.y + (area.height - look.height) / 2) * scale));
}

// GTK 4 offers no window positions or pixel icons, so on X11 both are set on the X window.
void on_realize(GtkWidget* widget, gpointer data) {
  const auto* extras = static_cast<WindowExtras*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (!GDK_IS_X11_SURFACE(surface)) return;
  Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window xid = gdk_x11_surface_get_xid(surface);

  if (!extras->icon.empty()) {
    XChangeProperty(xdisplay, xid, XInternAtom(xdisplay, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(extras->icon.data()), static_cast<int>(extras->icon.size()));
  }
  if (!extras->look.center) return;
  const auto corner = centred_corner(surface, extras->look);
  if (!corner) return;
  // A program-given position is honoured by window managers only with the PPosition hint.
  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(xdisplay, xid, &hints, &supplied);
  hints.flags |= PPosition;
  hints.x = corner->first;
  hints.y = corner->second;
  XSetWMNormalHints(xdisplay, xid, &hints);
  XMoveWindow(xdisplay, xid, hints.x, hints.y);
}

// GDK rewrites the size hints without PPosition when the size limits change, and a window
// manager that reads them after that places the window itself; a move asked for once the
// window is mapped reaches the window manager after it has placed the window.
void on_map(GtkWidget* widget, gpointer data) {
  const auto* extras = static_cast<WindowExtras*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (!extras->look.center || !GDK_IS_X11_SURFACE(surface)) return;
  if (const auto corner = centred_corner(surface, extras->look))
    XMoveWindow(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface),
                corner->first, corner->second);
}

// Light text on a dark background, dark text on a light one.
const char* text_colour_over(const GdkRGBA& background) {
  const float luma = 0.2126f * background.red + 0.7152f * background.green + 0.0722f * background.blue;
  return luma < 0.5f ? "#ffffff" : "#000000";
}

std::vector<unsigned long> net_wm_icon(const IconPixels& pixels) {
  const auto count = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height);
  if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgba.size() < count * 4) return {};
  std::vector<unsigned long> icon;
  icon.reserve(count + 2);
  icon.push_back(static_cast<unsigned long>(pixels.width));
  icon.push_back(static_cast<unsigned long>(pixels.height));
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &pixels.rgba[i * 4];
    icon.push_back((static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                   (static_cast<unsigned long>(p[1]) << 8) | p[2]);
  }
  return icon;
}

}  // namespace

GtkWindow* create_native_window(const WindowLook& look, GtkWidget* child, std::optional<IconPixels> icon) {
  auto* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, look.title.c_str());
  gtk_window_set_default_size(window, look.width, look.height);
  if (look.min_size) gtk_widget_set_size_request(GTK_WIDGET(window), look.min_size->first, look.min_size->second);

  if (look.background) {
    // Painted by the window itself until the page draws its first frame.
    const auto colour = GCharPtr::adopt(gdk_rgba_to_string(&*look.background));
    const std::string css =
        std::string("window.velmora-window { background-color: ") + colour.get() +
        "; } window.velmora-window > label.velmora-notice { color: " + text_colour_over(*look.background) + "; }";
    const auto provider = GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), static_cast<gssize>(css.size()));
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_widget_add_css_class(GTK_WIDGET(window), "velmora-window");
  }

  // The window owns its extras; the signal handlers below borrow them.
  gpointer extras = give_to_glib(
      std::make_unique<WindowExtras>(WindowExtras{look, icon ? net_wm_icon(*icon) : std::vector<unsigned long>{}}));
  g_object_set_data_full(G_OBJECT(window), "velmora-window-extras", extras, free_from_glib<WindowExtras>);
  g_signal_connect_after(window, "realize", G_CALLBACK(on_realize), extras);
  g_signal_connect_after(window, "map", G_CALLBACK(on_map), extras);

  gtk_window_set_child(window, child);
  return window;
}

void show_notice(GtkWindow* window, const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_widget_set_margin_start(label, 24);
  gtk_widget_set_margin_end(label, 24);
  gtk_widget_add_css_class(label, "velmora-notice");
  gtk_window_set_child(window, label);
}

}  // namespace velmora
