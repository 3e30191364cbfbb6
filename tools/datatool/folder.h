// One call that makes a complete data folder.
#pragma once

#include <string>

#include "engine/index.h"
#include "tools/datatool/generate.h"
#include "tools/datatool/writer.h"

namespace datatool {

// The index driver the data tool builds index files with: the engine's CDX driver.
engine::IndexDriver* index_driver();

// Creates `folder` (and its parents) when missing and writes every table of the
// options into it, replacing tables of the same names.
WriteStats create_folder(const std::string& folder, const Options& options);

}  // namespace datatool
