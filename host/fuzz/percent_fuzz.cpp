// Percent decoding (IPC commands and headers, asset paths) and the asset path's repair to UTF-8.
#include "host/assets/asset_protocol.hpp"
#include "host/framework/percent_decode.hpp"
#include "host/fuzz/fuzz_input.hpp"

#include <string>

namespace {

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
  // The smallest code point each length may encode. For example, E0 80 80 decodes to 0, below
  // 0x800, and is refused as overlong.
  static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    // Leads C0, C1, F5 and above, and bare continuation bytes all fall to the refusal below.
    if (lead >= 0xC2 && lead <= 0xDF)
      extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
      extra = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
      extra = 3;
    else if (lead >= 0x80)
      return false;
    // The lead needs `extra` more bytes after it. Since i is below the size, the subtraction
    // cannot wrap.
    if (text.size() - i <= static_cast<std::size_t>(extra)) return false;
    // Keeps the lead's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for four.
    std::uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmora::fuzz::expect;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Runs on raw input, whose escapes may be malformed or cut short at the end.
  const std::string decoded = velmora::percent_decode(text);
  expect(decoded.size() <= text.size(), "decoding never lengthens", text);
  std::string encoded;
  // Uppercase hex here, where the IPC fuzzer encodes in lowercase.
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    encoded += {'%', hex[byte >> 4], hex[byte & 15]};
  }
  // Every byte, NUL and '%' included, becomes an escape, so decoding must restore the input
  // exactly.
  expect(velmora::percent_decode(encoded) == text, "every byte encoded decodes to itself", text);

  // The raw bytes may be invalid UTF-8, yet the repaired path must pass the strict check above.
  const std::string path = velmora::asset_request_path(text);
  expect(valid_utf8(path), "an asset path is valid UTF-8", text);
  return 0;
}
