#include "host/plugins/write_scope.hpp"

#include <system_error>

namespace velmora {

std::optional<std::string> WriteScope::canonical_target(const std::filesystem::path& path) {
  if (path.empty() || !path.is_absolute()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

void WriteScope::admit(const std::filesystem::path& chosen) {
  if (auto target = canonical_target(chosen)) {
    std::lock_guard lock(mutex_);
    admitted_.insert(std::move(*target));
  }
}

std::optional<std::string> WriteScope::admitted_target(std::string_view requested) const {
  if (requested.find('\0') != std::string_view::npos) return std::nullopt;
  auto target = canonical_target(std::filesystem::path(requested));
  if (!target) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (!admitted_.contains(*target)) return std::nullopt;
  return target;
}

}  // namespace velmora
