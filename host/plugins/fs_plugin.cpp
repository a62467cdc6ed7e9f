#include "host/plugins/fs_plugin.hpp"

#include "host/framework/percent_decode.hpp"

#include "host/framework/app.hpp"
#include "host/plugins/write_scope.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

namespace velmora {
namespace {

std::string write_all(const std::string& target, std::span<const std::uint8_t> bytes) {
  // O_NOFOLLOW: the admitted path was resolved already; a link put in its place later is refused.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::strerror(errno);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const std::string error = std::strerror(errno);
      ::close(fd);
      return error;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0) return std::strerror(errno);
  return {};
}

class FsPlugin final : public Plugin {
 public:
  FsPlugin() : Plugin("fs") { add_async_command("write_file", write_file); }

  void setup(App& app) override { app.manage(std::make_shared<WriteScope>()); }

 private:
  static void write_file(Invocation& call) {
    const auto& headers = call.request.headers;
    const auto path_header = headers.find("path");
    if (path_header == headers.end()) {
      call.responder.reject("write_file needs the path header");
      return;
    }
    const std::string path = percent_decode(path_header->second);
    const auto target = call.app.state<WriteScope>()->admitted_target(path);
    if (!target) {
      call.responder.reject("forbidden path: " + path);
      return;
    }
    if (!call.request.arguments.raw) {
      call.responder.reject("write_file takes the file's bytes as the request body");
      return;
    }
    if (const std::string error = write_all(*target, *call.request.arguments.raw); !error.empty()) {
      call.responder.reject("failed to write " + path + ": " + error);
      return;
    }
    call.responder.resolve(nullptr);
  }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace velmora
