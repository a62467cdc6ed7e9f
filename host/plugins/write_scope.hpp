#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace velmora {

// Owns one open file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~UniqueFd();

  int get() const { return fd_; }
  // Gives the descriptor up to an owner that closes it.
  [[nodiscard]] int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// The files the page may write: exactly the paths the user chose in a save dialog.
// Paths are compared in their canonical absolute form, so "..", doubled separators and
// symbolic links lead to the file they really name. The folder of a chosen file is held open
// from the choice on, and the file is made inside that folder: swapping a folder on the
// path for a link later cannot send the file elsewhere.
class WriteScope {
 public:
  struct Admitted {
    std::string path;                        // canonical
    std::shared_ptr<const UniqueFd> folder;  // held open since the choice
    std::string name;                        // the file's name in that folder
  };

  void admit(const std::filesystem::path& chosen);

  // The admitted file that `requested` names; none otherwise.
  std::optional<Admitted> admitted(std::string_view requested) const;
  // Its canonical path only.
  std::optional<std::string> admitted_target(std::string_view requested) const;

  // The canonical absolute form of a path whose last part need not exist; none for a
  // relative or empty path.
  static std::optional<std::string> canonical_target(const std::filesystem::path& path);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Admitted, std::less<>> admitted_;
};

}  // namespace velmora
