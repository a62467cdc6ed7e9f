#pragma once

#include "host/plugins/write_scope.hpp"

#include <cstddef>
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
// page by an id only. A recording's file ends moved to the path the user chose, or removed: when
// the user cancels, when the recording fails, or when the page that made it has gone. A file
// left by a run that ended without either is removed when the next run starts. Each file is
// locked while its run holds it, so a second run started meanwhile leaves it alone. It is
// written and saved through the descriptor the host holds, never by its name, so nothing put
// at its name meanwhile is written into or saved in its place.
class RecordingFiles {
 public:
  // Opens (creating) `folder` and removes the files of earlier runs; an unusable folder makes
  // every recording fail with the reason.
  explicit RecordingFiles(const std::filesystem::path& folder);
  ~RecordingFiles();
  RecordingFiles(const RecordingFiles&) = delete;
  RecordingFiles& operator=(const RecordingFiles&) = delete;

  // The most recordings held at once: the player makes one at a time, and one may still wait
  // in a save dialog.
  static constexpr std::size_t most_open = 8;
  // The free part of a disk that recordings leave: 1/64 of it, up to this.
  static constexpr std::uint64_t most_margin = std::uint64_t{256} << 20;
  // Whether `bytes` more on a disk of `size` bytes, `free` of them free to the user, leave the
  // margin free.
  static bool leaves_margin(std::uint64_t size, std::uint64_t free, std::uint64_t bytes);

  // Creates the next recording's file for the page of the web view `owner`; its id, or why it
  // could not be made (std::errc::too_many_files_open when most_open are held).
  std::variant<std::string, std::error_code> create(std::string_view owner);

  // The recording's file, opened for writing at byte `position`; none for an unknown id, and
  // std::errc::invalid_seek for a position past the file's end.
  std::variant<UniqueFd, std::error_code> open_at(std::string_view id, std::uint64_t position) const;

  // Whether `bytes` more can be written and leave the margin free on the recording's disk;
  // std::errc::no_space_on_device if not.
  std::error_code room_for(std::string_view id, std::uint64_t bytes) const;

  bool contains(std::string_view id) const;

  // Cuts the recording's file back to its last whole fragment, after a write that may have
  // stopped inside one.
  std::error_code cut_to_whole(std::string_view id) const;

  // Marks the recording as offered in a save dialog: while the user chooses, it stays held
  // even when its page goes. False for an unknown id.
  bool offer(std::string_view id);
  // Ends the offer without a save: the recording stays held for another offer, unless its page
  // has gone meanwhile.
  void withdraw(std::string_view id);

  // Moves the file held for the recording to the admitted path (copying it where it cannot be
  // linked there, as on another file system), ends its offer and forgets it. The path receives
  // the whole file or nothing: what stood there before stays as it was when the move fails, and
  // the recording is then withdrawn, not lost.
  std::error_code keep(std::string_view id, const WriteScope::Admitted& target);

  // Removes the recording's file; false for an unknown id.
  bool discard(std::string_view id);
  // Removes the files of every recording of the page of `owner`, which has gone; one offered in
  // a save dialog goes when its offer ends without a save.
  void release(std::string_view owner);

 private:
  class File;
  struct Held {
    std::shared_ptr<File> file;
    std::string owner;
    bool offered = false;
    bool owner_gone = false;
  };
  std::shared_ptr<File> find(std::string_view id) const;

  std::shared_ptr<const UniqueFd> folder_;
  std::error_code folder_error_;
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, Held, std::less<>> files_;
};

}  // namespace velmora
