/*
 * Builds a whole data folder in one call: the folder is made first, then generate feeds its tables
 * to a writer that counts them.
 */
#include "tools/datatool/folder.h"

#include <filesystem>

#include "engine/cdx_index.h"

namespace datatool {

engine::IndexDriver* index_driver() { return &engine::cdx_driver(); }

WriteStats create_folder(const std::string& folder, const Options& options) {
  std::filesystem::create_directories(folder);
  FolderWriter writer(folder, index_driver(), options.desktop_tags);
  generate(options, writer);
  return writer.stats();
}

}  // namespace datatool
