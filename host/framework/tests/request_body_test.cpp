#include "host/framework/request_body.hpp"

#include "host/framework/scheme_response.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora {
namespace {

std::vector<std::uint8_t> bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i * 7);
  return out;
}

template <class Done>
void run_until(const Done& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

WholeBody read_whole(std::size_t size, std::uint64_t limit) {
  std::optional<WholeBody> result;
  read_whole_body(memory_stream(bytes(size)), limit, 0, [&](WholeBody body) { result = std::move(body); });
  run_until([&] { return result.has_value(); });
  return std::move(*result);
}

TEST(RequestBody, IsReadWholeUpToTheLimit) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100'000}, std::size_t{300'000}}) {
    const WholeBody body = read_whole(size, 300'000);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(body)) << size;
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(body), bytes(size));
  }
  const WholeBody over = read_whole(300'001, 300'000);
  ASSERT_TRUE(std::holds_alternative<std::string>(over));
  EXPECT_EQ(std::get<std::string>(over), "the request body is larger than the limit of 300000 bytes");
}

struct Streamed {
  std::optional<std::string> failure;  // set when finished: empty for none
  std::vector<std::uint8_t> written;
};

Streamed stream(std::size_t size, std::uint64_t limit, std::function<GErrorPtr(std::size_t)> admit = {}) {
  Streamed result;
  auto sink = GRef<GOutputStream>::adopt(g_memory_output_stream_new_resizable());
  GOutputStream* raw = sink.get();
  bool finished = false;
  BodyTarget target{std::move(sink),
                    [&, raw](const Responder&, const GError* failure) {
                      result.failure = failure ? failure->message : "";
                      auto* memory = G_MEMORY_OUTPUT_STREAM(raw);
                      const auto* data = static_cast<const std::uint8_t*>(g_memory_output_stream_get_data(memory));
                      result.written.assign(data, data + g_memory_output_stream_get_data_size(memory));
                      finished = true;
                    },
                    std::move(admit)};
  stream_body(memory_stream(bytes(size)), std::move(target), limit, Responder([](Reply) {}));
  run_until([&] { return finished; });
  return result;
}

TEST(RequestBody, IsStreamedIntoTheTargetChunkByChunk) {
  const Streamed whole = stream(9'000'001, 9'000'001);  // more than two chunks
  EXPECT_EQ(whole.failure, "");
  EXPECT_EQ(whole.written, bytes(9'000'001));
  const Streamed over = stream(5'000'000, 4'999'999);
  EXPECT_EQ(over.failure, "the request body is larger than the limit of 4999999 bytes");
  EXPECT_LT(over.written.size(), 5'000'000u);
}

TEST(RequestBody, StopsAtTheFirstBlockItsTargetDoesNotAdmit) {
  // A target with room for 5,000,000 bytes, asked about each block before it is written.
  std::vector<std::size_t> asked;
  const Streamed stopped = stream(9'000'001, 9'000'001, [&asked](std::size_t block) {
    asked.push_back(block);
    std::size_t total = 0;
    for (const std::size_t size : asked) total += size;
    return total <= 5'000'000 ? GErrorPtr()
                              : GErrorPtr::adopt(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NO_SPACE, "no room"));
  });
  EXPECT_EQ(stopped.failure, "no room");
  ASSERT_EQ(asked.size(), 2u);
  // The first block whole, nothing of the second.
  const std::vector<std::uint8_t> sent = bytes(9'000'001);
  EXPECT_EQ(stopped.written, std::vector<std::uint8_t>(sent.begin(), sent.begin() + static_cast<long>(asked[0])));
}

}  // namespace
}  // namespace velmora
