// The rollback journal of a table: what makes a change of a table and its index (an append,
// a field write, a deletion, a pack, a batch of them) all or nothing against a crash of the
// writing process, and, with Settings::sync_writes, against a power loss.
//
// A change first takes the journal lock, then, before it overwrites any byte of the table or
// the index, writes the original bytes of every region it is about to overwrite into the
// journal, a side file beside the table ("<table file>-journal"). Regions past a file's end as
// the change found it have no original bytes; the journal keeps the file's old size instead,
// and a rollback cuts the file back to it. At commit the journal is emptied (its magic
// overwritten in place: cheaper than giving its blocks back); a table that is closed removes
// the emptied journal (when no other process is in a change). A writer or reader
// that finds a journal with content whose lock is free knows its writer died in the middle of
// a change: it puts the original bytes back and cuts the files back before it reads or writes.
// A change that fails in its own process (a full disk, an I/O error) is rolled back there the
// same way, so the next request finds the table as it was.
//
// Format (all numbers little-endian). An 8-byte magic "PJRNL003" (zeros in an emptied
// journal), an 8-byte nonce of the change, then entries:
//   kind u8, slot u8, 2 bytes zero, length u32, offset u64, `length` bytes, crc u32
// over the nonce and everything of the entry before the crc: CRC-32C (Castagnoli). A journal
// with the magic "PJRNL002" (an earlier build's) is the same with zlib's CRC-32; it is still
// rolled back. Kinds: file name (slot's base name, in the
// table's folder), original bytes (at offset), old size (offset = the size), kept (the slot's file was
// renamed over; its old content has this second name until commit), bump (after a rollback the u32 at offset
// is raised by one: a version counter that tells other processes their cached copy of the file is stale). An
// entry whose crc does not match ends the journal: a writer that died while writing it had not yet touched
// what it describes.
//
// The desktop product that shares the folder knows nothing of the journal; the journal lock
// is a lock on the journal file itself, so the lock offsets in the table and index files are
// the ones they always were.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Journal {
 public:
  // `sync`: file syncs for power-loss safety; `lock_timeout_ms`: how long a change waits for
  // another process's change to end.
  Journal(std::string table_path, bool sync, int lock_timeout_ms = 10000);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  static std::string path_for(const std::string& table_path);
  // Rolls back the journal that a writer who died left beside the table, and removes it (an
  // empty one too); a journal whose writer is still at work is left alone. True when it
  // rolled one back. Without write access to the files nothing is done.
  static bool recover(const std::string& table_path, bool sync);

  // Starts a change of the table whose descriptor is `table_fd` (slot 0): waits for the
  // journal lock (an RtError after the timeout) and rolls back a journal left by a writer
  // that died. True when it did (what the caller has cached of the files is stale).
  bool begin(int table_fd);
  bool active() const { return locked_; }
  // Another file of the change (the index), or one it has (the table: slot 0); returns its
  // slot. `size`, when given, is the file's size as of now (looked up under a lock that keeps
  // it so), taken unless the change already knows the size.
  int add_file(int fd, const std::string& path, std::optional<uint64_t> size = {});
  // Saves the bytes [off, off + len) of the slot's file as they are now, unless this change
  // saved them already. Nothing reaches the journal file before flush().
  void protect(int slot, uint64_t off, uint64_t len);
  // The same for several regions, with fewer reads (regions close together are read at once).
  // `known`, when given, holds what the file has at [known_off, known_off + known.size())
  // now (the caller read it under a lock that kept it so): regions inside it are saved from
  // it, not read again.
  using Region = std::pair<uint64_t, uint64_t>;  // offset, length
  void protect(int slot, std::span<const Region> regions, uint64_t known_off = 0,
               std::span<const uint8_t> known = {});
  // The same with several stretches of what the file holds now.
  struct Known {
    uint64_t off;
    std::span<const uint8_t> bytes;
  };
  void protect(int slot, std::span<const Region> regions, std::span<const Known> known);
  // Puts what protect() saved into the journal file (and on disk, with sync) before the
  // caller overwrites those regions.
  void flush();
  // protect(), flush() and the write itself.
  void write(int slot, const void* buf, size_t len, uint64_t off, const char* op);
  void truncate(int slot, uint64_t size, const char* op);
  // The slot's file is about to be replaced by another one renamed over it: its current
  // content is kept under a second name until commit, and a rollback puts it back.
  void keep_replaced(int slot);
  // See "bump" above; for the index file's version counter.
  void bump_on_rollback(int slot, uint64_t off);

  // The change is complete: files synced (with sync), journal emptied, lock released.
  void commit();
  // Puts back everything the change overwrote, cuts grown files back, restores replaced
  // files; then empties the journal and releases the lock. Errors while doing so are
  // reported (RtError) after the lock is released.
  void rollback();

 private:
  struct Slot {
    int fd = -1;
    std::string path;
    bool named = false;
    bool sized = false;
    uint64_t size0 = 0;
    bool size_logged = false;
    bool size_fresh = false;                           // size0 was looked up for this change just now
    std::vector<std::pair<uint64_t, uint64_t>> saved;  // [from, to), sorted, disjoint
  };
  void open_file();
  bool lock(bool wait);
  void unlock();
  bool same_file();
  void entry(int kind, int slot, uint64_t off, const char* data, size_t len);
  void sum_entries();
  void name(int slot);
  void size_of(Slot& s, int slot);
  int new_slot(int fd, const std::string& path);
  static void mark_saved(Slot& s, uint64_t from, uint64_t to);
  void reset();

  std::string table_path_;
  std::string path_;
  std::string folder_;
  bool sync_;
  int timeout_ms_;
  int fd_ = -1;
  dev_t dev_ = 0;  // the journal file fd_ is open on
  ino_t ino_ = 0;
  bool locked_ = false;
  bool created_ = false;
  std::vector<Slot> slots_;
  // What every change needs again, kept with its storage: the slots of the last change
  // (their names and saved lists), protect()'s working lists.
  std::vector<Slot> spare_;
  std::vector<Region> regions_, need_, unknown_;
  std::vector<Known> known_;
  std::vector<size_t> reach_;
  std::vector<std::string> kept_;  // second names made by keep_replaced
  std::string buf_;                // entries not yet in the file
  std::vector<size_t> unsummed_;   // where those of them start that have no crc yet
  uint32_t seed_ = 0;              // the crc of this change's nonce: where each entry's crc starts
  uint64_t end_ = 0;               // bytes in the journal file
  uint64_t pid_ = 0;               // of the process, for the nonces of its changes
};

}  // namespace engine
