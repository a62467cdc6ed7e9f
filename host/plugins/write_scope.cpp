/*
 * Implements WriteScope. admit canonicalises a chosen path, opens its folder with O_PATH and
 * records the entry under the canonical path. Lookups canonicalise the requested path the same way
 * and look it up in the map while holding the mutex.
 */
#include "host/plugins/write_scope.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace velmora {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> WriteScope::canonical_target(const std::filesystem::path& path) {
  // Relative paths are refused before weakly_canonical, which would otherwise resolve them against
  // the current directory.
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

void WriteScope::admit(const std::filesystem::path& chosen) {
  auto target = canonical_target(chosen);
  if (!target) return;
  const std::filesystem::path file(*target);
  if (!file.has_filename()) return;
  // O_PATH opens the folder only to hold it, not to read it. If the open fails, nothing is
  // admitted.
  UniqueFd folder(::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return;
  // The descriptor is held through a shared_ptr, so copies of Admitted returned to callers keep
  // the folder open even after the entry is replaced.
  Admitted admitted{*target, std::make_shared<const UniqueFd>(std::move(folder)), file.filename().string()};
  std::lock_guard lock(mutex_);
  // Admitting the same file again replaces its entry and its folder handle.
  admitted_.insert_or_assign(std::move(*target), std::move(admitted));
}

std::optional<WriteScope::Admitted> WriteScope::admitted(std::string_view requested) const {
  // Path functions that take C strings stop at a NUL, so "take.mp4\0x" could reach take.mp4. Such
  // requests are refused first.
  if (requested.find('\0') != std::string_view::npos) return std::nullopt;
  const auto target = canonical_target(std::filesystem::path(requested));
  if (!target) return std::nullopt;
  std::lock_guard lock(mutex_);
  const auto found = admitted_.find(*target);
  if (found == admitted_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> WriteScope::admitted_target(std::string_view requested) const {
  auto file = admitted(requested);
  if (!file) return std::nullopt;
  return std::move(file->path);
}

}  // namespace velmora
