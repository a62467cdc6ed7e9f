/*
 * Reads JSON text into the plugin's records. tokenize runs the JSON library's SAX parser and keeps
 * a flat list of tokens, and member_value slices one member's tokens out of an object. read_record
 * walks a slice with a Cursor and fills a record from its Shape, whose fields pair a key with a
 * member pointer; a record is read from an object by key or from an array by position. Reading
 * stops at the first error, which comes back as a ReadError naming what was found and what was
 * expected. The public entry points check with is_one_value that a slice is one whole value, and
 * the Cursor's unchecked indexing relies on that check.
 */
#include "plugins/plinket/record_reader.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <tuple>
#include <type_traits>

namespace velmora::plinket {
namespace {

using Kind = JsonToken::Kind;

// Collects the parser's events in order; the parser checks the syntax and the UTF-8.
class TokenCollector {
 public:
  using json = nlohmann::json;

  // Every handled event appends a token and returns true to go on. Returning false stops
  // sax_parse, which then reports failure.
  bool null() { return push(Kind::null); }
  bool boolean(bool value) {
    // Only booleans keep their value, in flag. Numbers keep nothing, since no field read here
    // takes a number.
    tokens.push_back({Kind::boolean, value, {}});
    return true;
  }
  bool number_integer(json::number_integer_t) { return push(Kind::number); }
  bool number_unsigned(json::number_unsigned_t) { return push(Kind::number); }
  bool number_float(json::number_float_t, const json::string_t&) { return push(Kind::number); }
  bool string(json::string_t& value) {
    tokens.push_back({Kind::string, false, std::move(value)});
    return true;
  }
  bool binary(json::binary_t&) { return false; }  // the JSON text format has none
  bool start_object(std::size_t) { return push(Kind::begin_object); }
  bool key(json::string_t& value) {
    tokens.push_back({Kind::key, false, std::move(value)});
    return true;
  }
  bool end_object() { return push(Kind::end_object); }
  bool start_array(std::size_t) { return push(Kind::begin_array); }
  bool end_array() { return push(Kind::end_array); }
  // Returning false on a syntax error makes sax_parse return false, so tokenize gives none.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  JsonTokens tokens;

 private:
  bool push(Kind kind) {
    tokens.push_back({kind, false, {}});
    return true;
  }
};

bool opens(Kind kind) { return kind == Kind::begin_object || kind == Kind::begin_array; }
bool closes(Kind kind) { return kind == Kind::end_object || kind == Kind::end_array; }

// Whether the tokens hold exactly one complete value, as tokenize and member_value give them.
bool is_one_value(std::span<const JsonToken> tokens) {
  // A slice that starts with a key or a closing token cannot be a value.
  if (tokens.empty() || tokens[0].kind == Kind::key || closes(tokens[0].kind)) return false;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (opens(tokens[i].kind)) ++depth;
    if (closes(tokens[i].kind)) {
      if (depth == 0) return false;
      --depth;
    }
    // Depth back at zero marks the end of the first value, and any token after it makes more than
    // one value. For example, `{}{}` tokenizes to four tokens; depth returns to zero at index 1,
    // and 2 differs from 4, so the result is false.
    if (depth == 0) return i + 1 == tokens.size();
  }
  // Reached only when some container never closes.
  return false;
}

// Walks the tokens of one well-formed value; callers rely on is_one_value having held.
class Cursor {
 public:
  explicit Cursor(std::span<const JsonToken> tokens) : tokens_(tokens) {}

  // There is no bounds check: a walk over a slice that passed is_one_value never goes past its
  // last token.
  const JsonToken& peek() const { return tokens_[at_]; }
  const JsonToken& take() { return tokens_[at_++]; }
  std::size_t position() const { return at_; }

  // Takes one whole value. A scalar leaves depth at zero after one token; a container is taken up
  // to its matching close.
  void skip_value() {
    std::size_t depth = 0;
    do {
      const Kind kind = take().kind;
      if (opens(kind)) ++depth;
      if (closes(kind)) --depth;
    } while (depth > 0);
  }

  // The number of values before the end of the array whose opening was just taken.
  std::size_t count_elements() const {
    // Works on a copy, so the cursor itself does not move.
    Cursor ahead = *this;
    std::size_t count = 0;
    while (ahead.peek().kind != Kind::end_array) {
      ahead.skip_value();
      ++count;
    }
    return count;
  }

