// velmora_embed DIST OUTPUT: writes the asset table source for the interface's build folder DIST.
#include "tools/embed/dist_scan.hpp"
#include "tools/embed/table_source.hpp"

#include <exception>
#include <fstream>
#include <iostream>

// Exits with 2 on a wrong argument count, 1 when scanning, generating or writing fails, and 0 on
// success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmora_embed DIST_FOLDER OUTPUT.cpp\n";
    return 2;
  }
  try {
    // The whole source is built before the output is opened, so a scan error leaves an existing
    // output file untouched.
    const std::string source = velmora::embed::table_source(velmora::embed::scan_dist(argv[1]));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << source;
    // Closing first flushes the stream, so a failed write shows up in the check below.
    out.close();
    if (!out) {
      std::cerr << "velmora_embed: cannot write " << argv[2] << '\n';
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << "velmora_embed: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
