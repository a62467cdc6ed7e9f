/*
 * Assembles the start-up context from the given asset table, plus freshly built configuration,
 * icon, package details and access policy.
 */
#include "config/app_context.hpp"

#include <utility>

namespace velmora {

AppContext build_app_context(AssetTable assets) {
  return AppContext{
      .config = make_app_config(),
      .assets = std::move(assets),
      .default_window_icon = load_default_window_icon(),
      .package_info = make_package_info(),
      .access_policy = build_access_policy(),
  };
}

}  // namespace velmora
