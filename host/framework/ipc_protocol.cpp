#include "host/framework/ipc_protocol.hpp"

#include "host/framework/percent_decode.hpp"

#include <algorithm>
#include <cctype>

namespace velmora::ipc {

bool keys_equal(std::string_view given, std::string_view expected) {
  unsigned difference = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
    difference |= other ^ static_cast<unsigned char>(expected[i]);
  }
  return difference == 0;
}

Verdict screen(const Gate& gate) {
  const bool post = gate.method == "POST";
  if (!post && gate.method != "OPTIONS") return Verdict::method_not_allowed;
  if (!gate.origin_header || gate.page_origin.empty() || *gate.origin_header != gate.page_origin)
    return Verdict::foreign_origin;
  if (!post) return Verdict::preflight;
  if (!gate.key || !keys_equal(*gate.key, gate.expected_key)) return Verdict::wrong_key;
  return Verdict::accept;
}

std::string origin_of(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0) return {};
  const auto end = url.find_first_of("/?#", separator + 3);
  return lower(url.substr(0, end == std::string_view::npos ? url.size() : end));
}

std::optional<std::string> command_of(std::string_view uri) {
  if (!uri.starts_with(origin) || !uri.substr(origin.size()).starts_with('/')) return std::nullopt;
  std::string_view path = uri.substr(origin.size() + 1);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty()) return std::nullopt;
  return percent_decode(path);
}

std::variant<Arguments, std::string> decode_body(std::string_view content_type,
                                                 std::vector<std::uint8_t>&& body) {
  const std::string type = lower(content_type.substr(0, content_type.find(';')));
  Arguments arguments;
  if (type != "application/json") {
    arguments.raw = std::move(body);
    return arguments;
  }
  if (body.empty()) return arguments;
  arguments.json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (arguments.json.is_discarded()) return std::string("invalid JSON arguments");
  arguments.text.assign(body.begin(), body.end());
  return arguments;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace velmora::ipc
