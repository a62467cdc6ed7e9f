// The shape check on any bytes, against a regular expression of the same shape.
#include "plugins/plinket/ad_ids.hpp"
#include "plugins/plinket/fuzz/check.hpp"

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // These expressions restate is_valid_ad_id's rule. regex_match must match the whole text, just
  // as the checker's size and digit tests cover the whole text.
  static const std::regex app_id("ca-app-pub-[0-9]{9,16}~[0-9]{9,16}");
  static const std::regex ad_unit_id("ca-app-pub-[0-9]{9,16}/[0-9]{9,16}");
  // The bytes become text as they are, embedded zeros included, so both sides check the same
  // string.
  const std::string text(reinterpret_cast<const char*>(data), size);
  using velmora::plinket::is_valid_ad_id;
  velmora::plinket::fuzz::check(is_valid_ad_id(text, '~') == std::regex_match(text, app_id), "App ID shape", text);
  velmora::plinket::fuzz::check(is_valid_ad_id(text, '/') == std::regex_match(text, ad_unit_id), "Ad Unit ID shape",
                                text);
  return 0;
}
