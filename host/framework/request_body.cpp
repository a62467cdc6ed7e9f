/*
 * Reads a request body from a GIO input stream on the main loop, in one of two ways. Each way is a
 * chain of asynchronous calls whose state object is handed to GLib between steps and taken back in
 * the callback. WholeRead grows one buffer, roughly doubling it, until the stream ends or the
 * count passes the limit, and then calls `done` with the bytes or a message. StreamCopy reuses one
 * fixed chunk: read it, count it against the limit, let the target admit it, write it all, and
 * repeat. Every ending of a copy, whether it succeeded or failed, goes through close_target, so
 * the target answers only after its stream is closed.
 */
#include "host/framework/request_body.hpp"

#include "host/framework/ipc_protocol.hpp"

#include <algorithm>
#include <memory>

namespace velmora {
namespace {

// The smallest step by which the whole-body buffer grows (64 KiB).
constexpr std::size_t first_chunk = std::size_t{64} << 10;
// The largest growth step (4 MiB), and also the size of a StreamCopy's one chunk.
constexpr std::size_t largest_chunk = std::size_t{4} << 20;

struct WholeRead {
  GRef<GInputStream> source;
  std::uint64_t limit;
  std::function<void(WholeBody)> done;
  std::vector<std::uint8_t> data;
  std::size_t filled = 0;
};

void read_more(std::unique_ptr<WholeRead> read) {
  // Room for as much again as has arrived so far: small bodies stay small, big ones take few
  // reads; one byte beyond the limit shows a body that is too large.
  const std::size_t room = std::clamp(read->filled, first_chunk, largest_chunk);
  // With filled 0 the wanted size is 64K; with filled 100K it is 200K; past 4M each read adds at
  // most 4M. If the limit is 10, wanted becomes 11, so an 11-byte body fills it and is refused.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(read->filled + room, read->limit + 1));
  // Growing to the capacity puts the space reserved from the size hint to use. A reallocation here
  // is harmless, because the write pointer is taken after it.
  if (read->data.size() < wanted) read->data.resize(std::max(read->data.capacity(), wanted));
  // A reference taken before `read` is moved into give_to_glib, so the buffer pointer and size
  // arguments do not depend on the order in which arguments are evaluated.
  WholeRead& pending = *read;
  g_input_stream_read_async(
      pending.source.get(), pending.data.data() + pending.filled, pending.data.size() - pending.filled,
      G_PRIORITY_DEFAULT, nullptr,
      [](GObject* stream, GAsyncResult* result, gpointer data) {
        // Ownership comes back from GLib; the state is freed on every return below unless it is
        // passed on to read_more.
        auto read = take_from_glib<WholeRead>(data);
        GErrorPtr error;
        const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, error.out());
        if (got < 0) {
          read->done(std::string(error ? error->message : "reading the request failed"));
          return;
        }
        read->filled += static_cast<std::size_t>(got);
        // Checked before the end-of-stream case, so a body that ends past the limit is refused
        // rather than delivered.
        if (read->filled > read->limit) {
          read->done(ipc::body_limit_refusal(read->limit));
          return;
        }
        // A read of zero bytes is the end of the stream; the unfilled tail is cut off before the
        // bytes are handed over.
        if (got == 0) {
          read->data.resize(read->filled);
          read->done(std::move(read->data));
          return;
        }
        // Queues the next read; the callback returns first, so the call stack does not grow with
        // the body.
        read_more(std::move(read));
      },
      give_to_glib(std::move(read)));
}

struct StreamCopy {
  GRef<GInputStream> source;
  BodyTarget target;
  std::uint64_t limit;
  Responder responder;
  // One chunk is allocated per copy and reused for every read; it is free again only after
  // on_written.
  std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(largest_chunk);
  std::uint64_t copied = 0;
};

void copy_next(std::unique_ptr<StreamCopy> copy);

// Closes the target and lets it answer with `failure` (or with the close's own failure).
void close_target(std::unique_ptr<StreamCopy> copy, GErrorPtr failure) {
  // Carries the copy and the earlier failure through the close callback.
  struct Closing {
    std::unique_ptr<StreamCopy> copy;
    GErrorPtr failure;
  };
  GOutputStream* stream = copy->target.stream.get();
  g_output_stream_close_async(
      stream, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* stream, GAsyncResult* result, gpointer data) {
        auto closing = take_from_glib<Closing>(data);
        GErrorPtr close_failure;
        g_output_stream_close_finish(G_OUTPUT_STREAM(stream), result, close_failure.out());
        // An earlier failure wins; the close's own failure is reported only when the copy
        // otherwise went well. Null means success.
        const GError* failure = closing->failure ? closing->failure.get() : close_failure.get();
        StreamCopy& copy = *closing->copy;
        copy.target.finish(copy.responder, failure);
      },
      give_to_glib(std::make_unique<Closing>(Closing{std::move(copy), std::move(failure)})));
}

