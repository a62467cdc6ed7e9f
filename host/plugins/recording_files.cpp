#include "host/plugins/recording_files.hpp"

#include "host/plugins/whole_fragments.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>

namespace velmora {
namespace {

constexpr std::string_view kPrefix = "recording-";

std::error_code last_error() { return {errno, std::generic_category()}; }

std::string random_name(std::string_view prefix) {
  std::random_device random;
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", random(), random());
  return std::string(prefix) + text + ".part";
}

// The held file itself, whatever stands at its name in the folder now.
std::string held_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Puts a file in at the admitted path as a rename does: `make` makes it under a name of its
// own in that folder, and only a whole one is renamed into place. A failure leaves what stood at
// the path as it was, and nothing of the attempt beside it.
std::error_code replace_at(const WriteScope::Admitted& target,
                           const std::function<std::error_code(int folder, const char* name)>& make) {
  const int folder = target.folder->get();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string temporary = random_name(".velmora-save-");
    std::error_code error = make(folder, temporary.c_str());
    if (error == std::errc::file_exists) continue;
    if (!error && ::renameat(folder, temporary.c_str(), folder, target.name.c_str()) != 0) error = last_error();
    if (error) ::unlinkat(folder, temporary.c_str(), 0);
    return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

std::error_code link_into(int fd, int folder, const char* name) {
  if (::linkat(AT_FDCWD, held_path(fd).c_str(), folder, name, AT_SYMLINK_FOLLOW) != 0) return last_error();
  return {};
}

std::error_code copy_all(int from, int to) {
  off_t offset = 0;
  for (;;) {
    const ssize_t sent = ::sendfile(to, from, &offset, 1 << 30);
    if (sent == 0) return {};
    if (sent < 0 && errno != EINTR) return last_error();
  }
}

// A copy that counts only once it is on the disk: a network share may report a failed write as
// late as the close.
std::error_code copy_into(int fd, int folder, const char* name) {
  UniqueFd to(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (to.get() < 0) return last_error();
  if (const auto error = copy_all(fd, to.get())) return error;
  if (::fsync(to.get()) != 0 || ::close(to.release()) != 0) return last_error();
  return {};
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes every recording file in the folder that no running program holds locked.
void remove_abandoned(int folder) {
  const int listing = ::dup(folder);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(kPrefix)) continue;
    const UniqueFd file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

// One recording's file, locked while held; removed when dropped unless it was moved away.
class RecordingFiles::File {
 public:
  File(std::shared_ptr<const UniqueFd> folder, std::string name, UniqueFd fd)
      : folder_(std::move(folder)), name_(std::move(name)), fd_(std::move(fd)) {}
  ~File() {
    if (!name_.empty()) ::unlinkat(folder_->get(), name_.c_str(), 0);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::variant<UniqueFd, std::error_code> open_at(std::uint64_t position) const {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return last_error();
    // Never past the end, so that the file holds only what was written.
    if (position > static_cast<std::uint64_t>(info.st_size)) return std::make_error_code(std::errc::invalid_seek);
    // Opened again for an offset of its own: writes may overlap in time.
    UniqueFd fd(::open(held_path(fd_.get()).c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) return last_error();
    if (::lseek(fd.get(), static_cast<off_t>(position), SEEK_SET) < 0) return last_error();
    return fd;
  }

  std::error_code cut_to_whole() const {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return last_error();
    const int fd = fd_.get();
    const auto end =
        whole_end(static_cast<std::uint64_t>(info.st_size), [fd](std::uint64_t offset, std::span<std::uint8_t> into) {
          const ssize_t got = ::pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
          return got < 0 ? std::size_t{0} : static_cast<std::size_t>(got);
        });
    // Shortened first: on a full disk that frees the room the size field may need.
    if (end.length < static_cast<std::uint64_t>(info.st_size) && ::ftruncate(fd, static_cast<off_t>(end.length)) != 0)
      return last_error();
    if (end.segment_size) {
      std::array<std::uint8_t, 8> room{};
      const auto bytes = encode(*end.segment_size, room);
      if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(end.segment_size->offset)) !=
          static_cast<ssize_t>(bytes.size()))
        return last_error();
    }
    return {};
  }

  std::error_code room_for(std::uint64_t bytes) const {
    struct statvfs disk {};
    if (::fstatvfs(fd_.get(), &disk) != 0) return last_error();
    if (!leaves_margin(std::uint64_t{disk.f_blocks} * disk.f_frsize, std::uint64_t{disk.f_bavail} * disk.f_frsize,
                       bytes))
      return std::make_error_code(std::errc::no_space_on_device);
    return {};
  }

  // The file held is what is saved: a file or a link put at its name in the cache is not.
  std::error_code move_to(const WriteScope::Admitted& target) {
    const int fd = fd_.get();
    if (!replace_at(target, [fd](int folder, const char* name) { return link_into(fd, folder, name); })) {
      forget_name();
      // Private while in the cache; an ordinary file of the user's where it was saved.
      ::fchmod(fd, 0644);
      return {};
    }
    // Copied where it cannot be linked: another file system, or one without links.
    return replace_at(target, [fd](int folder, const char* name) { return copy_into(fd, folder, name); });
  }

 private:
  // Takes the file's name out of the cache, unless something else stands there now.
  void forget_name() {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd_.get(), &held) == 0 && ::fstatat(folder_->get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(held, named))
      ::unlinkat(folder_->get(), name_.c_str(), 0);
    name_.clear();
  }

  std::shared_ptr<const UniqueFd> folder_;
  std::string name_;
  UniqueFd fd_;
};

RecordingFiles::RecordingFiles(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    folder_error_ = last_error();
    return;
  }
  if (::fchmod(fd.get(), 0700) != 0) {
    folder_error_ = last_error();
    return;
  }
  remove_abandoned(fd.get());
  folder_ = std::make_shared<const UniqueFd>(std::move(fd));
}

RecordingFiles::~RecordingFiles() = default;

bool RecordingFiles::leaves_margin(std::uint64_t size, std::uint64_t free, std::uint64_t bytes) {
  const std::uint64_t margin = std::min(most_margin, size / 64);
  return free >= margin && free - margin >= bytes;
}

std::variant<std::string, std::error_code> RecordingFiles::create(std::string_view owner) {
  if (!folder_) return folder_error_;
  std::lock_guard lock(mutex_);
  if (files_.size() >= most_open) return std::make_error_code(std::errc::too_many_files_open);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = random_name(kPrefix);
    UniqueFd fd(::openat(folder_->get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return last_error();
    }
    // Locked before another run's start-up can take it for abandoned; one that did so in the
    // moment between has removed it, and the next name is tried.
    struct stat info {};
    if (::flock(fd.get(), LOCK_EX) != 0 || ::fstat(fd.get(), &info) != 0) return last_error();
    if (info.st_nlink == 0) continue;
    std::string id = std::to_string(next_id_++);
    files_.emplace(id, Held{std::make_shared<File>(folder_, std::move(name), std::move(fd)), std::string(owner)});
    return id;
  }
  return std::make_error_code(std::errc::file_exists);
}

std::shared_ptr<RecordingFiles::File> RecordingFiles::find(std::string_view id) const {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(id);
  return found == files_.end() ? nullptr : found->second.file;
}

std::variant<UniqueFd, std::error_code> RecordingFiles::open_at(std::string_view id, std::uint64_t position) const {
  const auto file = find(id);
  if (!file) return std::make_error_code(std::errc::no_such_file_or_directory);
  return file->open_at(position);
}

std::error_code RecordingFiles::room_for(std::string_view id, std::uint64_t bytes) const {
  const auto file = find(id);
  if (!file) return std::make_error_code(std::errc::no_such_file_or_directory);
  return file->room_for(bytes);
}

std::error_code RecordingFiles::cut_to_whole(std::string_view id) const {
  const auto file = find(id);
  if (!file) return std::make_error_code(std::errc::no_such_file_or_directory);
  return file->cut_to_whole();
}

bool RecordingFiles::contains(std::string_view id) const {
  std::lock_guard lock(mutex_);
  return files_.contains(id);
}

bool RecordingFiles::offer(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(id);
  if (found == files_.end()) return false;
  found->second.offered = true;
  return true;
}

void RecordingFiles::withdraw(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(id);
  if (found == files_.end()) return;
  if (found->second.owner_gone)
    files_.erase(found);
  else
    found->second.offered = false;
}

std::error_code RecordingFiles::keep(std::string_view id, const WriteScope::Admitted& target) {
  // Moved outside the lock: a copy to another file system takes a while.
  const auto file = find(id);
  if (!file) return std::make_error_code(std::errc::no_such_file_or_directory);
  if (const auto error = file->move_to(target)) {
    withdraw(id);
    return error;
  }
  discard(id);
  return {};
}

bool RecordingFiles::discard(std::string_view id) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(id);
  if (found == files_.end()) return false;
  files_.erase(found);
  return true;
}

void RecordingFiles::release(std::string_view owner) {
  std::lock_guard lock(mutex_);
  for (auto entry = files_.begin(); entry != files_.end();) {
    Held& held = entry->second;
    if (held.owner == owner) held.owner_gone = true;
    entry = held.owner_gone && !held.offered ? files_.erase(entry) : std::next(entry);
  }
}

}  // namespace velmora
