#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmora {

// The files the page may write: exactly the paths the user chose in a save dialog.
// Paths are compared in their canonical absolute form, so "..", doubled separators and
// symbolic links lead to the file they really name.
class WriteScope {
 public:
  void admit(const std::filesystem::path& chosen);
  // The canonical file to write when `requested` names an admitted file; none otherwise.
  std::optional<std::string> admitted_target(std::string_view requested) const;

  // The canonical absolute form of a path whose last part need not exist; none for a
  // relative or empty path.
  static std::optional<std::string> canonical_target(const std::filesystem::path& path);

 private:
  mutable std::mutex mutex_;
  std::set<std::string> admitted_;
};

}  // namespace velmora