void on_written(GObject* stream, GAsyncResult* result, gpointer data) {
  auto copy = take_from_glib<StreamCopy>(data);
  GErrorPtr error;
  // write_all either writes the whole chunk or fails; a failure still closes the target.
  if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(stream), result, nullptr, error.out())) {
    close_target(std::move(copy), std::move(error));
    return;
  }
  copy_next(std::move(copy));
}

void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
  auto copy = take_from_glib<StreamCopy>(data);
  GErrorPtr error;
  const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, error.out());
  if (got < 0) {
    close_target(std::move(copy), std::move(error));
    return;
  }
  if (got == 0) {
    close_target(std::move(copy), {});
    return;
  }
  copy->copied += static_cast<std::uint64_t>(got);
  // The count is the running total, so the chunk that crosses the limit is not written at all.
  if (copy->copied > copy->limit) {
    const std::string refusal = ipc::body_limit_refusal(copy->limit);
    close_target(std::move(copy),
                 GErrorPtr::adopt(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NO_SPACE, refusal.c_str())));
    return;
  }
  StreamCopy& pending = *copy;
  // `admit` is optional; when it is set, it can refuse each chunk by its size before anything is
  // written.
  if (pending.target.admit) {
    if (GErrorPtr refusal = pending.target.admit(static_cast<std::size_t>(got))) {
      close_target(std::move(copy), std::move(refusal));
      return;
    }
  }
  // Only the bytes that arrived are written; the next read waits for on_written, so the chunk is
  // not overwritten while it is in use.
  g_output_stream_write_all_async(pending.target.stream.get(), pending.chunk.data(), static_cast<gsize>(got),
                                  G_PRIORITY_DEFAULT, nullptr, on_written, give_to_glib(std::move(copy)));
}

void copy_next(std::unique_ptr<StreamCopy> copy) {
  StreamCopy& pending = *copy;
  g_input_stream_read_async(pending.source.get(), pending.chunk.data(), pending.chunk.size(), G_PRIORITY_DEFAULT,
                            nullptr, on_read, give_to_glib(std::move(copy)));
}

}  // namespace

void read_whole_body(GRef<GInputStream> source, std::uint64_t limit, std::uint64_t size_hint,
                     std::function<void(WholeBody)> done) {
  // With no stream, `done` runs at once, before this call returns, with an empty body.
  if (!source) {
    done(std::vector<std::uint8_t>{});
    return;
  }
  auto read = std::make_unique<WholeRead>(WholeRead{std::move(source), limit, std::move(done), {}});
  // A stated length only sizes the first buffer; the body read decides the real size.
  read->data.reserve(static_cast<std::size_t>(std::min(size_hint, limit)) + 1);
  read_more(std::move(read));
}

void stream_body(GRef<GInputStream> source, BodyTarget target, std::uint64_t limit, Responder responder) {
  auto copy =
      std::make_unique<StreamCopy>(StreamCopy{std::move(source), std::move(target), limit, std::move(responder)});
  // With no stream, the target is closed at once without a failure, as for an empty body.
  if (!copy->source) {
    close_target(std::move(copy), {});
    return;
  }
  copy_next(std::move(copy));
}

}  // namespace velmora
