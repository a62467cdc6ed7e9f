#pragma once

// The ad plugin's vocabulary: the records it reads (its configuration section and the options of
// its commands), the enumerations with their JSON spellings, and the answers it writes.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::plinket {

// Each enumeration is held as the position of its value in its spelling list.
enum class Platform : std::uint8_t { android, ios, windows, macos, linux };
enum class ConsentStatus : std::uint8_t { unknown, required, not_required, obtained };
enum class TrackingStatus : std::uint8_t { not_determined, restricted, denied, authorized, not_available };
enum class BannerPosition : std::uint8_t { top, bottom };
enum class BannerSize : std::uint8_t { banner, large_banner, medium_rectangle, full_banner, leaderboard, adaptive };

// The name an enumeration goes by in reading errors and its values' spellings, in value order.
template <class E>
struct Spellings;
template <>
struct Spellings<Platform> {
  static constexpr std::string_view name = "Platform";
  static constexpr std::array<std::string_view, 5> values{"android", "ios", "windows", "macos", "linux"};
};
template <>
struct Spellings<ConsentStatus> {
  static constexpr std::string_view name = "ConsentStatus";
  static constexpr std::array<std::string_view, 4> values{"unknown", "required", "notRequired", "obtained"};
};
template <>
struct Spellings<TrackingStatus> {
  static constexpr std::string_view name = "TrackingStatus";
  static constexpr std::array<std::string_view, 5> values{"notDetermined", "restricted", "denied", "authorized",
                                                          "notAvailable"};
};
template <>
struct Spellings<BannerPosition> {
  static constexpr std::string_view name = "BannerPosition";
  static constexpr std::array<std::string_view, 2> values{"top", "bottom"};
};
template <>
struct Spellings<BannerSize> {
  static constexpr std::string_view name = "BannerSize";
  static constexpr std::array<std::string_view, 6> values{"banner",     "largeBanner", "mediumRectangle",
                                                          "fullBanner", "leaderboard", "adaptive"};
};

template <class E>
constexpr std::string_view spelling(E value) {
  return Spellings<E>::values[static_cast<std::size_t>(value)];
}

template <class E>
constexpr std::optional<E> from_spelling(std::string_view text) {
  for (std::size_t i = 0; i < Spellings<E>::values.size(); ++i)
    if (Spellings<E>::values[i] == text) return static_cast<E>(i);
  return std::nullopt;
}

// The platform this build answers for, in every answer, event and unsupported-platform error.
inline constexpr Platform this_platform = Platform::linux;

// The plugin's configuration section; also the options of `initialize`.
struct AdMobConfig {
  std::optional<std::string> app_id;
  std::optional<std::string> android_app_id;  // wins over app_id on Android
  std::optional<std::string> ios_app_id;      // wins over app_id on iOS
  bool is_testing = false;
  bool initialize_on_startup = false;
  // Kept and handed to the platform backend, which has no use for them here.
  bool request_tracking_authorization = false;
  bool automatically_request_consent = false;
  bool debug = false;

  bool operator==(const AdMobConfig&) const = default;
};

struct AdUnitIds {
  std::optional<std::string> banner;
  std::optional<std::string> interstitial;
  std::optional<std::string> rewarded;

  bool operator==(const AdUnitIds&) const = default;
};

struct ConfigureOptions {
  std::optional<AdUnitIds> ad_unit_ids;

  bool operator==(const ConfigureOptions&) const = default;
};

struct LoadAdOptions {
  std::optional<std::string> ad_unit_id;

  bool operator==(const LoadAdOptions&) const = default;
};

struct ShowBannerOptions {
  std::optional<std::string> ad_unit_id;
  std::optional<BannerPosition> position;
  std::optional<BannerSize> size;

  bool operator==(const ShowBannerOptions&) const = default;
};

struct SetBannerPositionOptions {
  BannerPosition position = BannerPosition::top;

  bool operator==(const SetBannerPositionOptions&) const = default;
};

// Answers. They are written with their members in the order the interface expects.
struct InitializeResult {
  bool initialized = false;
  Platform platform = this_platform;
  bool testing = false;

  bool operator==(const InitializeResult&) const = default;
};

struct AdStatus {
  bool initialized = false;
  Platform platform = this_platform;
  bool testing = false;
  ConsentStatus consent_status = ConsentStatus::unknown;
  TrackingStatus tracking_status = TrackingStatus::not_available;
  bool interstitial_ready = false;
  bool rewarded_ready = false;
  bool banner_visible = false;

  bool operator==(const AdStatus&) const = default;
};

struct InitializedEvent {
  Platform platform = this_platform;
  bool testing = false;
};

inline constexpr std::string_view initialized_event_name = "admob://initialized";

nlohmann::ordered_json to_json(const InitializeResult& result);
nlohmann::ordered_json to_json(const AdStatus& status);
nlohmann::ordered_json to_json(const InitializedEvent& event);
// The StatusResult of the consent and the tracking queries: {"status": spelling}.
nlohmann::ordered_json status_result(ConsentStatus status);
nlohmann::ordered_json status_result(TrackingStatus status);

}  // namespace velmora::plinket