 private:
  std::span<const JsonToken> tokens_;
  std::size_t at_ = 0;
};

using Outcome = std::optional<ReadError>;  // none when the value was read

// Names the token found, for error messages. A string shows its raw text, and a key or closing
// token falls to the last case.
std::string describe(const JsonToken& token) {
  switch (token.kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return token.flag ? "the boolean true" : "the boolean false";
    case Kind::number:
      return "a number";
    case Kind::string:
      return "the string \"" + token.text + "\"";
    case Kind::begin_object:
      return "an object";
    case Kind::begin_array:
      return "an array";
    default:
      return "the end of a value";
  }
}

ReadError invalid_type(const JsonToken& found, std::string_view expected) {
  return {"invalid type: found " + describe(found) + ", expected " + std::string(expected)};
}

// A field pairs its JSON key with a pointer to the member it fills. The deduction guide lets each
// Shape list its fields without spelling out their types.
template <class R, class T>
struct Field {
  std::string_view key;
  T R::*member;
};
template <class R, class T>
Field(std::string_view, T R::*) -> Field<R, T>;

// Each record's name in errors, whether its array form may stop before its last field, and
// its fields in order.
template <class R>
struct Shape;

// This record and the next two accept shorter arrays. A one-element array fills only the first
// field, appId, and leaves the rest at their defaults.
template <>
struct Shape<AdMobConfig> {
  static constexpr std::string_view name = "struct AdMobConfig";
  static constexpr bool shorter_array_allowed = true;
  static constexpr std::tuple fields{
      Field{"appId", &AdMobConfig::app_id},
      Field{"androidAppId", &AdMobConfig::android_app_id},
      Field{"iosAppId", &AdMobConfig::ios_app_id},
      Field{"isTesting", &AdMobConfig::is_testing},
      Field{"initializeOnStartup", &AdMobConfig::initialize_on_startup},
      Field{"requestTrackingAuthorization", &AdMobConfig::request_tracking_authorization},
      Field{"automaticallyRequestConsent", &AdMobConfig::automatically_request_consent},
      Field{"debug", &AdMobConfig::debug},
  };
};

template <>
struct Shape<AdUnitIds> {
  static constexpr std::string_view name = "struct AdUnitIds";
  static constexpr bool shorter_array_allowed = true;
  static constexpr std::tuple fields{
      Field{"banner", &AdUnitIds::banner},
      Field{"interstitial", &AdUnitIds::interstitial},
      Field{"rewarded", &AdUnitIds::rewarded},
  };
};

template <>
struct Shape<ConfigureOptions> {
  static constexpr std::string_view name = "struct ConfigureOptions";
  static constexpr bool shorter_array_allowed = true;
  static constexpr std::tuple fields{Field{"adUnitIds", &ConfigureOptions::ad_unit_ids}};
};

// This record and the next two must list every field in array form: `[null]` reads as a
// LoadAdOptions with no ad unit id, while `[]` is refused.
template <>
struct Shape<LoadAdOptions> {
  static constexpr std::string_view name = "struct LoadAdOptions";
  static constexpr bool shorter_array_allowed = false;
  static constexpr std::tuple fields{Field{"adUnitId", &LoadAdOptions::ad_unit_id}};
};

template <>
struct Shape<ShowBannerOptions> {
  static constexpr std::string_view name = "struct ShowBannerOptions";
  static constexpr bool shorter_array_allowed = false;
  static constexpr std::tuple fields{
      Field{"adUnitId", &ShowBannerOptions::ad_unit_id},
      Field{"position", &ShowBannerOptions::position},
      Field{"size", &ShowBannerOptions::size},
  };
};

template <>
struct Shape<SetBannerPositionOptions> {
  static constexpr std::string_view name = "struct SetBannerPositionOptions";
  static constexpr bool shorter_array_allowed = false;
  static constexpr std::tuple fields{Field{"position", &SetBannerPositionOptions::position}};
};

// A type counts as a record when it has a Shape. That is what selects the nested-record overload
// of read_value.
template <class R>
concept Record = requires {
  Shape<R>::fields;
};

template <class R>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Shape<R>::fields)>>;

// Calls visit(index, field) for each field of R, in order.
template <class R, class Visit>
void for_each_field(Visit&& visit) {
  // The fold over the comma operator visits the fields left to right, so index matches each
  // field's position in the Shape.
  std::apply(
      [&](const auto&... field) {
        std::size_t index = 0;
        (visit(index++, field), ...);
      },
      Shape<R>::fields);
}

// Only an enumeration field is required: text and records are optional, an absent flag is false.
template <class T>
constexpr bool required = std::is_enum_v<T>;

// Declared ahead because the nested-record read_value calls it.
template <class R>
Outcome read_fields(Cursor& in, R& record);

