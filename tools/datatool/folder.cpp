#include "tools/datatool/folder.h"

#include <filesystem>

namespace datatool {

engine::IndexDriver* index_driver() { return nullptr; }

WriteStats create_folder(const std::string& folder, const Options& options) {
  std::filesystem::create_directories(folder);
  FolderWriter writer(folder, index_driver(), options.desktop_tags);
  generate(options, writer);
  return writer.stats();
}

}  // namespace datatool
