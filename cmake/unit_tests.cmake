# The unit tests (GoogleTest): the tests of <folder>/<module>.cpp are in <folder>/tests/<module>_test.cpp,
# and every test binary is built and added to CTest by velmora_unit_tests.
find_package(GTest REQUIRED)
include(GoogleTest)

# A hung test fails at this limit and names itself instead of holding the run. The slowest honest
# test takes about 2 s, on two busy cores too; the limit is far above that.
set(VELMORA_TEST_TIMEOUT 60 CACHE STRING "Seconds a unit test may run before CTest fails it")

# velmora_unit_tests(<binary> MODULES <module>... LIBRARIES <library>... [SOURCES <source>...]
#                    [DEFINITIONS <definition>...] [OWN_MAIN] [GTK] [SESSIONS <group> <mode>:<suite>...])
# builds <binary> from the tests of each module (its path without ".cpp", from the calling
# folder) and the SOURCES, links the LIBRARIES and GoogleTest's main (the binary's own with
# OWN_MAIN) and adds each test to CTest as <Suite>.<Test>. GTK adds GTK's and WebKit's headers to
# the ones a binary of several files precompiles. With SESSIONS each suite runs instead
# as one CTest test <group>.<suite>, inside a secret-store session of the mode in_test_session.sh names.
# Every test gets the time limit VELMORA_TEST_TIMEOUT.
function(velmora_unit_tests binary)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN;GTK" "" "MODULES;LIBRARIES;SOURCES;DEFINITIONS;SESSIONS")
  set(sources)
  foreach(module ${arg_MODULES})
    cmake_path(GET module PARENT_PATH folder)
    cmake_path(GET module FILENAME name)
    cmake_path(APPEND folder tests ${name}_test.cpp OUTPUT_VARIABLE test)
    list(APPEND sources ${test})
  endforeach()
  add_executable(${binary} ${sources} ${arg_SOURCES})
  target_compile_definitions(${binary} PRIVATE ${arg_DEFINITIONS})
  list(LENGTH sources count)
  if(count GREATER 1)
    set(kinds TESTS)
    if(arg_GTK)
      list(APPEND kinds GTK)
    endif()
    velmora_precompile(${binary} ${kinds})
  endif()
  if(arg_OWN_MAIN)
    target_link_libraries(${binary} PRIVATE ${arg_LIBRARIES} GTest::gtest)
  else()
    target_link_libraries(${binary} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  endif()
  if(NOT arg_SESSIONS)
    gtest_discover_tests(${binary} PROPERTIES TIMEOUT ${VELMORA_TEST_TIMEOUT})
    return()
  endif()
  list(POP_FRONT arg_SESSIONS group)
  foreach(run ${arg_SESSIONS})
    string(REPLACE ":" ";" run ${run})
    list(GET run 0 mode)
    list(GET run 1 suite)
    add_test(NAME ${group}.${suite}
             COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/in_test_session.sh ${mode} $<TARGET_FILE:${binary}>
                     --gtest_filter=${suite}.*)
    set_tests_properties(${group}.${suite} PROPERTIES TIMEOUT ${VELMORA_TEST_TIMEOUT})
  endforeach()
endfunction()
