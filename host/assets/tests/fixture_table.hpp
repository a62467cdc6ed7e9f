#pragma once

#include "host/assets/asset_table.hpp"
#include "tools/embed/dist_scan.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A small table over files held in memory. Every string and stream lives in a deque, so the
// views the table keeps stay valid for the fixture's lifetime.
class FixtureTable {
 public:
  struct File {
    std::string key;
    std::string content;
  };
  struct Page {
    std::string key;
    std::vector<std::string> hashes;
  };

  FixtureTable(const std::vector<File>& files, const std::vector<std::string>& global_hashes,
               const std::vector<Page>& pages) {
    for (const File& file : files) {
      stored_.push_back(embed::brotli_compress(bytes_of(file.content)));
      entries_.push_back({keep(file.key), stored_.back()});
    }
    for (const std::string& hash : global_hashes) global_hashes_.push_back(keep(hash));
    for (const Page& page : pages) {
      auto& hashes = page_hash_lists_.emplace_back();
      for (const std::string& hash : page.hashes) hashes.push_back(keep(hash));
      pages_.push_back({keep(page.key), hashes});
    }
    table_.emplace(entries_, global_hashes_, pages_);
  }

  FixtureTable(const FixtureTable&) = delete;
  FixtureTable& operator=(const FixtureTable&) = delete;

  // Replaces an entry's stream with bytes that are no Brotli stream.
  void corrupt(std::size_t index, std::vector<std::uint8_t> stored) {
    stored_.push_back(std::move(stored));
    entries_[index].stored = stored_.back();
    table_.emplace(entries_, global_hashes_, pages_);
  }

  [[nodiscard]] const AssetTable& table() const { return *table_; }

 private:
  std::string_view keep(const std::string& text) { return texts_.emplace_back(text); }

  std::deque<std::string> texts_;
  std::deque<std::vector<std::uint8_t>> stored_;
  std::vector<AssetEntry> entries_;
  std::vector<std::string_view> global_hashes_;
  std::deque<std::vector<std::string_view>> page_hash_lists_;
  std::vector<PageScriptHashes> pages_;
  std::optional<AssetTable> table_;
};

}  // namespace velmora::testing
