/*
 * Renders a ScannedDist as C++ source for the asset table. It emits one byte array per file, named
 * kStored plus the file's index, and a kEntries array pairing each key with its bytes. It then
 * emits the global hash array, one kPage array per page, and a kPages table pairing each page key
 * with its array. Finally it writes embedded_assets(), which builds an AssetTable from the three
 * tables. Names come from vector positions, so kStoredN and kPageN match the N-th entry of
 * kEntries and kPages.
 */
#include "tools/embed/table_source.hpp"

#include <cstdio>

namespace velmora::embed {
namespace {

// A string literal for any bytes: octal escapes never run on into the next character.
std::string literal(std::string_view text) {
  // Printable ASCII other than quote and backslash is copied as is; every other byte becomes a
  // three-digit octal escape, for example a newline becomes "\012". "?" is escaped too, so no
  // trigraph can form. An octal escape never takes more than three digits, so a digit after it
  // stays separate.
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
      out.push_back(c);
    } else {
      // Room for a backslash, three octal digits and the terminating NUL.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out + "\"";
}

void append_bytes(std::string& out, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += std::to_string(bytes[i]);
    // Every byte is followed by a comma, which is legal before "}", and a newline follows every
    // 32nd byte to keep lines short.
    out += (i + 1) % 32 == 0 ? ",\n" : ",";
  }
}

}  // namespace

std::string table_source(const ScannedDist& dist) {
  std::string out =
      "// Generated from the interface's build by velmora_embed; every build makes it afresh.\n"
      "#include \"host/assets/asset_table.hpp\"\n\n"
      "#include <array>\n\n"
      "namespace velmora {\nnamespace {\n\n";

  for (std::size_t i = 0; i < dist.files.size(); ++i) {
    out += "// " + dist.files[i].key + ": " + std::to_string(dist.files[i].plain_size) + " bytes\n";
    out += "constexpr std::uint8_t kStored" + std::to_string(i) + "[] = {\n";
    append_bytes(out, dist.files[i].stored);
    out += "};\n\n";
  }

  // Double braces initialise the inner C array of std::array. An empty folder gives a zero-sized
  // array with empty braces.
  out += "constexpr std::array<AssetEntry, " + std::to_string(dist.files.size()) + "> kEntries{{\n";
  for (std::size_t i = 0; i < dist.files.size(); ++i) {
    out += "    {" + literal(dist.files[i].key) + ", kStored" + std::to_string(i) + "},\n";
  }
  out += "}};\n\n";

  out += "constexpr std::array<std::string_view, " + std::to_string(dist.global_script_hashes.size()) +
         "> kGlobalScriptHashes{{\n";
  for (const std::string& hash : dist.global_script_hashes) out += "    " + literal(hash) + ",\n";
  out += "}};\n\n";

  for (std::size_t i = 0; i < dist.page_script_hashes.size(); ++i) {
    const auto& hashes = dist.page_script_hashes[i].hashes;
    out += "constexpr std::array<std::string_view, " + std::to_string(hashes.size()) + "> kPage" + std::to_string(i) +
           "{{\n";
    for (const std::string& hash : hashes) out += "    " + literal(hash) + ",\n";
    out += "}};\n";
  }

  // Pages keep their order from the scan, so kPages is sorted by key just like kEntries.
  out += "\nconstexpr std::array<PageScriptHashes, " + std::to_string(dist.page_script_hashes.size()) + "> kPages{{\n";
  for (std::size_t i = 0; i < dist.page_script_hashes.size(); ++i) {
    out += "    {" + literal(dist.page_script_hashes[i].page_key) + ", kPage" + std::to_string(i) + "},\n";
  }
  out +=
      "}};\n\n"
      "}  // namespace\n\n"
      "AssetTable embedded_assets() { return AssetTable(kEntries, kGlobalScriptHashes, kPages); }\n\n"
      "}  // namespace velmora\n";
  return out;
}

}  // namespace velmora::embed
