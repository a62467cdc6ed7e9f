# The core's sources, shared by the program's build and the fuzzers' own build.
set(plinket_core_sources
  ad_error.cpp
  ad_ids.cpp
  commands.cpp
  desktop.cpp
  initialize.cpp
  record_reader.cpp
  records.cpp
  state.cpp)
