/*
 * Looks embedded assets up by exact key and decompresses their Brotli streams on demand. The
 * constructor maps each entry's key to its position in the referenced spans. get decodes anew on
 * every call, and script_hashes joins the global hashes with a page's own.
 */
#include "host/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace velmora {

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::span<const std::string_view> global_script_hashes,
                       std::span<const PageScriptHashes> page_script_hashes)
    : entries_(entries), global_script_hashes_(global_script_hashes), page_script_hashes_(page_script_hashes) {
  index_.reserve(entries_.size());
  // emplace keeps the first of any duplicate keys. The map's keys view the entries' own key data,
  // not the table, so they stay valid when the table is moved.
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  return brotli_decode(entries_[found->second].stored);
}

std::vector<std::string> AssetTable::script_hashes(std::string_view page_key) const {
  std::vector<std::string> hashes(global_script_hashes_.begin(), global_script_hashes_.end());
  const auto page = std::ranges::find(page_script_hashes_, page_key, &PageScriptHashes::page_key);
  if (page != page_script_hashes_.end()) hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  return hashes;
}

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  // The buffer starts at the stored size, but at least 64 bytes, and doubles whenever it is full.
  // For example, 40 stored bytes start at 64, then grow to 128.
  std::vector<std::uint8_t> plain(std::max<std::size_t>(stored.size(), 64));
  std::size_t produced = 0;
  std::size_t available_in = stored.size();
  const std::uint8_t* next_in = stored.data();
  for (;;) {
    // The buffer can only be full here after the decoder asked for more output.
    if (produced == plain.size()) plain.resize(plain.size() * 2);
    std::size_t available_out = plain.size() - produced;
    std::uint8_t* next_out = plain.data() + produced;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder advances next_out, so the output count is recomputed from it rather than from
    // available_out.
    produced = static_cast<std::size_t>(next_out - plain.data());
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // Anything but a complete stream that used up every stored byte means a damaged entry.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    plain.resize(produced);
    return plain;
  }
}

}  // namespace velmora
