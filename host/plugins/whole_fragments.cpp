#include "host/plugins/whole_fragments.hpp"

#include <array>
#include <bit>
#include <string_view>

namespace velmora {
namespace {

constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kSegment = 0x18538067;

std::uint64_t big_endian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (const std::uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

std::string_view type_of(std::span<const std::uint8_t, 4> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The end of the last whole top-level box; none when the file does not open with an ftyp box.
std::optional<std::uint64_t> mp4_end(std::uint64_t size, const ReadAt& read) {
  std::uint64_t at = 0;
  std::uint64_t whole = 0;
  bool typed = false;
  while (size - at >= 8) {
    std::array<std::uint8_t, 16> head{};
    const std::size_t got = read(at, head);
    if (got < 8) break;
    const std::string_view type = type_of(std::span(head).subspan<4, 4>());
    if (at == 0 && type != "ftyp") return std::nullopt;
    typed = true;
    std::uint64_t length = big_endian(std::span(head).first(4));
    std::uint64_t header = 8;
    if (length == 1) {
      if (got < 16) break;
      length = big_endian(std::span(head).subspan(8, 8));
      header = 16;
    } else if (length == 0) {
      length = size - at;  // a box that runs to the end of the file
    }
    if (length < header || length > size - at) break;
    at += length;
    // A fragment's moof is whole only with the data that follows it.
    if (type != "moof") whole = at;
  }
  if (!typed) return std::nullopt;
  return whole;
}

struct Vint {
  unsigned width;
  std::uint64_t raw;    // with its length marker, as element ids are written
  std::uint64_t value;  // without it
  bool unknown;         // every value bit set: a size not given
};

std::optional<Vint> vint(std::span<const std::uint8_t> bytes, unsigned widest) {
  if (bytes.empty() || bytes[0] == 0) return std::nullopt;
  const auto width = static_cast<unsigned>(std::countl_zero(bytes[0])) + 1;
  if (width > widest || width > bytes.size()) return std::nullopt;
  const std::uint64_t raw = big_endian(bytes.first(width));
  const std::uint64_t all = (std::uint64_t{1} << (7 * width)) - 1;
  return Vint{width, raw, raw & all, (raw & all) == all};
}

struct Element {
  std::uint64_t id;
  std::uint64_t size_at;
  unsigned size_width;
  std::optional<std::uint64_t> size;  // none when not given
  std::uint64_t data_at;
};

std::optional<Element> element_at(const ReadAt& read, std::uint64_t at) {
  std::array<std::uint8_t, 12> head{};
  const auto bytes = std::span<const std::uint8_t>(head).first(read(at, head));
  const auto id = vint(bytes, 4);
  if (!id) return std::nullopt;
  const auto size = vint(bytes.subspan(id->width), 8);
  if (!size) return std::nullopt;
  return Element{
      .id = id->raw,
      .size_at = at + id->width,
      .size_width = size->width,
      .size = size->unknown ? std::nullopt : std::optional(size->value),
      .data_at = at + id->width + size->width,
  };
}

bool whole(const Element& element, std::uint64_t size) {
  return element.size && element.data_at <= size && *element.size <= size - element.data_at;
}

// The end of the Segment's last whole element, and its size rewritten to match; none when the
// file does not open with an EBML header.
std::optional<WholeEnd> webm_end(std::uint64_t size, const ReadAt& read) {
  const auto header = element_at(read, 0);
  if (!header || header->id != kEbmlHeader) return std::nullopt;
  if (!whole(*header, size)) return WholeEnd{};
  const std::uint64_t segment_at = header->data_at + *header->size;
  const auto segment = element_at(read, segment_at);
  if (!segment || segment->id != kSegment || segment->data_at > size) return WholeEnd{.length = segment_at};
  // Walked past the Segment's stated size: a recording cut short states only its head.
  std::uint64_t at = segment->data_at;
  while (at < size) {
    const auto child = element_at(read, at);
    if (!child || !whole(*child, size)) break;
    at = child->data_at + *child->size;
  }
  WholeEnd end{.length = at};
  const std::uint64_t kept = at - segment->data_at;
  const std::uint64_t largest = (std::uint64_t{1} << (7 * segment->size_width)) - 2;
  if (segment->size && *segment->size != kept && kept <= largest)
    end.segment_size = SizeField{.offset = segment->size_at, .width = segment->size_width, .value = kept};
  return end;
}

}  // namespace

WholeEnd whole_end(std::uint64_t size, const ReadAt& read) {
  if (const auto end = mp4_end(size, read)) return WholeEnd{.length = *end};
  if (const auto end = webm_end(size, read)) return *end;
  return WholeEnd{.length = size};
}

std::span<const std::uint8_t> encode(const SizeField& field, std::span<std::uint8_t, 8> room) {
  const std::uint64_t raw = field.value | std::uint64_t{1} << (7 * field.width);
  for (unsigned i = 0; i < field.width; ++i) room[i] = static_cast<std::uint8_t>(raw >> (8 * (field.width - 1 - i)));
  return room.first(field.width);
}

}  // namespace velmora