// null reads as absent, the same as leaving the key out.
Outcome read_value(Cursor& in, std::optional<std::string>& out) {
  const JsonToken& token = in.take();
  if (token.kind == Kind::null) {
    out.reset();
    return {};
  }
  if (token.kind != Kind::string) return invalid_type(token, "a string");
  out = token.text;
  return {};
}

// A flag takes only true or false. null, a number or a string is an invalid type.
Outcome read_value(Cursor& in, bool& out) {
  const JsonToken& token = in.take();
  if (token.kind != Kind::boolean) return invalid_type(token, "a boolean");
  out = token.flag;
  return {};
}

template <class E>
requires std::is_enum_v<E> Outcome read_value(Cursor& in, E& out) {
  // A value is named either by a string or by an object whose one member has that name as key and
  // null as value. Any other token is an invalid type.
  const std::string expected = "enum " + std::string(Spellings<E>::name);
  const JsonToken& token = in.take();
  std::string_view name;
  if (token.kind == Kind::string) {
    name = token.text;
  } else if (token.kind == Kind::begin_object && in.peek().kind == Kind::key) {
    // {"spelling": null}, with that one member only.
    name = in.take().text;
    // Inside an object, a key is always followed by a value, so this peek has a token to look at.
    if (in.peek().kind != Kind::null)
      return invalid_type(in.peek(), "null as the value of variant `" + std::string(name) + "`");
    in.take();
    // A second member ends here with an invalid-type error that names the object.
    if (in.peek().kind != Kind::end_object) return invalid_type(token, expected + " as an object of one member");
    in.take();
  } else {
    return invalid_type(token, expected);
  }
  if (const auto value = from_spelling<E>(name)) {
    out = *value;
    return {};
  }
  // The error lists every spelling in Spellings<E>::values, each in backquotes, joined by commas.
  std::string known;
  for (const std::string_view spelling : Spellings<E>::values)
    known += (known.empty() ? "`" : ", `") + std::string(spelling) + "`";
  return ReadError{"unknown variant `" + std::string(name) + "`, expected one of " + known};
}

template <class E>
requires std::is_enum_v<E> Outcome read_value(Cursor& in, std::optional<E>& out) {
  // null is taken as absent before any value is tried, so an optional enumeration accepts null
  // where a required one refuses it.
  if (in.peek().kind == Kind::null) {
    in.take();
    out.reset();
    return {};
  }
  E value{};
  if (Outcome error = read_value(in, value)) return error;
  out = value;
  return {};
}

// A record inside a record: may be absent, but null is not a record.
template <Record R>
Outcome read_value(Cursor& in, std::optional<R>& out) {
  // The nested record starts from its defaults and is stored only when it reads in full, so a
  // failed read leaves out unchanged. null fails in read_fields as an invalid type.
  R value{};
  if (Outcome error = read_fields(in, value)) return error;
  out = std::move(value);
  return {};
}

template <class R>
Outcome read_object(Cursor& in, R& record) {
  // seen has one slot per Shape field. It records which fields have appeared, for the duplicate
  // and missing checks.
  std::array<bool, field_count<R>> seen{};
  while (in.peek().kind != Kind::end_object) {
    const std::string& key = in.take().text;
    bool listed = false;
    Outcome outcome;
    // listed is set on the first field whose key matches, and only that field reads the value.
    for_each_field<R>([&](std::size_t index, const auto& field) {
      if (listed || field.key != key) return;
      listed = true;
      if (seen[index]) {
        outcome = ReadError{"duplicate field `" + key + "`"};
        return;
      }
      seen[index] = true;
      outcome = read_value(in, record.*field.member);
    });
    // An unknown key is skipped together with its whole value, so extra members are allowed.
    if (!listed) in.skip_value();
    // A duplicate returns here before its value is taken; no further reading happens after the
    // first error.
    if (outcome) return outcome;
  }
  in.take();
  Outcome missing;
  for_each_field<R>([&](std::size_t index, const auto& field) {
    using T = std::remove_cvref_t<decltype(record.*field.member)>;
    // Only the first missing required field is reported. For example, `{}` for
    // SetBannerPositionOptions gives missing field `position`, while `{}` for ShowBannerOptions
    // reads, because all its fields are optionals.
    if (!missing && required<T> && !seen[index]) missing = ReadError{"missing field `" + std::string(field.key) + "`"};
  });
  return missing;
}

