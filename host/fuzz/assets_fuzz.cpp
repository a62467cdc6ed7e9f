// Asset resolution on any address a page may ask for, and the Brotli decoder on any stream.
#include "host/assets/asset_protocol.hpp"
#include "host/fuzz/fuzz_input.hpp"

#include <array>

namespace {

// The Brotli stream of "hi", under three keys.
constexpr std::array<std::uint8_t, 6> hi{0x8f, 0x00, 0x80, 0x68, 0x69, 0x03};
// All three entries share one stream. Whichever entry an address resolves to, the body must be the
// same two bytes.
constexpr std::array<velmora::AssetEntry, 3> entries{{
    {"/index.html", hi},
    {"/assets/index.js", hi},
    {"/demo/piece.velp", hi},
}};
constexpr std::array<std::string_view, 1> hashes{"'sha256-AAAA'"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmora::fuzz::expect;
  // Built once from the entries and hashes, with a value-initialised third argument, and shared by
  // all runs.
  static const velmora::AssetTable table(entries, hashes, {});
  const std::string_view uri(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view origin = "velmora://localhost";

  const auto response = velmora::serve_asset(table, uri, origin, "default-src 'self'");
  expect(response.has_value(), "every address is answered, in the end with the page", uri);
  expect(response->status == 200 && response->body == std::vector<std::uint8_t>{'h', 'i'}, "a whole entry", uri);
  bool allow_origin = false;
  bool policy = false;
  // A later header of the same name overwrites the flag, so only the last one of each name counts.
  for (const auto& [name, value] : response->headers) {
    if (name == "Access-Control-Allow-Origin") allow_origin = value == origin;
    if (name == "Content-Security-Policy") policy = value.starts_with("default-src 'self'; script-src 'self' ");
  }
  expect(allow_origin, "shared with the application's origin only", uri);
  // The policy header must begin with the given policy followed by a script-src list, and it must
  // appear exactly when the answer is HTML.
  expect(policy == (response->content_type == "text/html"), "the policy comes with pages only", uri);

  (void)velmora::brotli_decode(std::span<const std::uint8_t>(data, size));
  return 0;
}
