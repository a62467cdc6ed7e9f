#pragma once

// Reads the plugin's records from JSON. A parsed JSON object has already dropped a repeated
// key, which must be refused here, so records are read from the text's tokens in document order.
//
// The rules, for every record: keys in exact case; a key the record does not list is skipped
// with its value; a listed key given twice is an error; an optional field may be absent or
// null; a flag is a boolean or absent (false); an enumeration is its spelling, or an object
// whose one key is the spelling with the value null; a record may also be an array of its field
// values in field order (see Shape::shorter_array_allowed); any other JSON type is an error.

#include "plugins/plinket/records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::plinket {

// One event of a JSON text, in document order.
struct JsonToken {
  enum class Kind : std::uint8_t {
    null,
    boolean,
    number,
    string,
    begin_object,
    key,
    end_object,
    begin_array,
    end_array
  };
  Kind kind = Kind::null;
  bool flag = false;  // a boolean's value
  std::string text;   // a string's value or a key
};
using JsonTokens = std::vector<JsonToken>;

// The tokens of a text that holds exactly one JSON value, with white space around it; none
// when the text is not such a value.
std::optional<JsonTokens> tokenize(std::string_view text);

// The tokens of the value of `key` in the object that `value` holds; the last one when the key
// repeats, as a parsed object keeps it. None when `value` is no object or lacks the key.
std::optional<std::span<const JsonToken>> member_value(std::span<const JsonToken> value, std::string_view key);

struct ReadError {
  std::string message;
  bool operator==(const ReadError&) const = default;
};

template <class R>
using ReadResult = std::variant<R, ReadError>;

// Reads a record from the tokens of exactly one JSON value.
template <class R>
ReadResult<R> read_record(std::span<const JsonToken> value);

// Reads a record from a JSON text; a text that is not one JSON value is an error too.
template <class R>
ReadResult<R> read_record_text(std::string_view text);

// The configuration section as the plugin takes it: a text that breaks any rule, "null"
// included, gives the default record, silently.
AdMobConfig read_config_text(std::string_view text);

extern template ReadResult<AdMobConfig> read_record<AdMobConfig>(std::span<const JsonToken>);
extern template ReadResult<AdUnitIds> read_record<AdUnitIds>(std::span<const JsonToken>);
extern template ReadResult<ConfigureOptions> read_record<ConfigureOptions>(std::span<const JsonToken>);
extern template ReadResult<LoadAdOptions> read_record<LoadAdOptions>(std::span<const JsonToken>);
extern template ReadResult<ShowBannerOptions> read_record<ShowBannerOptions>(std::span<const JsonToken>);
extern template ReadResult<SetBannerPositionOptions> read_record<SetBannerPositionOptions>(std::span<const JsonToken>);
extern template ReadResult<AdMobConfig> read_record_text<AdMobConfig>(std::string_view);
extern template ReadResult<AdUnitIds> read_record_text<AdUnitIds>(std::string_view);
extern template ReadResult<ConfigureOptions> read_record_text<ConfigureOptions>(std::string_view);
extern template ReadResult<LoadAdOptions> read_record_text<LoadAdOptions>(std::string_view);
extern template ReadResult<ShowBannerOptions> read_record_text<ShowBannerOptions>(std::string_view);
extern template ReadResult<SetBannerPositionOptions> read_record_text<SetBannerPositionOptions>(std::string_view);

}  // namespace velmora::plinket
