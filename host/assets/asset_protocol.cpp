/*
 * Maps a request address of the application's own scheme to an embedded asset. The path is cut
 * from the address, percent-decoded and repaired to valid UTF-8. It is then tried as an exact key,
 * with ".html" added, as a folder's index page and finally as the root page. The first key the
 * table can decode wins. Its content type comes from the body's signature or else the key's
 * extension, and HTML answers also carry a policy built from the configured text and the table's
 * script hashes.
 */
#include "host/assets/asset_protocol.hpp"

#include "host/framework/percent_decode.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace velmora {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// Always the last candidate, so any path that matches nothing is answered with the page.
constexpr std::string_view kPageKey = "/index.html";

// Replaces every maximal malformed subsequence with one U+FFFD, as browsers decode UTF-8.
std::string repair_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(bytes[i++]);
      continue;
    }
    // needed counts continuation bytes; lower and upper bound only the first continuation byte and
    // widen to 0x80–0xBF after it.
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      // By UTF-8's rules, E0 followed by a byte below A0 would be overlong, and ED followed by one
      // above 9F would encode a surrogate.
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      // F0 below 90 would be overlong, and F4 above 8F would lie beyond U+10FFFF.
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      // Continuation bytes, C0, C1 and F5 and above never start a sequence, so each becomes one
      // replacement on its own.
      text += kReplacementCharacter;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    // Stops at the end of input or at the first byte out of range; end then points at that byte,
    // which is left for the next round. For E2 82 'x', the 'x' breaks the sequence, giving one
    // U+FFFD followed by 'x'.
    for (int seen = 0; seen < needed; ++seen, ++end) {
      if (end >= bytes.size()) break;
      const auto next = static_cast<unsigned char>(bytes[end]);
      if (next < lower || next > upper) break;
      lower = 0x80;
      upper = 0xBF;
    }
    // Complete only when every needed continuation byte was seen. ED A0 80 breaks at A0 (above
    // 9F), so it yields three replacements: ED here, then A0 and 80 each as a lone continuation
    // byte.
    if (end - i == static_cast<std::size_t>(needed) + 1) {
      text.append(bytes.substr(i, end - i));
    } else {
      text += kReplacementCharacter;  // the byte that broke the sequence starts afresh
    }
    i = end;
  }
  return text;
}

bool starts_with(std::span<const std::uint8_t> body, std::size_t offset, std::string_view signature) {
  // The bounds check comes first so short bodies are never read past their end; the lambda
  // compares by unsigned value so signature bytes above 0x7F match.
  if (body.size() < offset + signature.size()) return false;
  return std::equal(signature.begin(), signature.end(), body.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string_view type_by_signature(std::span<const std::uint8_t> body) {
  using namespace std::string_view_literals;
  struct Signature {
    std::size_t offset;
    std::string_view bytes;
    std::string_view type;
  };
  static constexpr std::array kSignatures{
      Signature{0, "fLaC"sv, "audio/flac"sv},
      Signature{0, "OTTO"sv, "font/otf"sv},
      Signature{0, "\x00\x01\x00\x00"sv, "font/ttf"sv},
      Signature{0, "true"sv, "font/ttf"sv},
      Signature{0, "wOFF"sv, "font/woff"sv},
      Signature{0, "wOF2"sv, "font/woff2"sv},
      Signature{0, "PK\x03\x04"sv, "application/zip"sv},
      Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"sv},
      Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"sv},
      Signature{0, "GIF87a"sv, "image/gif"sv},
      Signature{0, "GIF89a"sv, "image/gif"sv},
      Signature{8, "WEBP"sv, "image/webp"sv},
      Signature{8, "WAVE"sv, "audio/wav"sv},
      Signature{0, "OggS"sv, "audio/ogg"sv},
  };
  // The first match in array order wins.
  for (const Signature& signature : kSignatures) {
    // The two RIFF kinds share their first four bytes.
    if (signature.offset == 8 && !starts_with(body, 0, "RIFF")) continue;
    if (starts_with(body, signature.offset, signature.bytes)) return signature.type;
  }
  return {};
}

std::string_view type_by_extension(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  const std::size_t dot = key.rfind('.');
  // The extension counts only when the last dot lies after the last slash; "/dir.d/file" therefore
  // gets the default type.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string extension(key.substr(dot + 1));
  // Lower-cased, so "/a.HTML" maps to text/html.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"txt", "text/plain"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"wasm", "application/wasm"},
      {"flac", "audio/flac"},
      {"otf", "font/otf"},
      {"ttf", "font/ttf"},
  }};
  const auto found = std::ranges::find(kTypes, extension, &std::pair<std::string_view, std::string_view>::first);
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

std::string page_policy(std::string_view csp, const std::vector<std::string>& script_hashes) {
  std::string policy(csp);
  // The separator is added only after non-empty policy text; an empty csp makes the policy start
  // with script-src.
  if (!policy.empty()) policy += "; ";
  policy += "script-src 'self'";
  for (const std::string& hash : script_hashes) {
    policy += ' ';
    policy += hash;
  }
  return policy;
}

}  // namespace

std::string asset_request_path(std::string_view uri) {
  // Cut at whichever of '?' or '#' comes first: "/a#f?g" becomes "/a".
  std::string_view path = uri.substr(0, uri.find_first_of("?#"));
  if (const std::size_t scheme_end = path.find("://"); scheme_end != std::string_view::npos) {
    const std::size_t path_start = path.find('/', scheme_end + 3);
    path = path_start == std::string_view::npos ? std::string_view{} : path.substr(path_start);
  }
  // Only one slash is removed, so "//" becomes "/".
  if (path.ends_with('/')) path.remove_suffix(1);
  // Decoding comes before the repair, so "%FF" ends as U+FFFD rather than as a raw byte.
  return repair_utf8(percent_decode(path));
}

std::string_view asset_content_type(std::string_view key, std::span<const std::uint8_t> body) {
  const std::string_view by_signature = type_by_signature(body);
  return by_signature.empty() ? type_by_extension(key) : by_signature;
}

std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view uri, std::string_view origin,
                                         std::string_view csp) {
  std::string path = asset_request_path(uri);
  // Table keys start with '/', so a path without one gets it prepended.
  if (!path.empty() && !path.starts_with('/')) path.insert(0, 1, '/');

  std::vector<std::string> candidates;
  // For "/help" the order is "/help", "/help.html", "/help/index.html", then "/index.html"; an
  // empty path tries the page alone.
  if (!path.empty()) candidates = {path, path + ".html", path + "/index.html"};
  candidates.emplace_back(kPageKey);

  for (const std::string& key : candidates) {
    std::optional<std::vector<std::uint8_t>> body = table.get(key);
    // Unknown keys and streams that fail to decode both fall through to the next candidate, so a
    // damaged file is answered with the page.
    if (!body) continue;
    AssetResponse response;
    response.content_type = asset_content_type(key, *body);
    response.headers.emplace_back("Access-Control-Allow-Origin", origin);
    // The policy follows the key that matched, so "/help" served from "/help/index.html" gets that
    // page's own hashes.
    if (key.ends_with(".html")) {
      response.headers.emplace_back("Content-Security-Policy", page_policy(csp, table.script_hashes(key)));
    }
    response.body = std::move(*body);
    return response;
  }
  // Reached only when "/index.html" itself is absent or does not decode.
  return std::nullopt;
}

}  // namespace velmora
