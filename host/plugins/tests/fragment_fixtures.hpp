#pragma once

// Small recordings in the two containers, built box by box and element by element, with the
// offsets at which each may end whole.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::fixtures {

struct Recording {
  std::string bytes;
  // Where a whole prefix may end, ascending.
  std::vector<std::uint64_t> whole_ends;
  // WebM: where the Segment's 6-byte size field lies, and where its data starts.
  std::uint64_t segment_size_at = 0;
  std::uint64_t segment_data_at = 0;
};

inline std::string big_endian(std::uint64_t value, int width) {
  std::string bytes;
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

inline std::string box(std::string_view type, std::string_view body) {
  return big_endian(8 + body.size(), 4) + std::string(type) + std::string(body);
}

// A box whose size is written in the 64-bit field.
inline std::string large_box(std::string_view type, std::string_view body) {
  return big_endian(1, 4) + std::string(type) + big_endian(16 + body.size(), 8) + std::string(body);
}

// ftyp, moov, three fragments (the last one's data in a box of 64-bit size), mfra.
inline Recording fragmented_mp4() {
  Recording mp4;
  const auto add = [&](const std::string& bytes, bool ends_whole) {
    mp4.bytes += bytes;
    if (ends_whole) mp4.whole_ends.push_back(mp4.bytes.size());
  };
  add(box("ftyp", "isom0000"), true);
  add(box("moov", box("mvhd", std::string(20, 'v'))), true);
  add(box("moof", box("mfhd", "0001")), false);
  add(box("mdat", std::string(40, 'a')), true);
  add(box("moof", box("mfhd", "0002")), false);
  add(box("mdat", std::string(33, 'b')), true);
  add(box("moof", box("mfhd", "0003")), false);
  add(large_box("mdat", std::string(25, 'c')), true);
  add(box("mfra", box("mfro", "0000")), true);
  return mp4;
}

inline std::string element(std::uint32_t id, std::string_view data) {
  std::string bytes = big_endian(id, id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1);
  return bytes + static_cast<char>(0x80 | data.size()) + std::string(data);
}

// A 6-byte EBML size field.
inline std::string size_field(std::uint64_t value) { return big_endian(value | std::uint64_t{1} << 42, 6); }

// The EBML header, then a Segment whose size was written with its head (Info and Tracks only),
// three clusters and the cues; `finished` states the Segment's whole size, as the muxer does at
// the end.
inline Recording webm(bool finished) {
  Recording webm;
  webm.bytes = element(0x1A45DFA3, element(0x4282, "webm"));
  const std::string head = element(0x1549A966, element(0x2AD7B1, "1")) + element(0x1654AE6B, std::string(9, 't'));
  std::string children = head;
  std::vector<std::uint64_t> ends{element(0x1549A966, element(0x2AD7B1, "1")).size(), head.size()};
  for (const std::string_view blocks : {"one-cluster", "two", "three-clusters"}) {
    children += element(0x1F43B675, element(0xE7, "0") + element(0xA3, blocks));
    ends.push_back(children.size());
  }
  children += element(0x1C53BB6B, element(0xBB, "cue"));
  ends.push_back(children.size());
  webm.bytes += big_endian(0x18538067, 4);
  webm.segment_size_at = webm.bytes.size();
  webm.bytes += size_field(finished ? children.size() : head.size());
  webm.segment_data_at = webm.bytes.size();
  webm.bytes += children;
  for (const auto end : ends) webm.whole_ends.push_back(webm.segment_data_at + end);
  return webm;
}

}  // namespace velmora::fixtures
