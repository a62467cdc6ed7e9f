/*
 * Tests the invoke-key helpers: z85_key_text against fixed 16-byte vectors, and make_invoke_key
 * for its length, its alphabet and that two keys differ.
 */
#include "host/invoke_key.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace velmora {
namespace {

// The 85 characters of the Z85 alphabet. Every character of a fresh key must be one of them.
constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

struct Vector {
  std::array<std::uint8_t, 16> bytes;
  std::string_view text;
};

TEST(InvokeKey, EncodesKnownVectors) {
  // The first group is the 4-byte example of the Z85 definition ("HelloWorld" for 8 bytes).
  const Vector vectors[] = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B, 0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B},
       "HelloWorldHelloWorld"},
      {{}, "00000000000000000000"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       "%nSc0%nSc0%nSc0%nSc0"},
      {{0, 0, 0, 84, 0, 0, 0, 85, 0, 0, 0, 1, 0x01, 0, 0, 0}, "0000#00010000010rr91"},
  };
  // Sixteen bytes make four groups of four, at five characters each, which gives the twenty
  // characters of every expected text.
  for (const auto& vector : vectors) EXPECT_EQ(z85_key_text(vector.bytes), vector.text);
}

TEST(InvokeKey, FreshKeysAreTwentyAlphabetCharactersAndDiffer) {
  const std::string first = make_invoke_key();
  const std::string second = make_invoke_key();
  for (const std::string& key : {first, second}) {
    // Twenty characters follow from a 16-byte key at five characters per four bytes.
    ASSERT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(alphabet), std::string::npos) << key;
  }
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace velmora
