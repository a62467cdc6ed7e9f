/*
 * Checks how text is sealed under a SecretKey and opened again. A sealed form is kSealedPrefix
 * followed by one base64 run, and it opens only under the key that sealed it and only when
 * unaltered. Its length is known in advance from sealed_text_size. A key's text form round-trips
 * back to the same key, and text of any other size is refused.
 */
#include "host/plugins/secret_key.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

class SealedText : public ::testing::Test {
 protected:
  // Runs once for the suite, before any case, since every case draws random keys.
  static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }
};

TEST_F(SealedText, OpensOnlyUnderItsOwnKeyAndUnaltered) {
  const SecretKey key = SecretKey::random();
  const SecretKey other = SecretKey::random();
  // Empty, short and long texts, and one with non-ASCII bytes and an embedded NUL, built with an
  // explicit length of 4 so the NUL is kept.
  for (const std::string text :
       {std::string(), std::string("rt_3f9a.c2"), std::string(5000, 'x'), std::string("ä\0b", 4)}) {
    const std::string sealed = seal_text(key, text);
    ASSERT_TRUE(sealed.starts_with(kSealedPrefix));
    EXPECT_EQ(sealed.find(':', kSealedPrefix.size()), std::string::npos) << "the body is one base64 run";
    EXPECT_EQ(open_sealed_text(key, sealed), text);
    EXPECT_EQ(open_sealed_text(other, sealed), std::nullopt);
    // The plain text must not show through in the sealed form.
    if (!text.empty()) EXPECT_EQ(sealed.find(text), std::string::npos);
  }
  // A fresh nonce each time: the same text never seals to the same form.
  EXPECT_NE(seal_text(key, "token"), seal_text(key, "token"));
}

TEST_F(SealedText, SizeOfTheSealedFormIsKnownBeforehand) {
  const SecretKey key = SecretKey::random();
  for (const std::size_t size : std::initializer_list<std::size_t>{0, 1, 2, 3, 100, 49'103, 65'536}) {
    const std::string sealed = seal_text(key, std::string(size, 't'));
    EXPECT_EQ(sealed.size(), sealed_text_size(size)) << size;
  }
  // The largest text the vault seals has a sealed form above the old limit of the opening side.
  EXPECT_GT(sealed_text_size(64 * 1024), std::size_t{64 * 1024});
}

TEST_F(SealedText, RefusesAlteredAndForeignTexts) {
  const SecretKey key = SecretKey::random();
  const std::string sealed = seal_text(key, "access-token-1");
  std::string flipped = sealed;
  // Changes one body character, 30 past the prefix, swapping A and B so the byte always differs.
  flipped[kSealedPrefix.size() + 30] = flipped[kSealedPrefix.size() + 30] == 'A' ? 'B' : 'A';
  // Besides the altered body: a cut and a lengthened form, a bare prefix, a body that is not
  // base64, unsealed text, another prefix, and empty text.
  const std::string cases[] = {
      flipped,
      sealed.substr(0, sealed.size() - 1),
      sealed + "A",
      std::string(kSealedPrefix),
      std::string(kSealedPrefix) + "not base64!",
      "access-token-1",
      "protected:v2:" + sealed.substr(kSealedPrefix.size()),
      "",
  };
  for (const std::string& text : cases) EXPECT_EQ(open_sealed_text(key, text), std::nullopt) << text;
}

TEST_F(SealedText, KeyTextRoundTripsAndRejectsOtherSizes) {
  const SecretKey key = SecretKey::random();
  const auto again = SecretKey::from_text(key.to_text());
  ASSERT_TRUE(again);
  EXPECT_EQ(open_sealed_text(*again, seal_text(key, "refresh")), "refresh");
  EXPECT_FALSE(SecretKey::from_text(""));
  // Four base64 characters fewer or more change the decoded length by three bytes, so both are
  // refused.
  EXPECT_FALSE(SecretKey::from_text(key.to_text().substr(4)));
  EXPECT_FALSE(SecretKey::from_text(key.to_text() + "AAAA"));
  EXPECT_FALSE(SecretKey::from_text("a key typed by hand"));
}

}  // namespace
}  // namespace velmora
