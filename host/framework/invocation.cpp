#include "host/framework/invocation.hpp"

#include "host/framework/main_thread.hpp"

#include <exception>

namespace velmora {
namespace {

// Runs the sink with the reply on the main thread, and releases the sink there too: it may
// hold objects that must not be released on a worker thread.
void deliver_on_main(Responder::Sink sink, Reply reply) {
  run_on_main([sink = std::move(sink), reply = std::move(reply)]() mutable { sink(std::move(reply)); });
}

}  // namespace

struct Responder::Shared {
  explicit Shared(Sink sink) : sink(std::move(sink)) {}
  ~Shared() {
    if (!answered.test_and_set()) deliver_on_main(std::move(sink), {false, "the command ended without an answer"});
  }
  std::atomic_flag answered;
  Sink sink;
};

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>(std::move(sink))) {}

void Responder::send(Reply reply) const {
  if (shared_->answered.test_and_set()) return;
  // Only the first answer gets here, so nothing else touches the sink any more.
  deliver_on_main(std::move(shared_->sink), std::move(reply));
}

void refusing_exceptions(const Responder& responder, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    responder.reject(error.what());
  } catch (...) {
    responder.reject("the command failed");
  }
}

}  // namespace velmora
