// The compound-index (CDX) driver: the table layer's index plug-in (engine/index.h) on top of
// the CDX file library (engine/cdx/).
//
//   engine::Workspace ws;                 // starts with engine::cdx_driver()
//   engine::Area a = ws.open("abc_det");  // ABC_DET.CDX beside it is opened with it
//   ws[a].set_order("dates");
//
// What the adapter adds to the file library:
//
// * Key types. The file does not record whether a tag holds character, numeric or date
//   keys. The driver reads the table's field list and compiles each tag's key expression to
//   learn it; a numeric or date expression on a tag whose keys are not 8 bytes long is
//   reported as a character tag, so that the table sees the mismatch and refuses writes.
//   Numbers are stored as sortable doubles (a Decimal goes through double and back through
//   its shortest decimal spelling), dates as Julian day numbers (the blank date is day 0).
//
// * Updates. begin_update() opens one index transaction (the index lock, held until
//   end_update()); before any change it checks that the file at the index's path is still
//   the one this handle opened and that its tag list is still the one this handle read, so
//   that a file rebuilt or re-tagged by another program is never written blind (the write is
//   refused; opening the table again picks up the new file).
//
// * Unique tags hold the lowest record number of each key among the records whose FOR
//   condition holds, which is what a rebuild gives. insert() of a lower record number with
//   a key already present replaces the entry; the table brings back the next record of a
//   key whose entry it removed (see Table).
//
// * Rebuilds. On a table opened exclusively, create_tag() and rebuild() only stage the new
//   entries; the first later use (a navigation, an update, commit, close) writes one new
//   file with every tag, under a temporary name that is renamed over the old file, so that
//   pack, zap, and the rebuild of a missing index each cost one build and nobody ever sees
//   half an index. Tags that were not rebuilt are copied across from the old file. On a
//   table opened shared, tags cannot be created or rebuilt (other handles would keep the tag
//   list they read): that is "Exclusive required".
//
// * Reads go through the file library's page cache, which trusts a cached page only while
//   the file's and the tag's version counters and the tag's root are unchanged. By default
//   pages are read and written with plain system calls, not through a shared mapping: the
//   desktop product shares the folder and may rewrite or shorten an index file, and a page
//   program touching a mapping past a shortened file's end would die of SIGBUS.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cdx/build.h"
#include "engine/cdx/cdx.h"
#include "engine/cdx/check.h"
#include "engine/dbf.h"
#include "engine/index.h"
#include "engine/journal.h"
#include "engine/settings.h"

namespace engine {

class Table;

struct CdxDriverOptions {
  bool use_mmap = false;        // see above; the library still refuses it on network file systems
  bool sync_on_commit = false;  // fdatasync after every index transaction (commit() always syncs)
  int lock_timeout_ms = 10000;  // how long an index write waits for another writer
};

class CdxIndexFile;

class CdxIndexDriver : public IndexDriver {
 public:
  explicit CdxIndexDriver(CdxDriverOptions options = {}) : options_(options) {}
  std::unique_ptr<IndexFile> open(const std::string& dbf_path, bool exclusive,
                                  const Settings& settings) override;
  std::unique_ptr<IndexFile> open(const std::string& dbf_path, bool exclusive, const Settings& settings,
                                  const std::vector<DbfField>& fields, uint8_t flags) override;
  std::unique_ptr<IndexFile> create(const std::string& dbf_path, const Settings& settings) override;
  bool finds_cdx_beside() const override { return true; }
  const CdxDriverOptions& options() const { return options_; }

