/*
 * Holds the IPC bridge's request rules. screen admits a request by its method, origin and key, and
 * command_of reads the command from the address. body_limit, json_text_refusal and decode_body
 * bound and decode the body. origin_of gives the origins that the checks compare, and lower makes
 * header names and content types case-blind. The functions keep no state of their own.
 */
#include "host/framework/ipc_protocol.hpp"

#include "host/framework/percent_decode.hpp"

#include <algorithm>
#include <cctype>

namespace velmora::ipc {

// The loop runs over the expected key only and reads 0 past the end of a shorter given key. A
// length mismatch is recorded first, so given "ab" against "abc" fails even though the bytes it
// has all match.
bool keys_equal(std::string_view given, std::string_view expected) {
  unsigned difference = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
    difference |= other ^ static_cast<unsigned char>(expected[i]);
  }
  return difference == 0;
}

// The origin is checked for OPTIONS and POST alike, before the key, so a preflight never needs the
// key; an empty app_origin refuses every request.
Verdict screen(const Gate& gate) {
  const bool post = gate.method == "POST";
  if (!post && gate.method != "OPTIONS") return Verdict::method_not_allowed;
  if (!gate.origin_header || gate.app_origin.empty() || *gate.origin_header != gate.app_origin)
    return Verdict::foreign_origin;
  if (!post) return Verdict::preflight;
  if (!gate.key || !keys_equal(*gate.key, gate.expected_key)) return Verdict::wrong_key;
  return Verdict::accept;
}

std::string origin_of(std::string_view url) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":" and "//" for an authority.
  const auto is_alpha = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(static_cast<unsigned char>(url[0]))) return {};
  for (const char c : url.substr(1, colon - 1)) {
    const auto u = static_cast<unsigned char>(c);
    if (!is_alpha(u) && !(u >= '0' && u <= '9') && u != '+' && u != '-' && u != '.') return {};
  }
  if (url.substr(colon + 1, 2) != "//") return {};
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // "user:password@" is not part of an origin.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return {};
  return lower(url.substr(0, colon + 3)) + lower(authority);
}

std::optional<std::string> command_of(std::string_view uri) {
  if (!uri.starts_with(origin) || !uri.substr(origin.size()).starts_with('/')) return std::nullopt;
  std::string_view path = uri.substr(origin.size() + 1);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty()) return std::nullopt;
  return percent_decode(path);
}

std::string body_limit_refusal(std::uint64_t limit) {
  return "the request body is larger than the limit of " + std::to_string(limit) + " bytes";
}

std::optional<std::string> json_text_refusal(std::string_view text, std::uint64_t limit) {
  if (text.size() > limit) return body_limit_refusal(limit);
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The 513th opening bracket is refused, so 512 levels still pass.
      if (++depth > max_json_depth)
        return "the JSON arguments are nested deeper than " + std::to_string(max_json_depth) + " levels";
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

bool is_json(std::string_view content_type) {
  return lower(content_type.substr(0, content_type.find(';'))) == "application/json";
}

std::uint64_t body_limit(bool streamed, std::string_view content_type) {
  if (streamed) return max_streamed_body;
  return is_json(content_type) ? max_json_arguments : max_held_body;
}

std::variant<Arguments, std::string> decode_body(std::string_view content_type, std::vector<std::uint8_t>&& body) {
  Arguments arguments;
  if (!is_json(content_type)) {
    arguments.raw = std::move(body);
    return arguments;
  }
  // An empty JSON body keeps the default empty object and an empty text.
  if (body.empty()) return arguments;
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  if (auto refusal = json_text_refusal(text)) return std::move(*refusal);
  // With exceptions turned off, a malformed text comes back as a discarded value instead of
  // throwing.
  arguments.json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (arguments.json.is_discarded()) return std::string("invalid JSON arguments");
  arguments.text.assign(body.begin(), body.end());
  return arguments;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // Each char passes through unsigned char, as std::tolower requires for bytes above 127.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace velmora::ipc
