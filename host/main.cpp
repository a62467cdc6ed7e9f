#include "host/app_main.hpp"

#ifdef VELMORA_AUTOMATION
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#endif

int main(int argc, char** argv) {
  velmora::ProgramTestHooks hooks;
#ifdef VELMORA_AUTOMATION
  // Test builds only: a WebDriver session may attach, a test may add a page script of its own
  // and point the page at a stand-in account service on this machine.
  hooks.framework.automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  if (const char* path = std::getenv("VELMORA_TEST_PAGE_SCRIPT")) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    hooks.framework.page_script = text.str();
  }
  if (const char* origin = std::getenv("VELMORA_TEST_SERVICE");
      origin && std::string_view(origin).starts_with("http://127.0.0.1:")) {
    hooks.service_origin = origin;
  }
#else
  (void)argc;
  (void)argv;
#endif
  velmora::app_main(std::move(hooks));
}
