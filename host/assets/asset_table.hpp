#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

// One embedded file: its key ("/" + path inside the interface's build folder) and its Brotli stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> stored;
};

// The content-security-policy hashes of one page's inline scripts.
struct PageScriptHashes {
  std::string_view page_key;
  std::span<const std::string_view> hashes;
};

// The interface's files, compressed into the executable. The table only refers to static data;
// moving it is cheap and nothing is ever read from disk.
class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> entries, std::span<const std::string_view> global_script_hashes,
             std::span<const PageScriptHashes> page_script_hashes);

  // Called once when the application is built; the table needs no preparation.
  void setup() {}

  // The plain bytes of the entry with exactly this key, decompressed afresh on every call;
  // none when the key is unknown or its stream does not decode.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Every entry once, in table order, still compressed.
  [[nodiscard]] std::span<const AssetEntry> iterate() const { return entries_; }

  // The hashes that apply to every page, followed by the page's own inline-script hashes.
  [[nodiscard]] std::vector<std::string> script_hashes(std::string_view page_key) const;

 private:
  std::span<const AssetEntry> entries_;
  std::span<const std::string_view> global_script_hashes_;
  std::span<const PageScriptHashes> page_script_hashes_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// The table generated from the interface's build when the program was built.
AssetTable embedded_assets();

// Decodes one whole Brotli stream; none on any decoding error, a truncated stream or trailing bytes.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored);

}  // namespace velmora
