# Most of a translation unit's compile time here goes to GTK's, WebKit's, JSON's and
# GoogleTest's headers; a target that includes them parses them once instead.
# velmora_precompile(<target> [GTK] [TESTS])
function(velmora_precompile target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GTK;TESTS" "" "")
  set(headers <nlohmann/json.hpp> <functional> <memory> <string> <string_view> <vector>)
  if(arg_GTK)
    list(APPEND headers <gtk/gtk.h> <webkit/webkit.h>)
  endif()
  if(arg_TESTS)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
