/*
 * Tests serve_asset, asset_request_path and asset_content_type against a small fixture table. The
 * table is built from plain strings, with global script hashes and per-page hashes. The cases
 * check which key answers each address, the body and type it carries, the origin it allows and the
 * policy attached to pages.
 */
#include "host/assets/asset_protocol.hpp"
#include "host/assets/tests/fixture_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

namespace velmora {
namespace {

using testing::bytes_of;
using testing::FixtureTable;
using namespace std::string_literals;

constexpr std::string_view kOrigin = "velmora://localhost";
constexpr std::string_view kPolicy = "default-src 'self'; img-src 'self' data:";
const std::string kPage = "<!doctype html><title>page</title>";
const std::string kHelpPage = "<!doctype html><script>start()</script>";
// Each body starts with a signature the server recognises, so its type comes from the bytes even
// when the key's extension says otherwise.
const std::string kFlac =
    "fLaC\0\0\0\x22"
    "frames"s;
const std::string kFont = "OTTO\0\x0b\0\x80"s;
const std::string kZip = "PK\x03\x04\x14\0\0\0piece"s;

FixtureTable make_fixture() {
  // Entry order matters: "/broken.js" sits at index 10, which the first test passes to corrupt.
  // "/index.html" has no inline hashes of its own, while "/help/index.html" has one.
  return FixtureTable(
      {
          {"/index.html", kPage},
          {"/assets/index-abc.js", "console.log('main');"},
          {"/assets/index-abc.css", "body{margin:0}"},
          {"/assets/accordion-60.flac", kFlac},
          {"/assets/Leland-x.otf", kFont},
          {"/assets/LICENSE-x.txt", "licence text"},
          {"/demo/ode.velp", kZip},
          {"/demo/caf\xC3\xA9 piece.velp", kZip},
          {"/odd/x\xEF\xBF\xBDy.txt", "replacement"},
          {"/help/index.html", kHelpPage},
          {"/broken.js", "never served"},
      },
      {"'sha256-main'", "'sha256-ads'"}, {{"/index.html", {}}, {"/help/index.html", {"'sha256-inline'"}}});
}

std::optional<std::string> header(const AssetResponse& response, std::string_view name) {
  // Returns the first header with that name, or none.
  const auto found = std::ranges::find(response.headers, name, &std::pair<std::string, std::string>::first);
  if (found == response.headers.end()) return std::nullopt;
  return found->second;
}

struct Case {
  std::string uri;
  std::string content;  // what the response body must be
  std::string type;
  bool page_policy;  // whether the Content-Security-Policy header is expected
};

TEST(ServeAsset, ResolvesRequestsWithTheirFallbacks) {
  FixtureTable fixture = make_fixture();
  // Index 10 is "/broken.js"; its case below expects the page in its place.
  fixture.corrupt(10, {1, 2, 3, 4});
  // "/index" finds "/index.html" through the ".html" candidate, and "/help" finds
  // "/help/index.html". "/demo/x.velp" matches nothing and gets the page. "%2D" decodes to '-',
  // and "%FF" repairs to U+FFFD, which matches the "/odd" key.
  const std::vector<Case> cases{
      {"velmora://localhost/", kPage, "text/html", true},
      {"velmora://localhost", kPage, "text/html", true},
      {"velmora://localhost?x=1#top", kPage, "text/html", true},
      {"velmora://localhost/index", kPage, "text/html", true},
      {"velmora://localhost/index.html", kPage, "text/html", true},
      {"velmora://localhost/assets/index-abc.js?v=2", "console.log('main');", "text/javascript", false},
      {"velmora://localhost/assets/index-abc.js#part", "console.log('main');", "text/javascript", false},
      {"velmora://localhost/assets/index-abc.css", "body{margin:0}", "text/css", false},
      {"velmora://localhost/assets/accordion-60.flac", kFlac, "audio/flac", false},
      {"velmora://localhost/assets/Leland-x.otf", kFont, "font/otf", false},
      {"velmora://localhost/assets/LICENSE-x.txt", "licence text", "text/plain", false},
      {"velmora://localhost/demo/ode.velp", kZip, "application/zip", false},
      {"velmora://localhost/demo/x.velp", kPage, "text/html", true},
      {"velmora://localhost/demo/", kPage, "text/html", true},
      {"velmora://localhost/help", kHelpPage, "text/html", true},
      {"velmora://localhost/help/", kHelpPage, "text/html", true},
      {"velmora://localhost/assets/index%2Dabc.js", "console.log('main');", "text/javascript", false},
      {"velmora://localhost/demo/caf%C3%A9%20piece.velp", kZip, "application/zip", false},
      {"velmora://localhost/odd/x%FFy.txt", "replacement", "text/plain", false},
      {"velmora://localhost/broken.js", kPage, "text/html", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    // The same policy text is used for every case; only whether the header appears is checked
    // here.
    const std::optional<AssetResponse> response = serve_asset(fixture.table(), c.uri, kOrigin, kPolicy);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, bytes_of(c.content));
    EXPECT_EQ(response->content_type, c.type);
    EXPECT_EQ(header(*response, "Access-Control-Allow-Origin"), std::string(kOrigin));
    EXPECT_EQ(header(*response, "Content-Security-Policy").has_value(), c.page_policy);
  }
}

TEST(ServeAsset, PagesCarryThePolicyWithTheirScriptHashes) {
  // Expects the configured text, then "; ", then script-src 'self', then the global hashes and
  // finally any of the page's own.
  const FixtureTable fixture = make_fixture();
  const auto page = serve_asset(fixture.table(), "velmora://localhost/", kOrigin, kPolicy);
  ASSERT_TRUE(page);
  EXPECT_EQ(header(*page, "Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data:; script-src 'self' 'sha256-main' 'sha256-ads'");

  const auto help = serve_asset(fixture.table(), "velmora://localhost/help", kOrigin, kPolicy);
  ASSERT_TRUE(help);
  EXPECT_EQ(header(*help, "Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data:; script-src 'self' 'sha256-main' 'sha256-ads' 'sha256-inline'");

  // With an empty policy the header starts directly at script-src, with no leading separator.
  const auto bare = serve_asset(fixture.table(), "velmora://localhost/", kOrigin, "");
  ASSERT_TRUE(bare);
  EXPECT_EQ(header(*bare, "Content-Security-Policy"), "script-src 'self' 'sha256-main' 'sha256-ads'");
}

// The origin is echoed as given, even the literal "null".
TEST(ServeAsset, AllowsTheRequestingOrigin) {
  const FixtureTable fixture = make_fixture();
  const auto response = serve_asset(fixture.table(), "velmora://localhost/assets/index-abc.js", "null", kPolicy);
  ASSERT_TRUE(response);
  EXPECT_EQ(header(*response, "Access-Control-Allow-Origin"), "null");
}

TEST(ServeAsset, FailsOnlyWhenThePageItselfIsMissing) {
  // This table has no "/index.html", so neither the root nor an unknown path has a page to fall
  // back to.
  const FixtureTable fixture({{"/assets/a.js", "a"}}, {}, {});
  EXPECT_TRUE(serve_asset(fixture.table(), "velmora://localhost/assets/a.js", kOrigin, kPolicy));
  EXPECT_FALSE(serve_asset(fixture.table(), "velmora://localhost/", kOrigin, kPolicy));
  EXPECT_FALSE(serve_asset(fixture.table(), "velmora://localhost/assets/b.js", kOrigin, kPolicy));
}

TEST(AssetRequestPath, DropsQueryFragmentAndOneTrailingSlashAndDecodes) {
  // "//" keeps one slash. "100%", "%4" and "%zz" stay literal. "%C0%AF" gives two replacements
  // because C0 never leads. "%F4%90%80%80" gives four: 90 is above the F4 limit, so F4 and then
  // each of the three continuation bytes become replacements.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"velmora://localhost", ""},
      {"velmora://localhost/", ""},
      {"velmora://localhost//", "/"},
      {"velmora://localhost/a/b/?q=1/2#f", "/a/b"},
      {"velmora://localhost/a#f?g", "/a"},
      {"velmora://localhost/%41%2f%7e", "/A/~"},
      {"velmora://localhost/100%", "/100%"},
      {"velmora://localhost/%4", "/%4"},
      {"velmora://localhost/%zz", "/%zz"},
      {"velmora://localhost/%F0%9F%8E%B5", "/\xF0\x9F\x8E\xB5"},
      {"velmora://localhost/%FF", "/\xEF\xBF\xBD"},
      {"velmora://localhost/%C3%28", "/\xEF\xBF\xBD("},
      {"velmora://localhost/%E2%82", "/\xEF\xBF\xBD"},
      {"velmora://localhost/%E2%82x", "/\xEF\xBF\xBDx"},
      {"velmora://localhost/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"velmora://localhost/%C0%AF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"velmora://localhost/%F4%90%80%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(asset_request_path(uri), path) << uri;
}

TEST(AssetContentType, SignatureBeforeExtension) {
  // The WAVE and WEBP bodies need "RIFF" in front to match at offset 8. ".HTML" is lower-cased
  // before the lookup. The ".velp" body has no signature and an unknown extension, so it gets the
  // default type, and "/dir.d/file" has its only dot inside a folder name.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"/a.bin", kFlac, "audio/flac"},
      {"/a.js", kZip, "application/zip"},
      {"/a.ttf", "\0\x01\0\0\0\x0c"s, "font/ttf"},
      {"/a.woff2", "wOF2\0\x01"s, "font/woff2"},
      {"/a.png", "\x89PNG\r\n\x1a\n....", "image/png"},
      {"/a.wav", "RIFF\x24\0\0\0WAVEfmt "s, "audio/wav"},
      {"/a.webp", "RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"/a.HTML", "<html>", "text/html"},
      {"/a.mjs", "export {}", "text/javascript"},
      {"/a.json", "{}", "application/json"},
      {"/a.svg", "<svg/>", "image/svg+xml"},
      {"/a.velp", "not a zip", "application/octet-stream"},
      {"/dir.d/file", "plain", "application/octet-stream"},
  };
  for (const auto& [key, content, type] : cases) {
    EXPECT_EQ(asset_content_type(key, bytes_of(content)), type) << key;
  }
}

}  // namespace
}  // namespace velmora
