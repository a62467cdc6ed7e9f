#include "host/app_main.hpp"

#ifdef VELMORA_AUTOMATION
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#endif

int main(int argc, char** argv) {
  velmora::TestHooks hooks;
#ifdef VELMORA_AUTOMATION
  // Test builds only: a WebDriver session may attach, and a test may add a page script of its own.
  hooks.automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  if (const char* path = std::getenv("VELMORA_TEST_PAGE_SCRIPT")) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    hooks.page_script = text.str();
  }
#else
  (void)argc;
  (void)argv;
#endif
  velmora::app_main(std::move(hooks));
}
