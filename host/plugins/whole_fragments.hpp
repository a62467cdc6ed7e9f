#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace velmora {

// Where a recording written in fragments may end so that players read it whole. A write that
// fails part-way (the disk filled up) leaves a fragment cut inside; decoders meeting one may
// stall or fail on the whole file. MP4 ends after its last box, a fragment's moof counting only
// with the whole mdat that follows it; WebM ends after the last whole element of its Segment,
// and the Segment's size, written when its head was, is set to what is kept.

// Reads up to `into.size()` bytes at `offset`; how many it read (fewer only at the end).
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

// An EBML size field to write over: `width` bytes at `offset` holding `value`.
struct SizeField {
  std::uint64_t offset = 0;
  unsigned width = 0;
  std::uint64_t value = 0;
  bool operator==(const SizeField&) const = default;
};

struct WholeEnd {
  // The bytes to keep; the whole file when it is neither MP4 nor WebM.
  std::uint64_t length = 0;
  std::optional<SizeField> segment_size;
  bool operator==(const WholeEnd&) const = default;
};

WholeEnd whole_end(std::uint64_t size, const ReadAt& read);

// The bytes of `field`: its length marker and its value, most significant first.
std::span<const std::uint8_t> encode(const SizeField& field, std::span<std::uint8_t, 8> room);

}  // namespace velmora
