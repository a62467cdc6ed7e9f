#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace velmora::fuzz
