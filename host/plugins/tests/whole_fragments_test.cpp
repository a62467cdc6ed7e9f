#include "host/plugins/whole_fragments.hpp"

#include "host/plugins/tests/fragment_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace velmora {
namespace {

WholeEnd whole_end_of(std::string_view bytes) {
  return whole_end(bytes.size(), [bytes](std::uint64_t offset, std::span<std::uint8_t> into) {
    if (offset >= bytes.size()) return std::size_t{0};
    const std::size_t count = std::min<std::size_t>(into.size(), bytes.size() - offset);
    std::memcpy(into.data(), bytes.data() + offset, count);
    return count;
  });
}

// The last place at or before `cut` where the recording may end whole; `none` when there is none.
std::uint64_t last_whole(const fixtures::Recording& recording, std::uint64_t cut, std::uint64_t none) {
  std::uint64_t found = none;
  for (const auto end : recording.whole_ends)
    if (end <= cut) found = end;
  return found;
}

TEST(WholeFragmentsTest, AnMp4CutAtAnyByteEndsAfterItsLastWholeFragment) {
  const auto mp4 = fixtures::fragmented_mp4();
  // From the first byte on which the file names its first box: inside a box's header, inside a
  // moof, between a moof and its mdat, inside an mdat, on a boundary, inside the closing index.
  for (std::uint64_t cut = 8; cut <= mp4.bytes.size(); ++cut)
    EXPECT_EQ(whole_end_of(std::string_view(mp4.bytes).substr(0, cut)), WholeEnd{.length = last_whole(mp4, cut, 0)})
        << "cut at " << cut;
}

TEST(WholeFragmentsTest, AWebmCutAtAnyByteEndsAfterItsLastWholeClusterWithTheSegmentSizeToMatch) {
  for (const bool finished : {false, true}) {
    const auto webm = fixtures::webm(finished);
    const std::uint64_t data_at = webm.segment_data_at;
    // The size the Segment states: its head only until the muxer finishes the file.
    const std::uint64_t stated = (finished ? webm.whole_ends.back() : webm.whole_ends[1]) - data_at;
    const std::uint64_t segment_at = webm.segment_size_at - 4;
    for (std::uint64_t cut = segment_at; cut <= webm.bytes.size(); ++cut) {
      WholeEnd expected{.length = cut < data_at ? segment_at : last_whole(webm, cut, data_at)};
      if (cut >= data_at && expected.length - data_at != stated)
        expected.segment_size =
            SizeField{.offset = webm.segment_size_at, .width = 6, .value = expected.length - data_at};
      EXPECT_EQ(whole_end_of(std::string_view(webm.bytes).substr(0, cut)), expected)
          << (finished ? "finished" : "unfinished") << ", cut at " << cut;
    }
  }
}

TEST(WholeFragmentsTest, TheSizeFieldWrittenOverAnUnfinishedWebmMakesTheFinishedOne) {
  auto unfinished = fixtures::webm(false).bytes;
  const auto end = whole_end_of(unfinished);
  ASSERT_TRUE(end.segment_size.has_value());
  std::array<std::uint8_t, 8> room{};
  const auto bytes = encode(*end.segment_size, room);
  ASSERT_EQ(bytes.size(), 6u);
  std::memcpy(unfinished.data() + end.segment_size->offset, bytes.data(), bytes.size());
  EXPECT_EQ(unfinished, fixtures::webm(true).bytes);
}

TEST(WholeFragmentsTest, LeavesAFileOfAnyOtherKindAsItIs) {
  for (const std::string_view other : {"", "short", "neither an ISO box nor an EBML element", "\x1A\x45\xDF\xA3"})
    EXPECT_EQ(whole_end_of(other), WholeEnd{.length = other.size()}) << other;
}

}  // namespace
}  // namespace velmora
