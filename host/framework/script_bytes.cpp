#include "host/framework/script_bytes.hpp"

#include "host/framework/gobject_ref.hpp"
#include "host/framework/ipc_protocol.hpp"

#include <algorithm>
#include <string_view>

namespace velmora {
namespace {

// Runs in the host's own script context, into which the web view copied the page's message as
// data only (no accessor, function or prototype of the page's comes with it), so nothing the
// page defined runs here and a hole reads as undefined. One call a block: a call through the
// GLib interface per element costs microseconds.
constexpr std::string_view copy_block = R"((function (body, into, from, to) {
  for (let i = from; i < to; i++) {
    const value = body[i];
    if (typeof value !== 'number' || value !== (value & 255)) return i;
    into[i - from] = value;
  }
  return -1;
}))";

constexpr std::uint64_t block = std::uint64_t{1} << 20;

// The web view's copy holds a hole of the page's array as undefined.
std::string refusal_at(JSCValue* body, std::uint64_t index) {
  const auto element = GRef<JSCValue>::adopt(jsc_value_object_get_property_at_index(body, static_cast<guint>(index)));
  return std::string(ipc::not_bytes_refusal) + ": element " + std::to_string(index) +
         (jsc_value_is_undefined(element.get()) ? " is missing" : " is not a whole number from 0 to 255");
}

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> script_bytes(JSCValue* body, std::uint64_t limit) {
  if (!jsc_value_is_array(body)) return std::string(ipc::not_bytes_refusal);
  const auto length = GRef<JSCValue>::adopt(jsc_value_object_get_property(body, "length"));
  // An array's length is a whole number below 2^32.
  const double count_read = jsc_value_to_double(length.get());
  if (count_read > static_cast<double>(limit)) return ipc::body_limit_refusal(limit);
  const auto count = static_cast<std::uint64_t>(count_read);

  JSCContext* context = jsc_value_get_context(body);
  const auto copy =
      GRef<JSCValue>::adopt(jsc_context_evaluate(context, copy_block.data(), static_cast<gssize>(copy_block.size())));
  const auto into = GRef<JSCValue>::adopt(
      jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, static_cast<gsize>(std::min(count, block))));
  std::vector<std::uint8_t> bytes;
  // Only what is written is touched: a long array refused at an early hole costs nothing.
  bytes.reserve(static_cast<std::size_t>(std::min(count, ipc::max_held_body)));
  for (std::uint64_t from = 0; from < count; from += block) {
    const std::uint64_t to = std::min(count, from + block);
    const auto stopped = GRef<JSCValue>::adopt(
        jsc_value_function_call(copy.get(), JSC_TYPE_VALUE, body, JSC_TYPE_VALUE, into.get(), G_TYPE_DOUBLE,
                                static_cast<double>(from), G_TYPE_DOUBLE, static_cast<double>(to), G_TYPE_NONE));
    if (jsc_context_get_exception(context)) {
      jsc_context_clear_exception(context);
      return std::string(ipc::not_bytes_refusal);
    }
    const double at = jsc_value_to_double(stopped.get());
    if (at >= 0) return refusal_at(body, static_cast<std::uint64_t>(at));
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(into.get(), &size));
    bytes.insert(bytes.end(), data, data + (to - from));
  }
  return bytes;
}

}  // namespace velmora
