#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The pure rules of the IPC bridge: which requests are let in, how the command and the
// arguments are read from them, and the names both sides agree on.
namespace velmora::ipc {

inline constexpr std::string_view scheme = "ipc";
inline constexpr std::string_view origin = "ipc://localhost";
inline constexpr std::string_view key_header = "Velmora-Invoke-Key";
inline constexpr std::string_view status_header = "Velmora-Ipc-Status";
inline constexpr std::string_view message_handler = "velmoraIpc";
inline constexpr std::string_view channel_command = "plugin:__host|fetch_channel_data";
inline constexpr std::string_view plugin_prefix = "plugin:";

enum class Verdict {
  accept,     // a POST from the page with the right key
  preflight,  // an OPTIONS from the page: answered with the CORS grant only
  method_not_allowed,
  foreign_origin,
  wrong_key,  // dropped without an answer
};

struct Gate {
  std::string_view method;
  std::optional<std::string_view> origin_header;
  std::string_view app_origin;  // the application's own origin, whatever page the view shows
  std::optional<std::string_view> key;
  std::string_view expected_key;
};

Verdict screen(const Gate& gate);

// Compares in time that depends only on the expected key's length.
bool keys_equal(std::string_view given, std::string_view expected);

// "scheme://host[:port]" (lower-cased) of an absolute address with an authority; empty when the
// address has no scheme by the URI rules or no authority after it.
std::string origin_of(std::string_view url);

// The command of "ipc://localhost/<percent-encoded command>"; none for any other address.
std::optional<std::string> command_of(std::string_view uri);

struct Arguments {
  nlohmann::json json = nlohmann::json::object();  // JSON arguments
  // The JSON arguments as sent, for a reader that must see what a parsed object hides (a key
  // given twice); empty when there were none.
  std::string text;
  std::optional<std::vector<std::uint8_t>> raw;  // a binary body; other arguments in headers
};

// The most a request body may hold: bodies the host keeps in memory (JSON arguments, raw bodies
// of commands that take them whole), and bodies streamed to a file. A message-channel envelope's
// body is bounded by the same limits, its other fields as JSON arguments.
inline constexpr std::uint64_t max_held_body = std::uint64_t{64} << 20;     // 64 MiB
inline constexpr std::uint64_t max_streamed_body = std::uint64_t{8} << 30;  // 8 GiB

// What JSON arguments may cost, checked on their text before anything parses it: its size, and
// how deeply its arrays and objects nest (a parsed value is copied and written out by recursion,
// one stack frame a level; the program's own commands nest a few levels).
inline constexpr std::uint64_t max_json_arguments = std::uint64_t{1} << 20;  // 1 MiB
inline constexpr std::size_t max_json_depth = 512;

// The refusal of a body over `limit` bytes.
std::string body_limit_refusal(std::uint64_t limit);

// The refusal of a JSON text longer than `limit` bytes or nested deeper than max_json_depth;
// none when it is within both. Only brackets outside strings count, so a text that is not JSON
// is left to the parser to refuse.
std::optional<std::string> json_text_refusal(std::string_view text, std::uint64_t limit = max_json_arguments);

// Whether a body of this content type holds JSON arguments (parameters such as a charset aside).
bool is_json(std::string_view content_type);

// The most a request body may hold, by its route and content type.
std::uint64_t body_limit(bool streamed, std::string_view content_type);

// application/json bodies are checked by json_text_refusal, parsed (an empty body is {}) and
// kept as text; anything else is taken raw.
std::variant<Arguments, std::string> decode_body(std::string_view content_type, std::vector<std::uint8_t>&& body);

// The refusal of a message channel's binary body that is not an array of byte values.
inline constexpr std::string_view not_bytes_refusal = "the IPC message's body is not an array of bytes";

// Header names are compared without regard to case; stored lower-cased.
using Headers = std::map<std::string, std::string>;
std::string lower(std::string_view text);

}  // namespace velmora::ipc
