/*
 * Table tests for parse_semver: valid forms with pre-release and build parts, up to the largest
 * 64-bit major, and rejected forms covering each rule.
 */
#include "config/semver.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ParseSemver, ReadsValidVersions) {
  const std::vector<std::pair<std::string, SemVer>> cases{
      {"0.2.0", {0, 2, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0+build.007", {1, 0, 0, "", "build.007"}},
      {"1.0.0-rc-1+exp.sha.5114f85", {1, 0, 0, "rc-1", "exp.sha.5114f85"}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(parse_semver(text), version) << text;
}

// The rejections include leading zeros in numbers or in numeric pre-release identifiers, empty
// parts, stray characters, surrounding blanks, and a major one past the 64-bit limit.
TEST(ParseSemver, RejectsInvalidVersions) {
  for (const char* text :
       {"", "0.2", "0.2.0.1", "00.2.0", "0.02.0", "v0.2.0", "0.2.0-", "0.2.0+", "0.2.0-01", "0.2.0-a..b", "0.2.0-a_b",
        "0.2.0+a b", " 0.2.0", "-1.0.0", "1..0", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

}  // namespace
}  // namespace velmora
