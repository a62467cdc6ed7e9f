# libFuzzer harnesses kept beside the code they fuzz: a folder of them is a CMake project of its
# own, built with clang and its sanitizers apart from the program's build (which may use
# another compiler), and each harness runs for a bounded time in the tests, from committed seeds.
# Longer runs: configure with -DVELMORA_FUZZ_SECONDS=600, or call cmake/run-fuzzer.sh.
find_program(VELMORA_CLANGXX NAMES clang++ clang++-14)
if(NOT VELMORA_CLANGXX)
  message(FATAL_ERROR "the tests fuzz with clang's libFuzzer: install clang")
endif()
set(VELMORA_FUZZ_SECONDS 10 CACHE STRING "How long each fuzzer runs in the tests")
# The target velmora_fuzzers builds them all. Configured with -DVELMORA_FUZZERS_APART=ON, the
# build of everything leaves them out, so that the test command can build them beside the tests
# that run first. That holds for this configuring only: the next one builds them with
# everything again, so that no fuzzer is left older than the sources it fuzzes.
set(fuzzers_apart ${VELMORA_FUZZERS_APART})
unset(VELMORA_FUZZERS_APART CACHE)
include(ExternalProject)
add_custom_target(velmora_fuzzers)

# velmora_fuzzers(<prefix> <source folder> <name>:<longest input> ...): the folder's project
# makes <prefix>_<name>_fuzz for every name; seeds are in <source folder>/seeds/<name>.
function(velmora_fuzzers prefix source_dir)
  set(out_of_all FALSE)
  if(fuzzers_apart)
    set(out_of_all TRUE)
  endif()
  set(fuzz_build ${CMAKE_CURRENT_BINARY_DIR}/${prefix}-fuzz)
  ExternalProject_Add(${prefix}_fuzzers
    SOURCE_DIR ${source_dir}
    BINARY_DIR ${fuzz_build}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VELMORA_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${CMAKE_CXX_FLAGS_RELWITHDEBINFO}"
               -DVELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    BUILD_ALWAYS TRUE
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ${out_of_all})
  add_dependencies(velmora_fuzzers ${prefix}_fuzzers)
  # A fuzzer that hangs outside its fixed run (its start, reading the seeds) fails a minute after
  # that run would have ended; a run takes about a second beyond it, on two busy cores too.
  math(EXPR timeout "${VELMORA_FUZZ_SECONDS} + 60")
  foreach(fuzzer ${ARGN})
    string(REPLACE ":" ";" fuzzer ${fuzzer})
    list(GET fuzzer 0 name)
    list(GET fuzzer 1 max_len)
    add_test(NAME ${prefix}_fuzz_${name}
             COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-fuzzer.sh ${fuzz_build}/${prefix}_${name}_fuzz
                     ${fuzz_build}/corpus/${name} ${source_dir}/seeds/${name} ${VELMORA_FUZZ_SECONDS} ${max_len})
    set_tests_properties(${prefix}_fuzz_${name} PROPERTIES TIMEOUT ${timeout})
  endforeach()
endfunction()
