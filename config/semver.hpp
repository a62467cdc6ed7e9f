#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A semantic version: MAJOR.MINOR.PATCH with optional "-" pre-release and "+" build parts.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;

  bool operator==(const SemVer&) const = default;
};

// None when the text breaks the semantic-versioning rules (leading zeros, empty identifiers,
// characters outside [0-9A-Za-z-], numbers that do not fit).
std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace velmora
