// Process-wide defaults of the table engine, and the byte-range locking scheme.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Where record, append and file locks sit in the table file. Desktop engines lock
// bytes far beyond the data so that readers are never blocked; two engines respect
// each other's locks only when they use the same scheme, hence a setting.
//
// A table with a structural index: record n (1-based) locks `record_len` bytes at
// base + n (ascending) or base − n (descending). The append lock is "record 0", the
// byte at `base`. The whole-file lock covers the append lock and every possible record
// lock: for a descending scheme the range below `base` down to the highest record
// number a table of this header and record size can reach within `limit` bytes; for an
// ascending one `file_len` bytes from `base`.
//
// A table without one, when `unindexed_base` is not 0: record n locks `record_len`
// bytes at unindexed_base + header length + (n − 1) × record length, its own place in
// the file moved up by `unindexed_base`, which is how the desktop side's engine locks
// such a table in the FoxPro-compatible scheme. The append lock stays at `base`, and
// the whole-file lock runs from the first record's lock to past the last one a table
// within `limit` bytes can have, taking in the append lock on its way. With
// `unindexed_base` 0 such a table locks like one with an index.
//
// Share modes do not exist on Linux. A shared open holds a read lock and an
// exclusive open a write lock on the byte at `share_offset`, far beyond either
// scheme's range; an exclusive open takes the whole-file lock as well, so that it
// is also refused while any other process holds a record lock.
struct LockScheme {
  uint64_t base = 0x7FFFFFFE;
  bool descending = true;
  uint64_t record_len = 1;
  uint64_t limit = 0x80000000;  // descending: the file size the scheme is laid out for
  uint64_t file_len = 0;        // ascending: length of the whole-file lock
  uint64_t unindexed_base = 0x40000000;
  uint64_t share_offset = uint64_t(1) << 40;

  // One byte at 2,147,483,646 − recno, the header byte at 2,147,483,646; without a
  // structural index one byte at 1,073,741,824 + the record's offset in the file.
  static LockScheme foxpro() { return LockScheme{}; }
  // One byte at 1,000,000,000 + recno, with or without an index; the file lock
  // 1,000,000,000 bytes from there.
  static LockScheme clipper() {
    LockScheme s;
    s.base = 1000000000;
    s.descending = false;
    s.file_len = 1000000000;
    s.unindexed_base = 0;
    return s;
  }
};

struct Settings {
  bool deleted_hidden = true;  // navigation, searches and index reads skip deleted records
  int epoch = 1990;            // two-digit years of "mm/dd/yy" texts fall in epoch .. epoch+99
  // Relative table names are looked up in default_folder, then in each folder of
  // search_path; new tables are created in default_folder. Empty means the
  // working folder.
  std::string default_folder;
  std::vector<std::string> search_path;
  LockScheme locks = LockScheme::foxpro();
  // Every change of a table is all or nothing against a crash of the writing program (the
  // rollback journal, engine/journal.h). With this set the journal, the table and its index
  // are also put on disk at the right moments, so that a power loss leaves the change whole
  // or not made; it costs a few disk syncs per change.
  bool sync_writes = false;
};

}  // namespace engine
