/*
 * Checks the shape of App IDs and Ad Unit IDs, picks the App ID a configuration gives on a
 * platform, and builds the InvalidConfiguration errors reported when an id is missing or
 * misshapen. is_valid_ad_id does the shape check for both kinds: validate_ad_unit_id calls it with
 * '/', and initialisation calls it with '~'.
 */
#include "plugins/plinket/ad_ids.hpp"

#include <algorithm>

namespace velmora::plinket {
namespace {

constexpr std::string_view id_prefix = "ca-app-pub-";

// Each side of the separator must be 9 to 16 ASCII digits. An empty side fails the size test.
bool is_digit_run(std::string_view part) {
  return part.size() >= 9 && part.size() <= 16 &&
         std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool is_valid_ad_id(std::string_view text, char separator) {
  // The size test also refuses the bare prefix, so rest is never empty. find stops at the first
  // separator, so any second separator lands in the right-hand part and fails the digit check.
  if (text.size() <= id_prefix.size() || !text.starts_with(id_prefix)) return false;
  const std::string_view rest = text.substr(id_prefix.size());
  const std::size_t split = rest.find(separator);
  if (split == std::string_view::npos) return false;
  return is_digit_run(rest.substr(0, split)) && is_digit_run(rest.substr(split + 1));
}

// On any other platform, own stays null, so only the common id and the testing sample remain. A
// per-platform id that is present but empty still wins over the common one.
std::optional<std::string> resolve_app_id(const AdMobConfig& config, Platform platform) {
  const std::optional<std::string>* own = nullptr;
  if (platform == Platform::android) own = &config.android_app_id;
  if (platform == Platform::ios) own = &config.ios_app_id;
  if (own && *own) return **own;
  if (config.app_id) return config.app_id;
  if (config.is_testing) return std::string(platform == Platform::ios ? sample_app_id_ios : sample_app_id_android);
  return std::nullopt;
}

std::optional<AdError> validate_ad_unit_id(std::string_view id) {
  if (is_valid_ad_id(id, '/')) return std::nullopt;
  return AdError{AdError::Kind::invalid_configuration,
                 "`" + std::string(id) +
                     "` is not a valid Ad Unit ID; expected the `ca-app-pub-<publisher id>/<ad unit id>` shape from "
                     "the AdMob console"};
}

AdError app_id_required_error() {
  return {AdError::Kind::invalid_configuration,
          "an AdMob App ID is required: set `appId` or the per-platform `androidAppId`/`iosAppId` in "
          "`AdMob.initialize()` (or in the `plugins > plinket` section of " +
              std::string(configuration_file) + ")"};
}

AdError invalid_app_id_error(std::string_view app_id) {
  return {AdError::Kind::invalid_configuration,
          "`" + std::string(app_id) +
              "` is not a valid AdMob App ID; expected the `ca-app-pub-<publisher id>~<app id>` shape from the AdMob "
              "console"};
}

}  // namespace velmora::plinket
