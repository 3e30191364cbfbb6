// Writes generated tables into a data folder: each table as <stem>.dbf, and, when an
// index driver is given, its index file <stem>.cdx with the portal's tags (and the
// desktop product's own tags, when asked for).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/index.h"
#include "engine/settings.h"
#include "engine/table.h"
#include "tools/datatool/record.h"

namespace datatool {

struct WriteStats {
  size_t tables = 0;
  size_t records = 0;
  uint64_t bytes = 0;  // of every file written, indexes included
  size_t indexes = 0;  // index files written
};

class FolderWriter : public TableSink {
 public:
  // `driver` may be null: the tables are then written without index files.
  FolderWriter(std::string folder, engine::IndexDriver* driver, bool desktopTags);
  ~FolderWriter() override;

  void begin(const common::TableLayout& layout, const std::string& stem) override;
  void add(const Record& record) override;
  void end() override;

  const WriteStats& stats() const { return stats_; }

 private:
  void flush();

  std::string folder_;
  engine::IndexDriver* driver_;
  bool desktop_tags_;
  engine::Settings settings_;
  WriteStats stats_;

  const common::TableLayout* layout_ = nullptr;
  std::string path_;
  int fd_ = -1;
  std::vector<engine::DbfField> fields_;
  std::string blank_;  // a blank record
  std::string buffer_;
  uint32_t count_ = 0;
};

// Builds the tags of `layout` (and its desktop tags) into the table's index file.
// Does nothing without a driver.
void build_index(const std::string& dbfPath, const common::TableLayout& layout, bool desktopTags,
                 const engine::Settings& settings, engine::IndexDriver* driver);

// Holds <code>_CO of `folder` the way the desktop product does while it works on the
// company (open exclusively); released when the returned table is destroyed. Null when
// another process holds the table already.
std::unique_ptr<engine::Table> hold_company(const std::string& folder, const std::string& code);

}  // namespace datatool
