/*
 * Parses semantic-version text into a SemVer. The build part after the first "+" is split off
 * first, then the pre-release after the first remaining "-". Each of these parts is checked as
 * dot-separated identifiers. What remains must be exactly three dot-separated numbers with no
 * leading zeros, each fitting in 64 bits.
 */
#include "config/semver.hpp"

#include <algorithm>
#include <charconv>

namespace velmora {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Rejects "00" and "02" but keeps "0". from_chars reports values above 18446744073709551615 as
  // an error, so those give none.
  if (!is_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dot-separated identifiers; numeric ones may not carry leading zeros when `numeric_rule` is set.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view identifier = text.substr(0, dot);
    // An empty piece fails here, as with "a..b", a trailing ".", or empty text.
    if (!is_identifier(identifier)) return false;
    // Applied only to the pre-release part: "01" fails there, while the build part may carry
    // "007".
    if (numeric_rule && is_digits(identifier) && identifier.size() > 1 && identifier.front() == '0') return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = text.substr(plus + 1);
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The build is already cut off when this runs, so a "-" inside the build never counts. The first
  // "-" starts the pre-release, which keeps "rc-1" whole in "1.0.0-rc-1".
  if (const std::size_t minus = text.find('-'); minus != std::string_view::npos) {
    version.pre_release = text.substr(minus + 1);
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, minus);
  }
  const std::size_t first_dot = text.find('.');
  const std::size_t second_dot = first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) return std::nullopt;
  const auto major = parse_number(text.substr(0, first_dot));
  const auto minor = parse_number(text.substr(first_dot + 1, second_dot - first_dot - 1));
  const auto patch = parse_number(text.substr(second_dot + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace velmora
