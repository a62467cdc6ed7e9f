#pragma once

#include "config/access_policy.hpp"
#include "config/app_config.hpp"
#include "config/window_icon.hpp"
#include "host/assets/asset_table.hpp"

#include <optional>

namespace velmora {

// What start-up builds once and hands to the host, which owns it until the process ends.
struct AppContext {
  AppConfig config;
  AssetTable assets;
  std::optional<WindowIcon> default_window_icon;
  AppPackageInfo package_info;
  AccessPolicy access_policy;
};

// Builds every part afresh around the given table; nothing here fails with the compiled-in values.
AppContext build_app_context(AssetTable assets);

}  // namespace velmora
