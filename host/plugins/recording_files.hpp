#pragma once

#include "host/plugins/write_scope.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace velmora {

// The files that recordings are written into as they are made: one per recording, in a
// folder of the user's cache that only the user may read, named by the host and known to the
// page by an id only. A recording's file ends moved to the path the user chose, or removed; a
// file left by a run that ended without either is removed when the next run starts. Each file
// is locked while its run holds it, so a second run started meanwhile leaves it alone.
class RecordingFiles {
 public:
  // Opens (creating) `folder` and removes the files of earlier runs; an unusable folder makes
  // every recording fail with the reason.
  explicit RecordingFiles(const std::filesystem::path& folder);
  ~RecordingFiles();
  RecordingFiles(const RecordingFiles&) = delete;
  RecordingFiles& operator=(const RecordingFiles&) = delete;

  // Creates the next recording's file; its id, or why it could not be made.
  std::variant<std::string, std::error_code> create();

  // The recording's file, opened for writing at byte `position`; none for an unknown id.
  std::variant<UniqueFd, std::error_code> open_at(std::string_view id, std::uint64_t position) const;

  bool contains(std::string_view id) const;

  // Cuts the recording's file back to its last whole fragment, after a write that may have
  // stopped inside one.
  std::error_code cut_to_whole(std::string_view id) const;

  // Moves the recording's file to the admitted path (copying it where the two lie on
  // different file systems) and forgets it. The file is gone from the cache either way.
  std::error_code keep(std::string_view id, const WriteScope::Admitted& target);

  // Removes the recording's file.
  void discard(std::string_view id);

 private:
  class File;
  std::shared_ptr<File> find(std::string_view id) const;
  std::shared_ptr<File> take(std::string_view id);

  std::shared_ptr<const UniqueFd> folder_;
  std::error_code folder_error_;
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::shared_ptr<File>, std::less<>> files_;
};

}  // namespace velmora
