#pragma once

#include "host/framework/ipc_protocol.hpp"
#include "host/fuzz/fuzz_input.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::fuzz {

// JSON arguments as a page sends them, made from the fuzzer's bytes with `expand` up to just
// past the size limit.
struct SentArguments {
  std::string body;
  ipc::Arguments arguments;
};

// The arguments that the body's checks and the parse let through, none when they refuse them;
// what they let through is within the size limit.
inline std::optional<SentArguments> sent_arguments(const std::uint8_t* data, std::size_t size) {
  std::string body = expand(std::string_view(reinterpret_cast<const char*>(data), size), ipc::max_json_arguments + 2);
  auto decoded = ipc::decode_body("application/json", std::vector<std::uint8_t>(body.begin(), body.end()));
  auto* arguments = std::get_if<ipc::Arguments>(&decoded);
  if (!arguments) return std::nullopt;
  expect(body.size() <= ipc::max_json_arguments, "arguments over the size limit are refused", body);
  return SentArguments{std::move(body), std::move(*arguments)};
}

}  // namespace velmora::fuzz
