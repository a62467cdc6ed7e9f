/*
 * Tests csp_hash against known digests, and inline_scripts against a table of HTML snippets.
 * scan_dist is tested on a throwaway folder built by each test. The generated table is tested
 * after being compiled in from the fixture folder named by VELMORA_EMBED_FIXTURE. Decompression
 * and lookups are checked through brotli_decode and AssetTable from the host's asset header, so
 * stored bytes are proven to round-trip.
 */
#include "tools/embed/dist_scan.hpp"
#include "host/assets/asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace velmora::embed {
namespace {

namespace fs = std::filesystem;

// Digests of "abc" and of nothing, as published for SHA-256.
constexpr std::string_view kHashOfAbc = "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='";
constexpr std::string_view kHashOfNothing = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A build folder made for one test and removed afterwards.
class TempDist {
 public:
  // A random suffix makes it unlikely that two runs share a folder.
  TempDist() : root_(fs::temp_directory_path() / ("velmora-dist-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(root_);
  }
  // Removes the folder even when an ASSERT returns early from the test body.
  ~TempDist() { fs::remove_all(root_); }
  TempDist(const TempDist&) = delete;
  TempDist& operator=(const TempDist&) = delete;

  void write(const std::string& relative, std::string_view content) const {
    // Parent folders are created, so nested paths like "assets/b.js" can be written directly.
    fs::create_directories((root_ / relative).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before scan_dist
    // reads the file.
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  [[nodiscard]] const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(CspHash, IsBase64OfTheSha256DigestInQuotes) {
  EXPECT_EQ(csp_hash(bytes_of("abc")), kHashOfAbc);
  EXPECT_EQ(csp_hash({}), kHashOfNothing);
  // 53 is the 8-character prefix plus 44 Base64 characters plus the closing quote.
  EXPECT_EQ(kHashOfAbc.size(), 53u);
}

TEST(InlineScripts, FindsScriptsWithoutSource) {
  // These cases cover several edge conditions. A newline may separate the tag name from
  // attributes, and "SRC" matches case-insensitively, but "data-src" does not count. A quoted ">"
  // does not end a tag. "<scripts>" is skipped, and an empty script still yields one empty string.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"<script>a()</script>", {"a()"}},
      {"<script src=\"x.js\"></script>", {}},
      {"<script\nsrc=x.js></script>", {}},
      {"<script type=module SRC='x.js'></script>", {}},
      {"<SCRIPT type=\"module\">b()</SCRIPT>", {"b()"}},
      {"<script data-src=\"y.js\">c()</script>", {"c()"}},
      {"<script title=\"a > b\">d()</script>", {"d()"}},
      {"<scripts>no</scripts><script></script>", {""}},
      {"<script>e()</script><p></p><script>\n f()\n</script>", {"e()", "\n f()\n"}},
      {"<p>no scripts</p>", {}},
  };
  for (const auto& [html, expected] : cases) {
    const auto found = inline_scripts(html);
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), expected) << html;
  }
}

TEST(ScanDist, KeysEveryFileWithALeadingSlashInOrder) {
  // Files are written out of key order, and an empty folder is added, to show that output is
  // sorted and folders are ignored.
  TempDist dist;
  dist.write("index.html", "<html><script>abc</script><script src=\"./assets/b.js\"></script></html>");
  dist.write("assets/b.js", "");
  dist.write("assets/a.js", "abc");
  dist.write("assets/style.css", "body{}");
  dist.write("demo/piece.velp", std::string("PK\x03\x04\0\0", 6));
  dist.write("help/index.html", "<p>help</p>");
  fs::create_directories(dist.root() / "empty-folder");

  const ScannedDist scanned = scan_dist(dist.root());
  std::vector<std::string> keys;
  for (const ScannedFile& file : scanned.files) keys.push_back(file.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/a.js", "/assets/b.js", "/assets/style.css", "/demo/piece.velp",
                                            "/help/index.html", "/index.html"}));

  for (const ScannedFile& file : scanned.files) {
    // substr(1) drops the leading "/" to get back the path relative to the folder.
    std::ifstream in(dist.root() / file.key.substr(1), std::ios::binary);
    const std::vector<std::uint8_t> plain{std::istreambuf_iterator<char>(in), {}};
    // Every stored stream, including the binary file and the empty one, must decode to the file's
    // exact bytes.
    EXPECT_EQ(brotli_decode(file.stored), plain) << file.key;
    EXPECT_EQ(file.plain_size, plain.size()) << file.key;
  }

  // Key order puts a.js ("abc") before b.js (empty), which fixes the order of these hashes.
  EXPECT_EQ(scanned.global_script_hashes,
            (std::vector<std::string>{std::string(kHashOfAbc), std::string(kHashOfNothing)}));
  // Both pages get an entry, "/help/index.html" sorted first and with no hashes. index.html's
  // script with src is left out, leaving only the "abc" body.
  ASSERT_EQ(scanned.page_script_hashes.size(), 2u);
  EXPECT_EQ(scanned.page_script_hashes[0].page_key, "/help/index.html");
  EXPECT_TRUE(scanned.page_script_hashes[0].hashes.empty());
  EXPECT_EQ(scanned.page_script_hashes[1].page_key, "/index.html");
  EXPECT_EQ(scanned.page_script_hashes[1].hashes, std::vector<std::string>{std::string(kHashOfAbc)});
}

TEST(ScanDist, NamesAMissingFolder) {
  // The path is taken to be absent. The error message must name it in full.
  const fs::path missing = fs::temp_directory_path() / "velmora-no-such-dist";
  try {
    (void)scan_dist(missing);
    FAIL() << "no error for a missing folder";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos) << error.what();
  }
}

// The committed fixture folder, compiled into this test by the generator itself.
TEST(GeneratedTable, MatchesTheFixtureFolder) {
  // The table was generated from the fixture at build time. Its iteration order must match the
  // sorted keys, including a key with non-ASCII bytes and a space that pass through literal's
  // escaping.
  const AssetTable table = embedded_assets();
  const fs::path root(VELMORA_EMBED_FIXTURE);
  std::vector<std::string> keys;
  for (const AssetEntry& entry : table.iterate()) {
    keys.emplace_back(entry.key);
    std::ifstream in(root / std::string(entry.key.substr(1)), std::ios::binary);
    ASSERT_TRUE(in) << entry.key;
    EXPECT_EQ(table.get(entry.key), (std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}})) << entry.key;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/app.js", "/assets/style.css", "/demo/caf\xC3\xA9 piece.txt",
                                            "/index.html", "/sub/page.html"}));

  std::ifstream script(root / "assets/app.js", std::ios::binary);
  const std::string app_hash = csp_hash(bytes_of(std::string{std::istreambuf_iterator<char>(script), {}}));
  // The expected lists show that script_hashes returns the global ".js" hashes first, followed by
  // the page's own inline hashes.
  EXPECT_EQ(table.script_hashes("/sub/page.html"), std::vector<std::string>{app_hash});
  EXPECT_EQ(table.script_hashes("/index.html"),
            (std::vector<std::string>{app_hash, csp_hash(bytes_of("window.ready = true;"))}));
}

}  // namespace
}  // namespace velmora::embed
