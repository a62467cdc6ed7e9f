#pragma once

#include "host/framework/gobject_ref.hpp"
#include "host/framework/invocation.hpp"
#include "host/framework/plugin.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// Reading a request's body on the main loop, never more than a limit: whole into memory for
// the commands that take their arguments at once, or chunk by chunk into a streamed
// command's target.
namespace velmora {

using WholeBody = std::variant<std::vector<std::uint8_t>, std::string>;  // the bytes, or the failure

// Reads all of `source` (null: an empty body); `done` runs on the main loop with the bytes or
// the failure. `size_hint` sizes the first buffer only.
void read_whole_body(GRef<GInputStream> source, std::uint64_t limit, std::uint64_t size_hint,
                     std::function<void(WholeBody)> done);

// Writes all of `source` (null: an empty body) into the target's stream, closes the stream and
// lets the target answer `responder`. Holds one chunk at a time.
void stream_body(GRef<GInputStream> source, BodyTarget target, std::uint64_t limit, Responder responder);

}  // namespace velmora
