/*
 * Turns an interface build folder into the data for the asset table. Each regular file is read and
 * Brotli-compressed under a key made of "/" plus its relative path. Keys are sorted, so the output
 * does not depend on directory iteration order. Alongside, it gathers content-security-policy
 * SHA-256 sources: one per ".js" file, and for each ".html" page one per inline script. A small
 * case-insensitive scanner finds those scripts, using tag_end to find where a start tag ends and
 * has_src_attribute to drop external scripts. Results go into ScannedDist vectors in key order.
 */
#include "tools/embed/dist_scan.hpp"

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace velmora::embed {
namespace {

// If the file cannot be opened, the buffer is sized 0, the read leaves the stream failed, and the
// function throws. A short read also throws. An empty file yields an empty vector.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(in ? std::filesystem::file_size(path) : 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in || static_cast<std::size_t>(in.gcount()) != bytes.size()) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return bytes;
}

bool iequals(std::string_view a, std::string_view b) {
  // ASCII-only case folding. Bytes are passed as unsigned char so std::tolower never sees a
  // negative value. Strings of different lengths compare unequal.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::size_t ifind(std::string_view text, std::string_view needle, std::size_t from) {
  // A naive scan starting at `from`. It stops once the needle no longer fits, returning npos.
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (iequals(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

// The five HTML whitespace characters. A vertical tab is not among them.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The end of a start tag: the first ">" outside quoted attribute values.
std::size_t tag_end(std::string_view html, std::size_t from) {
  // Holds the quote character that opened the current attribute value, or 0 outside quotes. This
  // lets `title="a > b"` pass without ending the tag. An unclosed quote makes the result npos.
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    if (quote != 0) {
      if (html[i] == quote) quote = 0;
    } else if (html[i] == '"' || html[i] == '\'') {
      quote = html[i];
    } else if (html[i] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Whether a start tag's attribute text names a "src" attribute.
bool has_src_attribute(std::string_view attributes) {
  std::size_t i = 0;
  // Each pass skips spaces and slashes, reads a name up to a space, "=" or "/", and compares it
  // whole against "src". So "data-src" does not match but "SRC" does. The pass then skips an
  // optional value, either quoted up to its matching quote or unquoted up to whitespace.
  while (i < attributes.size()) {
    while (i < attributes.size() && (is_space(attributes[i]) || attributes[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < attributes.size() && !is_space(attributes[i]) && attributes[i] != '=' && attributes[i] != '/') ++i;
    if (iequals(attributes.substr(name_start, i - name_start), "src")) return true;
    while (i < attributes.size() && is_space(attributes[i])) ++i;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && is_space(attributes[i])) ++i;
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        const std::size_t close = attributes.find(attributes[i], i + 1);
        i = close == std::string_view::npos ? attributes.size() : close + 1;
      } else {
        while (i < attributes.size() && !is_space(attributes[i])) ++i;
      }
    }
    // Makes sure every pass moves at least one character, so the loop cannot stall on an empty
    // name.
    if (i == name_start) ++i;
  }
  return false;
}

// generic_string gives "/" separators on every platform, so "assets\a.js" and "assets/a.js" both
// become "/assets/a.js".
std::string to_key(const std::filesystem::path& relative) { return "/" + relative.generic_string(); }

}  // namespace

// The 32-byte digest encodes to 44 Base64 characters. With the 8-character prefix and the closing
// quote, the result is 53 characters. Both GLib objects are freed by the unique_ptrs on every
// exit.
std::string csp_hash(std::span<const std::uint8_t> bytes) {
  const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                        &g_checksum_free);
  g_checksum_update(checksum.get(), bytes.data(), static_cast<gssize>(bytes.size()));
  std::array<guint8, 32> digest{};
  gsize digest_size = digest.size();
  g_checksum_get_digest(checksum.get(), digest.data(), &digest_size);
  const std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest.data(), digest_size), &g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

// The returned views point into `html`, which must outlive them. Example: for
// "<script>a()</script>", after_name is 7, open_end is 7, close is 11, and the body is substr(8,
// 3) = "a()".
std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t at = 0;
  while ((at = ifind(html, "<script", at)) != std::string_view::npos) {
    // 7 is the length of "<script".
    const std::size_t after_name = at + 7;
    if (after_name < html.size() && !is_space(html[after_name]) && html[after_name] != '>' && html[after_name] != '/') {
      at = after_name;  // another element whose name merely starts with "script"
      continue;
    }
    const std::size_t open_end = tag_end(html, after_name);
    // A start tag with no closing ">" ends the scan. Nothing after it is reported.
    if (open_end == std::string_view::npos) break;
    const std::size_t close = ifind(html, "</script", open_end + 1);
    // A missing "</script" makes the body run to the end of the text.
    const std::size_t body_end = close == std::string_view::npos ? html.size() : close;
    if (!has_src_attribute(html.substr(after_name, open_end - after_name))) {
      scripts.push_back(html.substr(open_end + 1, body_end - open_end - 1));
    }
    // Resuming at the body's end means text inside a script body is never taken as a new tag.
    at = body_end;
  }
  return scripts;
}

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> plain) {
  // The buffer is never smaller than 64 bytes, even when the encoder's bound for the input is
  // smaller.
  std::vector<std::uint8_t> stored(std::max<std::size_t>(BrotliEncoderMaxCompressedSize(plain.size()), 64));
  std::size_t stored_size = stored.size();
  // stored_size goes in as the capacity and comes back as the length written. The resize then
  // trims the buffer to that length.
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(), plain.data(),
                            &stored_size, stored.data()) != BROTLI_TRUE) {
    throw std::runtime_error("Brotli compression failed");
  }
  stored.resize(stored_size);
  return stored;
}

ScannedDist scan_dist(const std::filesystem::path& root) {
  std::error_code error;
  // The error_code overload does not throw, so a missing folder reaches the descriptive message
  // below.
  if (!std::filesystem::is_directory(root, error)) {
    throw std::runtime_error("the interface's build folder " + root.string() +
                             " does not exist; build the interface first (npm run build)");
  }
  std::vector<std::filesystem::path> paths;
  // Only regular files are kept, so empty folders add nothing. Paths are made relative to root
  // before they are turned into keys.
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) paths.push_back(item.path().lexically_relative(root));
  }
  // Sorting by the final key string fixes the order of files, global hashes and pages alike.
  std::ranges::sort(paths, {}, to_key);

  ScannedDist dist;
  for (const std::filesystem::path& relative : paths) {
    const std::vector<std::uint8_t> plain = read_file(root / relative);
    const std::string key = to_key(relative);
    // The suffix checks are case-sensitive. A ".js" file is hashed whole, and a page gets an entry
    // even when it has no inline script.
    if (key.ends_with(".js")) dist.global_script_hashes.push_back(csp_hash(plain));
    if (key.ends_with(".html")) {
      const std::string_view page(reinterpret_cast<const char*>(plain.data()), plain.size());
      // The reference is used only before the next emplace_back, so vector growth cannot leave it
      // dangling.
      PageHashes& hashes = dist.page_script_hashes.emplace_back(PageHashes{key, {}});
      for (const std::string_view script : inline_scripts(page)) {
        hashes.hashes.push_back(
            csp_hash(std::span(reinterpret_cast<const std::uint8_t*>(script.data()), script.size())));
      }
    }
    // Every file is stored, whatever its type, including pages and scripts.
    dist.files.push_back(ScannedFile{key, brotli_compress(plain), plain.size()});
  }
  return dist;
}

}  // namespace velmora::embed
