// The write scope on any path a page may ask to write: only the one admitted file is let through.
#include "host/fuzz/fuzz_input.hpp"
#include "host/plugins/write_scope.hpp"

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct Scene {
  fs::path root;
  velmora::WriteScope scope;
  std::string admitted;

  Scene() {
    std::string pattern = (fs::temp_directory_path() / "velmora-scope-fuzz-XXXXXX").string();
    root = fs::canonical(mkdtemp(pattern.data()));
    fs::create_directories(root / "videos");
    fs::create_directories(root / "other");
    fs::create_directory_symlink(root / "videos", root / "alias");
    fs::create_directory_symlink(root / "other", root / "videos" / "link-to-other");
    admitted = (root / "videos" / "take.mp4").string();
    scope.admit(admitted);
  }
  ~Scene() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scene scene;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Inside the scene most of the time, so that links and ".." meet the admitted file.
  const std::string path = input.starts_with('/') ? std::string(input) : scene.root.string() + "/" + std::string(input);
  if (const auto file = scene.scope.admitted(path)) {
    velmora::fuzz::expect(file->path == scene.admitted && file->name == "take.mp4", "only the admitted file", input);
  }
  return 0;
}