 private:
  CdxDriverOptions options_;
};

// The driver every Workspace starts with (plain reads and writes, default lock wait).
CdxIndexDriver& cdx_driver();

// Where the structural index of a table lives: the existing "<name>.cdx" beside it (case
// ignored), or "" when there is none.
std::string find_structural_index(const std::string& dbf_path);
// The name a new structural index gets: "<name>.cdx", the extension in the case of the
// table's own.
std::string new_structural_index(const std::string& dbf_path);

// The bytes a tag of this key type stores for `key` (character keys as given, padded by
// the tag; numbers as sortable doubles; dates as day numbers), and back.
cdx::KeyType cdx_key_type(Type t);
std::string encode_key(const Key& key);
Key decode_key(cdx::KeyType type, std::string_view bytes);

class CdxTag;

// One open CDX file of a table. Public for tools and benchmarks that want its statistics.
class CdxIndexFile : public IndexFile {
 public:
  // `fd`, when given, is the file at `path` already opened (read-write, or read-only where
  // that is all the system allows, `read_only`); the index file owns it.
  CdxIndexFile(std::string path, bool exclusive, const CdxDriverOptions& options,
               std::vector<DbfField> fields, bool fresh, int fd = -1, bool read_only = false);
  ~CdxIndexFile() override;

  const std::string& path() const override { return path_; }
  size_t tag_count() const override;
  Tag& tag(size_t i) override;
  Tag& create_tag(const TagInfo& info) override;
  void rebuild(Tag& tag, std::vector<IndexEntry> entries) override;
  void use_journal(Journal* journal) override { journal_ = journal; }
  void begin_update() override;
  void end_update() override;
  void end_update_with(const std::function<void()>& first) override;
  void abort_update() override;
  void refresh() override;
  void flush() override;

  // Pages read and written through this handle (the file library's counters).
  cdx::IoStats stats() const;
  // The open file itself, once it exists (after staged rebuilds are written).
  cdx::Cdx* file();

 private:
  friend class CdxTag;
  friend class CdxCursor;
  friend class CdxIndexDriver;

  void open_file(int fd = -1, bool read_only = false);
  void ready();  // writes staged rebuilds first
  void write_staged();
  void check_identity();
  std::optional<uint64_t> size_seen_;  // the file's size, looked up under the index lock
  std::vector<Journal::Known> known_;  // what a commit hands the journal (storage kept)
  void check_tag_list();
  cdx::OpenOptions open_options() const;
  [[noreturn]] void refuse(const std::string& why, const char* op) const;

  std::string path_;
  bool exclusive_;
  CdxDriverOptions options_;
  std::vector<DbfField> fields_;
  std::unique_ptr<cdx::Cdx> cdx_;
  std::vector<std::unique_ptr<CdxTag>> tags_;
  Journal* journal_ = nullptr;  // the table's, for its changes
  bool sync_writes_ = false;    // Settings::sync_writes: rebuilt files go on disk before the rename
  bool staged_ = false;         // some tag has entries waiting to be written
  bool dirty_ = false;          // written since the last flush()
  bool in_update_ = false;
  bool failed_ = false;        // a change of the open update failed: it is rolled back
  uint32_t seen_version_ = 0;  // file version when the tag list was last known to be ours
  uint64_t generation_ = 0;    // bumped whenever cdx_ is replaced: cursors start again
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// A check of a table's index against its records: the file page by page (check_cdx), then
// every tag entry by entry against the keys and FOR conditions evaluated on the records.
struct TagAudit {
  TagInfo info;
  uint64_t keys = 0;      // entries the tag holds
  uint64_t expected = 0;  // entries the records call for
  std::vector<std::string> problems;
};

struct IndexAudit {
  std::string index_path;  // "" when the table has no index
  cdx::CheckReport check;
  std::vector<TagAudit> tags;
  std::vector<std::string> problems;  // a tag whose expressions cannot be evaluated and the like
  bool ok() const;
  std::string text() const;  // every problem, one a line
};

// `strict` holds the file to what this engine's writer guarantees (see check.h); files
// written by other programs are checked with it off.
IndexAudit audit_index(const std::string& dbf_path, const Settings& settings, bool strict = false);
// The same through a table already open (shared or exclusive); its position is kept, its
// pending index changes are written first.
IndexAudit audit_index(Table& table, bool strict = false);

}  // namespace engine
