/*
 * Makes the IPC bridge's per-run key: 16 bytes from getrandom, written as 20 Z85 characters by
 * z85_key_text.
 */
#include "invoke_key.hpp"

#include <sys/random.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace velmora {
namespace {
constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85_key_text(std::span<const std::uint8_t, 16> bytes) {
  std::string text(20, '0');
  // Each four bytes become five digits. For example, bytes 00 00 00 55 give the value 85, which is
  // written as digit indices 0,0,0,1,0.
  for (std::size_t group = 0; group < 4; ++group) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | bytes[group * 4 + i];
    // Counts down from index 4, so the least significant digit lands last in each group.
    for (std::size_t digit = 5; digit-- > 0;) {
      text[group * 5 + digit] = z85_alphabet[value % 85];
      value /= 85;
    }
  }
  return text;
}

std::string make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, or fail with EINTR on a signal. The loop resumes
  // at the filled offset.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "reading the system random source");
    }
    filled += static_cast<std::size_t>(got);
  }
  return z85_key_text(bytes);
}

}  // namespace velmora
