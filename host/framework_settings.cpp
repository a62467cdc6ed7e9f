#include "host/framework_settings.hpp"

#include "host/assets/asset_protocol.hpp"
#include "host/plugins/opener_plugin.hpp"

#include <utility>

namespace velmora {

AppSettings app_settings(const std::shared_ptr<const AppContext>& context) {
  const AppConfig& config = context->config;
  const AppPackageInfo& package = context->package_info;
  AppSettings settings{
      .product_name = config.product_name,
      .identifier = config.identifier,
      .package_name = package.package_name,
      .version = {package.version.major, package.version.minor, package.version.patch},
      .scheme = std::string(kAppScheme),
      .windows = config.windows,
      .content_security_policy = config.content_security_policy_text(),
      .window_icon = std::nullopt,
      .serve_asset = {},
      .check_access = {},
      // The open dialog chooses a piece.
      .file_chooser_filter = FileFilter{.name = "*.velp", .suffixes = {"velp"}},
      .open_externally = {},
      // The player is dark, and so are the lists and dialogs of its window.
      .prefer_dark_theme = true,
  };
  if (const auto& icon = context->default_window_icon)
    settings.window_icon = IconImage{icon->rgba, icon->width, icon->height};
  settings.serve_asset = [context](const AssetRequest& request) {
    return serve_asset(context->assets, request.uri, request.origin, request.content_security_policy);
  };
  settings.check_access = [context](std::string_view command, const CallSource& source) -> std::optional<std::string> {
    const CallOrigin origin = source.own_origin ? CallOrigin::app() : CallOrigin::remote(std::string(source.page_url));
    AccessDecision decision = context->access_policy.check(command, source.window_label, source.webview_label, origin);
    if (decision.allowed()) return std::nullopt;
    return std::move(decision.refusal);
  };
  // A link clicked off the application's pages opens in the desktop's program when the link
  // opener's scope admits it, as "plugin:opener|open_url" would; other addresses go nowhere.
  settings.open_externally = [context](const std::string& url) {
    if (!context->access_policy.open_url_refusal(url)) open_with_desktop(url);
  };
  return settings;
}

}  // namespace velmora
