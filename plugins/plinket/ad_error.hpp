#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::plinket {

// The plugin's one error type. Some kinds carry a text that completes their message.
struct AdError {
  enum class Kind : std::uint8_t {
    not_initialized,
    invalid_configuration,
    invalid_argument,
    ad_not_ready,
    consent_required,
    load_failed,
    show_failed,
    unsupported_platform,  // carries the platform's name
    native,
  };

  Kind kind;
  std::string detail;

  bool operator==(const AdError&) const = default;
};

// The upper-case code the interface tells errors apart by.
std::string_view error_code(AdError::Kind kind);
std::string error_message(const AdError& error);
// {"code", "message"}, in that order: the value a failing command rejects its call with.
nlohmann::ordered_json serialize_ad_error(const AdError& error);

// What every ad operation answers on a platform without an ad network.
AdError unsupported_platform_error();

}  // namespace velmora::plinket
