/*
 * Checks that WriteScope admits only the one file chosen in SetUp, under every spelling that
 * resolves to it, and that it answers with that file's canonical path. Each test gets a fresh
 * canonical temporary root holding a videos folder, an other folder, a link inside videos that
 * points to other, and an alias link to videos. TearDown removes it all.
 */
#include "host/plugins/write_scope.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class WriteScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmora-scope-XXXXXX").string();
    // mkdtemp fills the XXXXXX in place, so pattern becomes the new folder's name. canonical then
    // resolves any link in the temporary directory's own path, so the expected paths match what
    // WriteScope computes.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = fs::canonical(pattern);
    fs::create_directories(root / "videos");
    fs::create_directories(root / "other");
    fs::create_directory_symlink(root / "other", root / "videos" / "link-to-other");
    fs::create_directory_symlink(root / "videos", root / "alias");
    scope.admit(root / "videos" / "take.mp4");
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
  WriteScope scope;
};

TEST_F(WriteScopeTest, AdmitsExactlyTheChosenFile) {
  const std::string admitted = (root / "videos" / "take.mp4").string();
  struct Case {
    std::string path;
    bool allowed;
  };
  // weakly_canonical resolves link-to-other before it applies "..". That case therefore lands in
  // root rather than in videos and is refused.
  const Case cases[] = {
      {admitted, true},
      {(root / "videos" / "." / "take.mp4").string(), true},
      {root.string() + "/videos//take.mp4", true},
      {(root / "other" / ".." / "videos" / "take.mp4").string(), true},
      {(root / "alias" / "take.mp4").string(), true},  // a link to the same file
      {admitted + ".exe", false},                      // prefix of a longer name
      {(root / "videos" / "take.mp").string(), false},
      {(root / "videos").string(), false},
      {(root / "videos" / "take.mp4" / ".." / ".." / "other" / "take.mp4").string(), false},
      {(root / "videos" / "link-to-other" / ".." / "take.mp4").string(), false},  // ".." after a link
      {(root / "videos" / "link-to-other" / "take.mp4").string(), false},
      {"videos/take.mp4", false},  // relative
      {"", false},
      {admitted + std::string(1, '\0') + "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.admitted_target(c.path).has_value(), c.allowed) << c.path;
}

TEST_F(WriteScopeTest, AnswersTheCanonicalFileToWrite) {
  // The alias spelling comes back as the path under videos, because canonical_target resolves the
  // alias link.
  EXPECT_EQ(scope.admitted_target((root / "alias" / "take.mp4").string()), (root / "videos" / "take.mp4").string());
}

TEST_F(WriteScopeTest, AChosenLinkAdmitsTheFileItNames) {
  std::ofstream(root / "other" / "real.webm") << "old take";
  fs::create_symlink(root / "other" / "real.webm", root / "videos" / "shortcut.webm");
  scope.admit(root / "videos" / "shortcut.webm");
  // Admitting a link stores its resolved target, so the real file is admitted. The link's own path
  // canonicalises to that same key.
  EXPECT_TRUE(scope.admitted_target((root / "other" / "real.webm").string()));
  EXPECT_TRUE(scope.admitted_target((root / "videos" / "shortcut.webm").string()));
}

TEST_F(WriteScopeTest, AdmitsNothingRelative) {
  WriteScope empty;
  empty.admit("take.mp4");
  // A relative path has no canonical form, so admit stores nothing and both lookups fail.
  EXPECT_FALSE(empty.admitted_target("take.mp4"));
  EXPECT_FALSE(empty.admitted_target((fs::current_path() / "take.mp4").string()));
}

}  // namespace
}  // namespace velmora