template <class R>
Outcome read_array(Cursor& in, R& record) {
  constexpr std::size_t count = field_count<R>;
  // Counting ahead lets an array that is too long fail before any element is read.
  const std::size_t length = in.count_elements();
  if (length > count || (length < count && !Shape<R>::shorter_array_allowed)) {
    // For example, a two-element array for LoadAdOptions gives "invalid length 2, expected struct
    // LoadAdOptions with 1 element". For AdUnitIds with four elements it says "with at most 3
    // elements".
    return ReadError{"invalid length " + std::to_string(length) + ", expected " + std::string(Shape<R>::name) +
                     " with " + (Shape<R>::shorter_array_allowed ? "at most " : "") + std::to_string(count) +
                     (count == 1 ? " element" : " elements")};
  }
  Outcome outcome;
  for_each_field<R>([&](std::size_t index, const auto& field) {
    // Only the first length fields are read, in order, and later ones keep their defaults. Shorter
    // arrays are allowed only for Shapes with no enumeration field, so no required field can be
    // skipped this way.
    if (!outcome && index < length) outcome = read_value(in, record.*field.member);
  });
  if (outcome) return outcome;
  // Takes the closing bracket.
  in.take();
  return {};
}

template <class R>
Outcome read_fields(Cursor& in, R& record) {
  const JsonToken& first = in.take();
  if (first.kind == Kind::begin_object) return read_object(in, record);
  if (first.kind == Kind::begin_array) return read_array(in, record);
  // Any other token where a record belongs names the record in the error, for example "invalid
  // type: found null, expected struct LoadAdOptions".
  return invalid_type(first, Shape<R>::name);
}

}  // namespace

std::optional<JsonTokens> tokenize(std::string_view text) {
  // The parser would skip a leading byte-order mark; a JSON text has none.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  TokenCollector collector;
  // sax_parse reads the whole text and by default fails on trailing content, so the collected
  // tokens form one value.
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &collector)) return std::nullopt;
  return std::move(collector.tokens);
}

std::optional<std::span<const JsonToken>> member_value(std::span<const JsonToken> value, std::string_view key) {
  // A member of one whole object is itself one whole value, so the slices returned here also pass
  // is_one_value.
  if (!is_one_value(value) || value[0].kind != Kind::begin_object) return std::nullopt;
  Cursor in(value);
  in.take();
  std::optional<std::span<const JsonToken>> found;
  while (in.peek().kind != Kind::end_object) {
    const std::string& name = in.take().text;
    const std::size_t start = in.position();
    in.skip_value();
    // Each value is skipped whether or not it matches. On a duplicate key the last occurrence
    // wins, because found is overwritten.
    if (name == key) found = value.subspan(start, in.position() - start);
  }
  return found;
}

template <class R>
ReadResult<R> read_record(std::span<const JsonToken> value) {
  // The Cursor's unchecked walk relies on this check.
  if (!is_one_value(value)) return ReadError{"not one JSON value"};
  Cursor in(value);
  R record{};
  // The record starts from its defaults, so any field that is never read keeps its default.
  if (Outcome error = read_fields(in, record)) return *error;
  return record;
}

template <class R>
ReadResult<R> read_record_text(std::string_view text) {
  const auto tokens = tokenize(text);
  // Text that does not parse, including an empty text, fails here with no detail from the parser.
  if (!tokens) return ReadError{"not one valid JSON value"};
  return read_record<R>(*tokens);
}

AdMobConfig read_config_text(std::string_view text) {
  auto read = read_record_text<AdMobConfig>(text);
  // Any read failure falls back to a default-constructed configuration.
  if (auto* config = std::get_if<AdMobConfig>(&read)) return std::move(*config);
  return {};
}

// The templates are defined only in this file, so these six records, and no others, can be read
// from other files.
template ReadResult<AdMobConfig> read_record<AdMobConfig>(std::span<const JsonToken>);
template ReadResult<AdUnitIds> read_record<AdUnitIds>(std::span<const JsonToken>);
template ReadResult<ConfigureOptions> read_record<ConfigureOptions>(std::span<const JsonToken>);
template ReadResult<LoadAdOptions> read_record<LoadAdOptions>(std::span<const JsonToken>);
template ReadResult<ShowBannerOptions> read_record<ShowBannerOptions>(std::span<const JsonToken>);
template ReadResult<SetBannerPositionOptions> read_record<SetBannerPositionOptions>(std::span<const JsonToken>);
template ReadResult<AdMobConfig> read_record_text<AdMobConfig>(std::string_view);
template ReadResult<AdUnitIds> read_record_text<AdUnitIds>(std::string_view);
template ReadResult<ConfigureOptions> read_record_text<ConfigureOptions>(std::string_view);
template ReadResult<LoadAdOptions> read_record_text<LoadAdOptions>(std::string_view);
template ReadResult<ShowBannerOptions> read_record_text<ShowBannerOptions>(std::string_view);
template ReadResult<SetBannerPositionOptions> read_record_text<SetBannerPositionOptions>(std::string_view);

}  // namespace velmora::plinket
