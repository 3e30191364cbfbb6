// The CDX file as pages on a descriptor: reads and writes of whole pages, the index lock, and
// cheap looks at the header fields (root, free list, version counter) that tell whether what
// this process has cached is still what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::cdx {

// The index lock: a byte-range lock on the CDX file itself, taken with Linux
// open-file-description locks (F_OFD_SETLK), so that closing another descriptor of the same
// file never drops it.  Writers hold it exclusively for a whole change (all node splits and
// merges of all tags of one record write); readers hold it shared only while they fetch pages
// that are not cached.  The default byte, 0x7FFFFFFE, lies past the end of any CDX file (the
// format's offsets are 32-bit) and apart from the record and file lock ranges, which live in
// the table file, not here.
struct LockConfig {
  uint64_t offset = 0x7FFFFFFEu;
  uint64_t length = 1;
  int timeout_ms = 10000;  // how long a writer or reader waits for the other side
};

struct IoStats {
  uint64_t pages_read = 0;
  uint64_t bytes_read = 0;
  uint64_t pages_written = 0;
  uint64_t lock_waits = 0;  // lock attempts refused before one succeeded
};

class PageFile {
 public:
  // Takes ownership of fd.  map: read pages and header fields, and (when writable) store
  // changed pages, through one shared mapping of the file instead of a system call each.
  // Refused for network file systems, where mappings are not kept coherent with other
  // clients.  On a local file system every process sees the same page cache, so a page stored
  // through the mapping is what the next read anywhere returns.  Only bytes below the file's
  // size are touched; the file must not be cut shorter while it is open (rebuilds rename a
  // new file over it instead).
  PageFile(int fd, std::string path, bool writable, bool map, LockConfig lock);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }
  int fd() const { return fd_; }

  // Reads exactly len bytes at off; a short read is corruption (a page past the end).
  void read(uint32_t off, void* buf, size_t len, const char* op);
  // Up to len bytes at off in one read, fewer where the file ends (or just need when the
  // file is mapped), but at least need (less is corruption). Returns how many.
  size_t read_some(uint32_t off, void* buf, size_t len, size_t need, const char* op);
  void write(uint32_t off, const void* buf, size_t len);
  uint64_t size();
  void sync();

  // Root, free-list head and version counter of the header at off.
  struct Probe {
    uint32_t root = 0, free_list = 0, version = 0;
    bool operator==(const Probe&) const = default;
  };
  Probe probe(uint32_t header_off);
  // The file header's fields and those of the header at off, read together: one read when
  // off lies near the start of the file (a read of a few pages costs less than a second
  // system call), two otherwise.
  void probe_pair(uint32_t header_off, Probe& file, Probe& tag);
  // Up to len bytes from the start of the file, for looking at several headers with one read
  // (not counted as page visits); fewer at the end of the file. Returns how many.
  size_t read_prefix(uint8_t* buf, size_t len);
  // While set, every read and header look that lies inside [0, len) takes these bytes (the
  // start of the file, read once under the index lock) instead of reading the file again.
  void use_prefix(const uint8_t* bytes, size_t len) {
    prefix_ = bytes;
    prefix_len_ = bytes ? len : 0;
  }
  static Probe probe_of(const uint8_t* header);
  static void store_probe(uint8_t* header, const Probe& p);
  bool mapped_file() const { return data_ != nullptr; }
  void poke(uint32_t header_off, const Probe& p);

  enum class Lock { None, Shared, Exclusive };
  void lock(Lock kind, const char* op);
  void unlock();
  Lock lock_held() const { return lock_; }

  [[noreturn]] void corrupt(const std::string& op, const char* detail) const;

  IoStats stats;

 private:
  bool mapped(uint64_t end);

  int fd_;
  std::string path_;
  bool writable_;
  bool map_;
  LockConfig lock_cfg_;
  Lock lock_ = Lock::None;
  uint8_t* data_ = nullptr;       // the whole file
  uint64_t data_size_ = 0;        // file size as last known: the mapping is used only below it
  std::vector<uint8_t> scratch_;  // probe_pair's read
  const uint8_t* prefix_ = nullptr;
  size_t prefix_len_ = 0;
};

}  // namespace engine::cdx
