#include "host/plugins/recording_files.hpp"

#include "host/plugins/tests/fragment_fixtures.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// A small file system of its own at `folder`, as a USB stick or a share that fills up or is
// read-only; what `fill` puts there is on it before it is made read-only.
class SmallDisk {
 public:
  SmallDisk(fs::path folder, std::size_t bytes, bool read_only, const std::function<void(const fs::path&)>& fill)
      : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    const std::string size = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, size.c_str()) != 0) {
      error_ = std::string("mounting a small file system needs the right to mount: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
    fill(folder_);
    if (read_only && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      error_ = std::string("cannot make the small file system read-only: ") + std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::string& error() const { return error_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  std::string error_;
};

// Fills the disk that holds `folder` to its last byte.
void fill_up(const fs::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

class RecordingFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmora-recordings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = fs::canonical(pattern);
    cache = root / "cache" / "recordings";
    fs::create_directories(root / "videos");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string create(RecordingFiles& files, std::string_view owner = "main") {
    auto made = files.create(owner);
    EXPECT_TRUE(std::holds_alternative<std::string>(made));
    return std::holds_alternative<std::string>(made) ? std::get<std::string>(made) : std::string();
  }

  void write(const RecordingFiles& files, const std::string& id, std::uint64_t position, std::string_view text) {
    auto opened = files.open_at(id, position);
    ASSERT_TRUE(std::holds_alternative<UniqueFd>(opened)) << std::get<std::error_code>(opened).message();
    ASSERT_EQ(::write(std::get<UniqueFd>(opened).get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  WriteScope::Admitted chosen(const std::string& name) {
    scope.admit(root / "videos" / name);
    return *scope.admitted((root / "videos" / name).string());
  }

  fs::path root;
  fs::path cache;
  WriteScope scope;
};

TEST_F(RecordingFilesTest, MakesAFileOnlyTheUserMayReadInAFolderOnlyTheUserMayOpen) {
  RecordingFiles files(cache);
  const std::string id = create(files);
  const auto names = names_in(cache);
  ASSERT_EQ(names.size(), 1u);
  // The page knows the recording by its id only; the file's name is the host's.
  EXPECT_TRUE(names[0].starts_with("recording-")) << names[0];
  EXPECT_NE(names[0], id);
  EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(cache / names[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(create(files), id);
}

TEST_F(RecordingFilesTest, WritesAtTheGivenPositionsAndMovesTheFileToTheChosenPath) {
  RecordingFiles files(cache);
  const std::string id = create(files);
  write(files, id, 0, "....body");
  write(files, id, 0, "head");
  write(files, id, 8, "+tail");
  EXPECT_FALSE(files.keep(id, chosen("take.mp4")));
  EXPECT_EQ(read_file(root / "videos" / "take.mp4"), "headbody+tail");
  EXPECT_EQ(fs::status(root / "videos" / "take.mp4").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(names_in(cache).empty());
  // Kept once: the id is gone.
  EXPECT_FALSE(files.contains(id));
  EXPECT_TRUE(std::holds_alternative<std::error_code>(files.open_at(id, 0)));
  EXPECT_EQ(files.keep(id, chosen("again.mp4")), std::errc::no_such_file_or_directory);
}

TEST_F(RecordingFilesTest, ReplacesAnExistingFileAndNeverFollowsALinkInItsPlace) {
  RecordingFiles files(cache);
  std::ofstream(root / "precious.txt") << "keep me";
  const auto target = chosen("take.webm");
  fs::create_symlink(root / "precious.txt", root / "videos" / "take.webm");
  const std::string id = create(files);
  write(files, id, 0, "video");
  EXPECT_FALSE(files.keep(id, target));
  EXPECT_EQ(read_file(root / "precious.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink(root / "videos" / "take.webm"));
  EXPECT_EQ(read_file(root / "videos" / "take.webm"), "video");
}

// Linked on the same disk, copied from another: either way the file goes into the folder the user
// chose, though that folder was swapped for a link after the choice, and replaces a link at the
// chosen name rather than writing through it.
TEST_F(RecordingFilesTest, SavesIntoTheChosenFolderAndNeverThroughALink) {
  std::string pattern = "/dev/shm/velmora-recordings-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path other_disk = pattern;
  std::ofstream(root / "precious.txt") << "keep me";
  fs::create_directories(root / "elsewhere");
  for (const fs::path& folder : {cache, other_disk / "recordings"}) {
    SCOPED_TRACE(folder);
    RecordingFiles files(folder);
    const std::string id = create(files);
    write(files, id, 0, "the take");
    fs::create_directories(root / "chosen");
    const auto target = [&] {
      scope.admit(root / "chosen" / "take.mp4");
      return *scope.admitted((root / "chosen" / "take.mp4").string());
    }();
    fs::create_symlink(root / "precious.txt", root / "chosen" / "take.mp4");
    fs::rename(root / "chosen", root / "chosen-first");
    fs::create_directory_symlink(root / "elsewhere", root / "chosen");
    EXPECT_FALSE(files.keep(id, target));
    EXPECT_EQ(read_file(root / "chosen-first" / "take.mp4"), "the take");
    EXPECT_FALSE(fs::is_symlink(root / "chosen-first" / "take.mp4"));
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
    EXPECT_EQ(read_file(root / "precious.txt"), "keep me");
    fs::remove(root / "chosen");
    fs::remove_all(root / "chosen-first");
  }
  fs::remove_all(other_disk);
}

// The cache and the chosen folder on different file systems: the file is copied, then removed.
TEST_F(RecordingFilesTest, CopiesAcrossFileSystems) {
  std::string pattern = "/dev/shm/velmora-recordings-XXXXXX";
  if (!fs::is_directory("/dev/shm") || mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no second file system";
  const fs::path other = pattern;
  {
    RecordingFiles files(other / "recordings");
    const std::string id = create(files);
    write(files, id, 0, "across");
    EXPECT_FALSE(files.keep(id, chosen("copied.mp4")));
    EXPECT_EQ(read_file(root / "videos" / "copied.mp4"), "across");
    EXPECT_TRUE(names_in(other / "recordings").empty());
    // What is copied is the file held, not one put at its name.
    const std::string held = create(files);
    write(files, held, 0, "held");
    const fs::path name = other / "recordings" / names_in(other / "recordings").at(0);
    fs::rename(name, other / "moved");
    std::ofstream(name) << "planted";
    EXPECT_FALSE(files.keep(held, chosen("held.mp4")));
    EXPECT_EQ(read_file(root / "videos" / "held.mp4"), "held");
  }
  fs::remove_all(other);
}

// The chosen place cannot take the whole file: nothing of the save is left there, what stood at
// the path is as it was, and the recording is still held, to be saved whole elsewhere.
TEST_F(RecordingFilesTest, AFailedSaveLeavesTheChosenPlaceAsItWasAndKeepsTheRecording) {
  const std::string video(256 * 1024, 'v');
  const std::string before = "the user's earlier video";
  const struct {
    const char* place;
    bool full;
    bool read_only;
    bool file_there;
    std::errc failure;
  } cases[] = {
      {"a full disk", true, false, false, std::errc::no_space_on_device},
      {"a full disk with a file at the path", true, false, true, std::errc::no_space_on_device},
      {"a read-only disk with a file at the path", false, true, true, std::errc::read_only_file_system},
  };
  RecordingFiles files(cache);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    const std::string id = create(files);
    write(files, id, 0, video);
    ASSERT_TRUE(files.offer(id));
    const fs::path stick = root / "stick";
    const SmallDisk disk(stick, 128 * 1024, c.read_only, [&](const fs::path& folder) {
      if (c.file_there) std::ofstream(folder / "take.mp4") << before;
      if (c.full) fill_up(folder);
    });
    ASSERT_EQ(disk.error(), "");
    const auto names = names_in(stick);
    scope.admit(stick / "take.mp4");
    EXPECT_EQ(files.keep(id, *scope.admitted((stick / "take.mp4").string())), c.failure);
    EXPECT_EQ(names_in(stick), names);
    if (c.file_there) EXPECT_TRUE(read_file(stick / "take.mp4") == before) << "the earlier file was overwritten";
    ASSERT_TRUE(files.contains(id));
    EXPECT_FALSE(files.keep(id, chosen("take.mp4")));
    EXPECT_EQ(read_file(root / "videos" / "take.mp4"), video);
  }
  EXPECT_TRUE(names_in(cache).empty());
}

// A write stopped inside a fragment: the file is cut back to whole fragments where it lies, and
// that is what is saved; a WebM states the size of what it keeps.
TEST_F(RecordingFilesTest, CutsAFileBackToItsLastWholeFragment) {
  const auto mp4 = fixtures::fragmented_mp4();
  const auto webm = fixtures::webm(false);
  // Two whole clusters, and the Segment states their size.
  std::string two_clusters = webm.bytes.substr(0, webm.whole_ends[3]);
  two_clusters.replace(webm.segment_size_at, 6, fixtures::size_field(webm.whole_ends[3] - webm.segment_data_at));
  const struct {
    std::string bytes;
    std::uint64_t cut;
    std::string kept;
  } cases[] = {
      {mp4.bytes, mp4.whole_ends[3] - 5, mp4.bytes.substr(0, mp4.whole_ends[2])},
      {mp4.bytes, mp4.bytes.size(), mp4.bytes},
      {webm.bytes, webm.whole_ends[4] - 3, two_clusters},
  };
  RecordingFiles files(cache);
  for (const auto& [bytes, cut, kept] : cases) {
    const std::string id = create(files);
    write(files, id, 0, std::string_view(bytes).substr(0, cut));
    EXPECT_FALSE(files.cut_to_whole(id));
    EXPECT_FALSE(files.keep(id, chosen("cut")));
    EXPECT_EQ(read_file(root / "videos" / "cut"), kept) << "cut at " << cut;
  }
  EXPECT_EQ(files.cut_to_whole("9"), std::errc::no_such_file_or_directory);
}

// Another program of the user's puts something at the cache file's name while the recording
// is made: the recording goes on into the file the host holds, and that file is what is saved.
TEST_F(RecordingFilesTest, WritesAndSavesTheFileItHoldsWhateverIsPutAtItsName) {
  std::ofstream(root / "precious.txt") << "keep me";
  const struct {
    const char* planted;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"a link", [&](const fs::path& name) { fs::create_symlink(root / "precious.txt", name); }},
      {"a file", [](const fs::path& name) { std::ofstream(name) << "planted"; }},
      {"nothing", [](const fs::path&) {}},
  };
  RecordingFiles files(cache);
  for (const auto& [planted, plant] : cases) {
    const std::string id = create(files);
    write(files, id, 0, "first ");
    const fs::path name = cache / names_in(cache).at(0);
    fs::rename(name, root / "moved");
    plant(name);
    write(files, id, 6, "second");
    const std::string saved = std::string("take-") + planted;
    EXPECT_FALSE(files.keep(id, chosen(saved))) << planted;
    EXPECT_FALSE(fs::is_symlink(root / "videos" / saved)) << planted;
    EXPECT_EQ(read_file(root / "videos" / saved), "first second") << planted;
    EXPECT_EQ(read_file(root / "precious.txt"), "keep me") << planted;
    // Nothing of the save is left beside it.
    for (const std::string& left : names_in(root / "videos")) EXPECT_TRUE(left.starts_with("take-")) << left;
    fs::remove(root / "moved");
    for (const auto& entry : fs::directory_iterator(cache)) fs::remove(entry.path());
  }
}

TEST_F(RecordingFilesTest, WritesOnlyAtOrBeforeTheFileEnd) {
  RecordingFiles files(cache);
  const std::string id = create(files);
  EXPECT_EQ(std::get<std::error_code>(files.open_at(id, 1)), std::errc::invalid_seek);
  write(files, id, 0, "abc");
  write(files, id, 3, "def");
  write(files, id, 1, "B");
  for (const std::uint64_t past : {std::uint64_t{7}, std::uint64_t{1} << 40}) {
    const auto opened = files.open_at(id, past);
    ASSERT_TRUE(std::holds_alternative<std::error_code>(opened)) << past;
    EXPECT_EQ(std::get<std::error_code>(opened), std::errc::invalid_seek) << past;
  }
  EXPECT_EQ(fs::file_size(cache / names_in(cache).at(0)), 6u);
  EXPECT_FALSE(files.keep(id, chosen("short.mp4")));
  EXPECT_EQ(read_file(root / "videos" / "short.mp4"), "aBcdef");
}

TEST_F(RecordingFilesTest, HoldsAFewRecordingsAtOnce) {
  RecordingFiles files(cache);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < RecordingFiles::most_open; ++i) ids.push_back(create(files));
  const auto refused = files.create("main");
  ASSERT_TRUE(std::holds_alternative<std::error_code>(refused));
  EXPECT_EQ(std::get<std::error_code>(refused), std::errc::too_many_files_open);
  EXPECT_EQ(names_in(cache).size(), RecordingFiles::most_open);
  // One saved and one discarded make room for two more.
  EXPECT_FALSE(files.keep(ids[0], chosen("first.mp4")));
  files.discard(ids[1]);
  create(files);
  create(files);
  EXPECT_TRUE(std::holds_alternative<std::error_code>(files.create("main")));
}

TEST_F(RecordingFilesTest, LeavesAMarginOfTheDiskFree) {
  constexpr std::uint64_t mib = std::uint64_t{1} << 20;
  const struct {
    std::uint64_t size;
    std::uint64_t free;
    std::uint64_t bytes;
    bool fits;
  } cases[] = {
      // A disk of 64 GiB keeps 256 MiB free.
      {64 * 1024 * mib, 300 * mib, 44 * mib, true},
      {64 * 1024 * mib, 300 * mib, 44 * mib + 1, false},
      {64 * 1024 * mib, 200 * mib, 0, false},
      // A small one keeps 1/64 of itself: 256 KiB of 16 MiB.
      {16 * mib, 4 * mib, 4 * mib - mib / 4, true},
      {16 * mib, 4 * mib, 4 * mib - mib / 4 + 1, false},
      {16 * mib, 0, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecordingFiles::leaves_margin(c.size, c.free, c.bytes), c.fits)
        << c.size << " " << c.free << " " << c.bytes;
  // The disk of the recording's own file.
  RecordingFiles files(cache);
  const std::string id = create(files);
  EXPECT_EQ(files.room_for(id, std::uint64_t{1} << 62), std::errc::no_space_on_device);
  EXPECT_EQ(files.room_for("none", 1), std::errc::no_such_file_or_directory);
}

// The page that made them has gone: its recordings go, but for one the user is choosing a place
// for, which goes only if it is not saved. Another page's recordings stay.
TEST_F(RecordingFilesTest, LetsGoTheRecordingsOfAPageThatHasGone) {
  RecordingFiles files(cache);
  const std::string left = create(files, "main");
  const std::string offered = create(files, "main");
  const std::string saved = create(files, "main");
  const std::string other = create(files, "other");
  write(files, saved, 0, "saved after its page went");
  ASSERT_TRUE(files.offer(offered));
  ASSERT_TRUE(files.offer(saved));
  files.release("main");
  EXPECT_FALSE(files.contains(left));
  EXPECT_TRUE(files.contains(offered));
  EXPECT_TRUE(files.contains(other));
  EXPECT_EQ(names_in(cache).size(), 3u);
  // Cancelled, or not saved, with no page left to offer it again.
  files.withdraw(offered);
  EXPECT_FALSE(files.contains(offered));
  EXPECT_FALSE(files.keep(saved, chosen("late.mp4")));
  EXPECT_EQ(read_file(root / "videos" / "late.mp4"), "saved after its page went");
  // The next page's recordings are its own.
  const std::string next = create(files, "main");
  ASSERT_TRUE(files.offer(next));
  files.withdraw(next);
  EXPECT_TRUE(files.contains(next));
  EXPECT_EQ(names_in(cache).size(), 2u);
  EXPECT_FALSE(files.offer("none"));
  EXPECT_FALSE(files.discard(left));
}

TEST_F(RecordingFilesTest, RefusesUnknownIds) {
  RecordingFiles files(cache);
  create(files);
  for (const std::string& id : std::vector<std::string>{"", "0", "2", "../x", "1/..", std::string("1\0", 2)}) {
    EXPECT_FALSE(files.contains(id)) << id;
    EXPECT_TRUE(std::holds_alternative<std::error_code>(files.open_at(id, 0))) << id;
  }
}

TEST_F(RecordingFilesTest, RemovesADiscardedRecordingAndEveryRecordingStillHeldAtTheEnd) {
  {
    RecordingFiles files(cache);
    const std::string first = create(files);
    create(files);
    files.discard(first);
    EXPECT_EQ(names_in(cache).size(), 1u);
  }
  EXPECT_TRUE(names_in(cache).empty());
}

TEST_F(RecordingFilesTest, RemovesWhatARunThatEndedAbruptlyLeftButNotWhatAnotherRunHolds) {
  fs::create_directories(cache);
  std::ofstream(cache / "recording-abandoned.part") << "half a video";
  std::ofstream(root / "outside.part") << "not ours";
  fs::create_symlink(root / "outside.part", cache / "recording-link.part");
  std::ofstream(cache / "notes.txt") << "not a recording";
  std::ofstream(cache / "recording-held.part") << "still being made";
  const UniqueFd held(::open((cache / "recording-held.part").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

  RecordingFiles files(cache);
  EXPECT_FALSE(fs::exists(cache / "recording-abandoned.part"));
  EXPECT_TRUE(fs::exists(cache / "recording-held.part"));
  EXPECT_TRUE(fs::exists(cache / "notes.txt"));
  EXPECT_EQ(read_file(root / "outside.part"), "not ours");
}

TEST_F(RecordingFilesTest, AnUnusableFolderFailsEachRecordingWithTheReason) {
  std::ofstream(root / "cache") << "a file where the folder should be";
  RecordingFiles files(cache);
  const auto made = files.create("main");
  ASSERT_TRUE(std::holds_alternative<std::error_code>(made));
  EXPECT_EQ(std::get<std::error_code>(made), std::errc::not_a_directory);
}

}  // namespace
}  // namespace velmora
