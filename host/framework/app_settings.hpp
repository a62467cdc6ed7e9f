#pragma once

// Everything the framework needs to know of the program it runs. The program assembles this
// record; the framework reads nothing else of it.

#include "host/framework/window_settings.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// One request of the application's own scheme.
struct AssetRequest {
  std::string_view uri;                      // the full address asked for
  std::string_view origin;                   // the application's own origin
  std::string_view content_security_policy;  // the configured policy text
};

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Answers a request of the application's scheme; none fails the load.
using AssetServer = std::function<std::optional<AssetResponse>(const AssetRequest&)>;

// Where a plugin command comes from, as the access check sees it.
struct CallSource {
  std::string_view window_label;
  std::string_view webview_label;
  bool own_origin = false;  // the requesting page is on the application's own origin
  std::string_view page_url;
};

// None when the command may run; otherwise the refusal that answers the request.
using AccessCheck = std::function<std::optional<std::string>(std::string_view command, const CallSource&)>;

struct AppVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
};

struct IconImage {
  std::vector<std::uint8_t> rgba;  // width * height pixels, rows top to bottom, 4 bytes each
  int width = 0;
  int height = 0;
};

// A named set of file name suffixes (without the dot), matched in any letter case.
struct FileFilter {
  std::string name;
  std::vector<std::string> suffixes;
};

struct AppSettings {
  std::string product_name;  // what the desktop calls the application
  std::string identifier;    // window class and the name of the web view's data folders
  std::string package_name;  // prefixes the error stream's lines; the name told to automation
  AppVersion version;
  std::string scheme;  // the application's own scheme; its origin is scheme + "://localhost"
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  std::optional<IconImage> window_icon;
  AssetServer serve_asset;
  AccessCheck check_access;
  // What a page's file chooser shows; none leaves the choice to the web view's own dialog.
  std::optional<FileFilter> file_chooser_filter;
  // Gets the address of a link clicked on a page that leads off the application's origin; the
  // program decides whether the desktop opens it. The page itself stays.
  std::function<void(const std::string& url)> open_externally;
  // Draws what GTK shows for a page (a drop-down list's menu, dialogs) in the dark variant of
  // the desktop's theme: a page's own colour scheme does not reach them.
  bool prefer_dark_theme = false;
};

// "scheme://localhost": the origin of the application's pages.
inline std::string app_origin(std::string_view scheme) { return std::string(scheme) + "://localhost"; }

}  // namespace velmora
