#pragma once

#include "tools/embed/dist_scan.hpp"

#include <string>

namespace velmora::embed {

// The C++ source that defines velmora::embedded_assets() over the scanned files.
std::string table_source(const ScannedDist& dist);

}  // namespace velmora::embed
