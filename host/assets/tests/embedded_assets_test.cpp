// Checks the table generated from the interface's real build against that build folder.
#include "host/assets/asset_protocol.hpp"
#include "host/assets/asset_table.hpp"
#include "tools/embed/dist_scan.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Maps each regular file under the interface's build folder to its bytes, keyed by "/" plus its
// path relative to the root with forward slashes: root/assets/app.js becomes "/assets/app.js".
// Folders and other non-regular entries are skipped.
std::map<std::string, std::vector<std::uint8_t>> dist_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  const fs::path root(VELMORA_UI_DIST);
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    files["/" + item.path().lexically_relative(root).generic_string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// Every entry is decompressed through get, and the resulting key-to-bytes map must equal the
// folder's, so a missing, extra, altered or repeated file fails.
TEST(EmbeddedAssets, HoldEveryFileOfTheInterfaceBuildExactly) {
  const AssetTable table = embedded_assets();
  const auto files = dist_files();
  ASSERT_FALSE(files.empty());
  std::map<std::string, std::vector<std::uint8_t>> embedded;
  for (const AssetEntry& entry : table.iterate()) {
    const auto plain = table.get(entry.key);
    ASSERT_TRUE(plain) << entry.key;
    EXPECT_TRUE(embedded.emplace(std::string(entry.key), *plain).second) << "duplicate " << entry.key;
  }
  EXPECT_EQ(embedded, files);
}

TEST(EmbeddedAssets, HashEveryScriptInKeyOrder) {
  const AssetTable table = embedded_assets();
  std::vector<std::string> expected;
  // std::map iterates keys in sorted order, so the expected hashes follow the sorted keys of the
  // ".js" files.
  for (const auto& [key, bytes] : dist_files()) {
    if (key.ends_with(".js")) expected.push_back(embed::csp_hash(bytes));
  }
  ASSERT_FALSE(expected.empty());
  // A key that is no page gets the global hashes alone.
  const std::vector<std::string> global = table.script_hashes("/no-such-page");
  EXPECT_EQ(global, expected);
  for (const std::string& hash : global) {
    // 53 characters are the 8 of "'sha256-", the 44 Base64 characters of a 32-byte digest, and the
    // closing quote.
    EXPECT_EQ(hash.size(), 53u) << hash;
    EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("'")) << hash;
  }
}

TEST(EmbeddedAssets, ServeThePageAsHtmlWithItsScriptHashes) {
  const AssetTable table = embedded_assets();
  // The root address must serve "/index.html", and the policy must gain a script-src with that
  // page's hashes. The second header is expected to carry it.
  const auto response = serve_asset(table, "velmora://localhost/", "velmora://localhost", "default-src 'self'");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->content_type, "text/html");
  EXPECT_EQ(response->body, table.get("/index.html"));
  std::string policy = "default-src 'self'; script-src 'self'";
  for (const std::string& hash : table.script_hashes("/index.html")) policy += " " + hash;
  EXPECT_EQ(response->headers.at(1), std::make_pair(std::string("Content-Security-Policy"), policy));
}

}  // namespace
}  // namespace velmora
