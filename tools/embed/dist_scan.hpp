#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::embed {

struct ScannedFile {
  std::string key;                   // "/" + path inside the build folder, "/" separators
  std::vector<std::uint8_t> stored;  // one Brotli stream
  std::size_t plain_size = 0;
};

struct PageHashes {
  std::string page_key;
  std::vector<std::string> hashes;
};

// Everything the asset table holds, in key order.
struct ScannedDist {
  std::vector<ScannedFile> files;
  std::vector<std::string> global_script_hashes;  // one per ".js" file
  std::vector<PageHashes> page_script_hashes;     // one per ".html" file
};

// Reads every regular file under `root`. Throws std::runtime_error naming the folder or file that
// could not be read.
ScannedDist scan_dist(const std::filesystem::path& root);

// "'sha256-" + Base64 of the SHA-256 digest + "'".
std::string csp_hash(std::span<const std::uint8_t> bytes);

// The text of every inline script (a script element without "src") of an HTML page, in page order.
std::vector<std::string_view> inline_scripts(std::string_view html);

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> plain);

}  // namespace velmora::embed
