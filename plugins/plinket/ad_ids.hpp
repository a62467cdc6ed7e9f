#pragma once

#include "plugins/plinket/ad_error.hpp"
#include "plugins/plinket/records.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velmora::plinket {

// The ad network's published sample App IDs, which stand in for a real one in testing mode.
inline constexpr std::string_view sample_app_id_android = "ca-app-pub-3940256099942544~3347511713";
inline constexpr std::string_view sample_app_id_ios = "ca-app-pub-3940256099942544~1458002511";

// Where this program's compiled-in configuration (with its per-plugin sections) lives.
inline constexpr std::string_view configuration_file = "config/app_config.cpp";

// "ca-app-pub-", 9 to 16 digits, the separator ('~' for an App ID, '/' for an Ad Unit ID) and
// 9 to 16 digits again.
bool is_valid_ad_id(std::string_view text, char separator);

// The App ID a configuration gives on a platform: the platform's own, else the common one,
// else in testing mode the sample one. A given id counts even when empty.
std::optional<std::string> resolve_app_id(const AdMobConfig& config, Platform platform);

// An InvalidConfiguration error when the id is not shaped as an Ad Unit ID.
std::optional<AdError> validate_ad_unit_id(std::string_view id);

AdError app_id_required_error();
AdError invalid_app_id_error(std::string_view app_id);

}  // namespace velmora::plinket
