#pragma once

#include "host/framework/ipc_protocol.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

class App;

// What the page gets back: a JSON value, or an error value that rejects the caller's promise.
// Objects reach the page with their members in the order they were put in, so a command can
// answer in a stated order; a plain nlohmann::json converts, with its members sorted.
struct Reply {
  bool ok = true;
  nlohmann::ordered_json value;
};

// Answers one IPC request exactly once, from any thread; the answer is delivered on the
// main thread. A request dropped without an answer is answered with an error so that the
// page's promise never hangs on a lost command.
class Responder {
 public:
  using Sink = std::function<void(Reply)>;
  explicit Responder(Sink sink);

  void resolve(nlohmann::ordered_json value) const { send({true, std::move(value)}); }
  void reject(nlohmann::ordered_json error) const { send({false, std::move(error)}); }

 private:
  struct Shared;
  void send(Reply reply) const;
  std::shared_ptr<Shared> shared_;
};

struct InvokeRequest {
  std::string command;
  ipc::Arguments arguments;
  ipc::Headers headers;  // lower-cased names
  std::string window_label;
  std::string webview_label;
  std::string origin;    // origin of the requesting page
  std::string page_url;  // address of the requesting page
};

struct Invocation {
  App& app;
  InvokeRequest request;
  Responder responder;
};

// Runs `work`; an exception it lets out becomes the refusal of the request, with its text, so
// that a failing command never takes the program down.
void refusing_exceptions(const Responder& responder, const std::function<void()>& work);

// Receives every request whose command does not start with "plugin:"; true when it took it.
using InvokeHandler = std::function<bool(Invocation&)>;

}  // namespace velmora
