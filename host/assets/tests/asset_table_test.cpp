/*
 * Tests AssetTable against a fixture built from plain strings. The cases cover exact-key lookup,
 * fresh decoding on every call, damaged streams counting as absent, table order from iterate, the
 * joining of script hashes, and moving the table.
 */
#include "host/assets/asset_table.hpp"
#include "host/assets/tests/fixture_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using testing::bytes_of;
using testing::FixtureTable;

// Long and repetitive enough that Brotli shrinks it, so stored and plain sizes differ.
const std::string kScript = [] {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "export const value" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
  return text;
}();

FixtureTable make_fixture() {
  // "/assets/main.js" sits at index 1, the entry the damage test replaces.
  return FixtureTable(
      {
          {"/index.html", "<!doctype html><div id=\"root\"></div>"},
          {"/assets/main.js", kScript},
          {"/empty.txt", ""},
          {"/help/index.html", "<script>go()</script>"},
      },
      {"'sha256-first'", "'sha256-second'"}, {{"/index.html", {}}, {"/help/index.html", {"'sha256-inline'"}}});
}

TEST(AssetTable, GetReturnsEachFilesPlainBytes) {
  const FixtureTable fixture = make_fixture();
  EXPECT_EQ(fixture.table().get("/index.html"), bytes_of("<!doctype html><div id=\"root\"></div>"));
  EXPECT_EQ(fixture.table().get("/assets/main.js"), bytes_of(kScript));
  EXPECT_EQ(fixture.table().get("/empty.txt"), std::vector<std::uint8_t>{});
}

// Overwriting the returned buffer must not change a later read, because each get decodes anew.
TEST(AssetTable, GetHandsOutAFreshBufferEveryTime) {
  const FixtureTable fixture = make_fixture();
  auto first = fixture.table().get("/assets/main.js");
  ASSERT_TRUE(first);
  first->assign(3, 0);
  EXPECT_EQ(fixture.table().get("/assets/main.js"), bytes_of(kScript));
}

TEST(AssetTable, KeysMatchExactly) {
  const FixtureTable fixture = make_fixture();
  // Lookup adds no slash, trims nothing, folds no case and adds no extension; "" and "/" are not
  // keys.
  for (const char* key : {"index.html", "/Index.html", "/index.html ", "/assets/main", "", "/"}) {
    EXPECT_FALSE(fixture.table().get(key)) << key;
  }
}

TEST(AssetTable, DamagedStreamsCountAsAbsent) {
  const std::vector<std::uint8_t> stored = embed::brotli_compress(bytes_of(kScript));
  // Garbage, a half-length stream and a whole stream with one extra byte must all fail to decode.
  const std::vector<std::vector<std::uint8_t>> damaged{
      {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02},
      {stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(stored.size() / 2)},  // truncated
      [&] {
        auto extra = stored;
        extra.push_back(0x00);
        return extra;
      }(),  // trailing byte
  };
  for (const auto& bytes : damaged) {
    // A fresh fixture for each damage kind, so only entry 1 is damaged and "/index.html" still
    // decodes.
    FixtureTable fixture = make_fixture();
    fixture.corrupt(1, bytes);
    EXPECT_FALSE(fixture.table().get("/assets/main.js"));
    EXPECT_TRUE(fixture.table().get("/index.html"));
  }
}

TEST(AssetTable, IterateYieldsStoredStreamsInTableOrder) {
  const FixtureTable fixture = make_fixture();
  const auto entries = fixture.table().iterate();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, "/index.html");
  EXPECT_EQ(entries[1].key, "/assets/main.js");
  // A stored size below the plain size shows the entry is held compressed.
  EXPECT_LT(entries[1].stored.size(), kScript.size());
  EXPECT_EQ(brotli_decode(entries[1].stored), bytes_of(kScript));
}

TEST(AssetTable, ScriptHashesAreTheGlobalOnesThenThePagesOwn) {
  const FixtureTable fixture = make_fixture();
  const std::vector<std::string> global{"'sha256-first'", "'sha256-second'"};
  EXPECT_EQ(fixture.table().script_hashes("/index.html"), global);
  // A key with no page entry gets only the global hashes.
  EXPECT_EQ(fixture.table().script_hashes("/assets/main.js"), global);
  EXPECT_EQ(fixture.table().script_hashes("/help/index.html"),
            (std::vector<std::string>{"'sha256-first'", "'sha256-second'", "'sha256-inline'"}));
}

TEST(AssetTable, SurvivesBeingMoved) {
  const FixtureTable fixture = make_fixture();
  // Copied, then moved: lookups on the moved table still work, because its index keys view data
  // outside the table.
  AssetTable copy = fixture.table();
  const AssetTable moved = std::move(copy);
  EXPECT_EQ(moved.get("/assets/main.js"), bytes_of(kScript));
}

}  // namespace
}  // namespace velmora
