#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velmora::fuzz {

// Stops the run, naming the property that broke and the input that broke it.
inline void expect(bool holds, const char* property, std::string_view input) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\nfor: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

// Cuts the fuzzer's bytes into fields at NUL bytes; missing fields are empty.
class Fields {
 public:
  Fields(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  std::string_view next() {
    const auto end = rest_.find('\0');
    const std::string_view field = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return field;
  }

 private:
  std::string_view rest_;
};

// Lets a short input stand for a long one, so that size and depth limits are within the
// fuzzer's reach: the byte 0x01 and a count in the next two bytes (little-endian) repeat the
// text up to the next 0x01 (or the end) that many times. The result holds at most `most` bytes.
inline std::string expand(std::string_view input, std::size_t most) {
  std::string out;
  while (!input.empty() && out.size() < most) {
    const auto mark = input.find('\x01');
    out.append(input.substr(0, mark));
    if (mark == std::string_view::npos) break;
    input.remove_prefix(mark + 1);
    const std::size_t count = input.size() < 2
                                  ? 0
                                  : static_cast<unsigned char>(input[0]) |
                                        static_cast<std::size_t>(static_cast<unsigned char>(input[1])) << 8;
    input.remove_prefix(std::min<std::size_t>(2, input.size()));
    const std::string_view run = input.substr(0, input.find('\x01'));
    input.remove_prefix(run.size());
    for (std::size_t i = 0; i < count && !run.empty() && out.size() < most; ++i) out.append(run);
  }
  if (out.size() > most) out.resize(most);
  return out;
}

}  // namespace velmora::fuzz
