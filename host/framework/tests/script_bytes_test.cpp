#include "host/framework/script_bytes.hpp"

#include "host/framework/gobject_ref.hpp"
#include "host/framework/ipc_protocol.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Read = std::variant<Bytes, std::string>;

class ScriptBytesTest : public ::testing::Test {
 protected:
  // What script_bytes reads from the value of `source`, evaluated in a script context.
  Read read(const char* source, std::uint64_t limit = ipc::max_held_body) {
    const auto value = GRef<JSCValue>::adopt(jsc_context_evaluate(context.get(), source, -1));
    EXPECT_EQ(jsc_context_get_exception(context.get()), nullptr) << source;
    return script_bytes(value.get(), limit);
  }

  GRef<JSCContext> context = GRef<JSCContext>::adopt(jsc_context_new());
};

const std::string not_bytes(ipc::not_bytes_refusal);
std::string missing(int index) { return not_bytes + ": element " + std::to_string(index) + " is missing"; }
std::string not_a_byte(int index) {
  return not_bytes + ": element " + std::to_string(index) + " is not a whole number from 0 to 255";
}

TEST_F(ScriptBytesTest, ReadsWholeNumbersFrom0To255AndRefusesEverythingElseWhereItStands) {
  const struct {
    const char* source;
    Read expected;
  } cases[] = {
      {"[]", Bytes{}},
      {"[0, 1, 255]", Bytes{0, 1, 255}},
      {"[-0, 2.0, 1e2]", Bytes{0, 2, 100}},
      {"[1, 256]", not_a_byte(1)},
      {"[-1]", not_a_byte(0)},
      {"[1.5]", not_a_byte(0)},
      {"[NaN]", not_a_byte(0)},
      {"[Infinity]", not_a_byte(0)},
      {"[1, '7']", not_a_byte(1)},
      {"[true]", not_a_byte(0)},
      {"[null]", not_a_byte(0)},
      {"[undefined]", missing(0)},
      {"[[1]]", not_a_byte(0)},
      {"[{ valueOf: () => 7 }]", not_a_byte(0)},
      {"[new Number(7)]", not_a_byte(0)},
      {"[1, , 3]", missing(1)},
      {"(() => { const a = [1, 2]; a.length = 5; return a; })()", missing(2)},
      {"'[1, 2]'", not_bytes},
      {"({ 0: 1, length: 1 })", not_bytes},
      {"new Uint8Array([1, 2])", not_bytes},
      {"7", not_bytes},
      {"undefined", not_bytes},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.source), c.expected) << c.source;
}

TEST_F(ScriptBytesTest, RefusesAnArrayLongerThanTheLimitByItsLength) {
  EXPECT_EQ(read("Array(10).fill(3)", 10), Read(Bytes(10, 3)));
  EXPECT_EQ(read("Array(11).fill(3)", 10), Read(ipc::body_limit_refusal(10)));
  // Never read: its elements would not be bytes.
  EXPECT_EQ(read("Array(11).fill('x')", 10), Read(ipc::body_limit_refusal(10)));
}

TEST_F(ScriptBytesTest, RefusesTheLongestSparseArrayAtItsFirstHole) {
  EXPECT_EQ(read("(() => { const a = []; a.length = 2 ** 32 - 1; return a; })()", ipc::max_streamed_body),
            Read(missing(0)));
  EXPECT_EQ(read("(() => { const a = [9, 8]; a.length = 2 ** 32 - 1; a[4000000000] = 1; return a; })()",
                 ipc::max_streamed_body),
            Read(missing(2)));
}

TEST_F(ScriptBytesTest, ReadsAcrossManyBlocksAndFindsAFaultInALaterOne) {
  constexpr int count = 3 * (1 << 20) + 5;
  const auto read_all = read("Array.from({ length: 3 * 2 ** 20 + 5 }, (_, i) => (i * 7) & 255)");
  ASSERT_TRUE(std::holds_alternative<Bytes>(read_all));
  const Bytes& bytes = std::get<Bytes>(read_all);
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (bytes[i] != static_cast<std::uint8_t>((i * 7) & 255)) FAIL() << "byte " << i << " is " << int(bytes[i]);
  EXPECT_EQ(read("(() => { const a = Array(3 * 2 ** 20 + 5).fill(1); a[2 * 2 ** 20 + 3] = 300; return a; })()"),
            Read(not_a_byte(2 * (1 << 20) + 3)));
  EXPECT_EQ(read("(() => { const a = Array(3 * 2 ** 20 + 5).fill(1); delete a[3 * 2 ** 20 + 4]; return a; })()"),
            Read(missing(3 * (1 << 20) + 4)));
}

}  // namespace
}  // namespace velmora
