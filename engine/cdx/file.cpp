#include "engine/cdx/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/cdx/format.h"
#include "engine/error.h"
#include "engine/io/io.h"

namespace engine::cdx {

namespace {

// Sub-codes of the table driver for failed reads, writes and locks of an index file.
constexpr int SUB_READ_FAILED = 1010;
constexpr int SUB_WRITE_FAILED = 1011;
constexpr int SUB_LOCK_FAILED = 1038;

bool network_fs(int fd) {
  struct statfs st;
  if (fstatfs(fd, &st) != 0) return true;
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0xFF534D42ul:  // CIFS
    case 0xFE534D42ul:  // SMB2
    case 0x517Bul:      // SMB
    case 0x6969ul:      // NFS
    case 0x65735546ul:  // FUSE
      return true;
    default:
      return false;
  }
}

uint32_t load32(const uint8_t* p) {
  // Another process may store these bytes at any moment; read them once, as a word.
  return __atomic_load_n(reinterpret_cast<const uint32_t*>(p), __ATOMIC_ACQUIRE);
}

void store32(uint8_t* p, uint32_t v) {
  __atomic_store_n(reinterpret_cast<uint32_t*>(p), v, __ATOMIC_RELEASE);
}

}  // namespace

// The file is mapped once with room for the largest index the format allows (offsets are
// 32-bit), so that growth never needs a new mapping.
constexpr size_t DATA_SPAN = size_t(1) << 32;

PageFile::PageFile(int fd, std::string path, bool writable, bool map, LockConfig lock)
    : fd_(fd), path_(std::move(path)), writable_(writable), map_(map), lock_cfg_(lock) {
  if (map_ && network_fs(fd_)) map_ = false;
  if (map_) {
    void* p = mmap(nullptr, DATA_SPAN, PROT_READ | (writable_ ? PROT_WRITE : 0), MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED)
      map_ = false;
    else
      data_ = static_cast<uint8_t*>(p);
  }
}

PageFile::~PageFile() {
  if (data_) munmap(data_, DATA_SPAN);
  if (lock_ != Lock::None) unlock();
  close(fd_);
}

// True when [.., end) lies inside the file and can be reached through the mapping.
bool PageFile::mapped(uint64_t end) {
  if (!data_) return false;
  if (end <= data_size_) return true;
  data_size_ = size();  // another process may have made it longer
  return end <= data_size_;
}

void PageFile::read(uint32_t off, void* buf, size_t len, const char* op) {
  if (uint64_t(off) + len <= prefix_len_) {
    stats.pages_read += (len + PAGE_SIZE - 1) / PAGE_SIZE;
    stats.bytes_read += len;
    std::memcpy(buf, prefix_ + off, len);
    return;
  }
  if (!data_) {
    read_some(off, buf, len, len, op);
    return;
  }
  stats.pages_read += (len + PAGE_SIZE - 1) / PAGE_SIZE;
  stats.bytes_read += len;
  if (!mapped(uint64_t(off) + len)) corrupt(op, "page past the end of the file");
  std::memcpy(buf, data_ + off, len);
}

size_t PageFile::read_some(uint32_t off, void* buf, size_t len, size_t need, const char* op) {
  if (data_) {  // no system call to save: just what is needed
    read(off, buf, need, op);
    return need;
  }
  size_t done = 0;
  while (done < len) {
    ssize_t r = pread(fd_, static_cast<char*>(buf) + done, len - done, off_t(off) + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw RtError(DRIVER_NAME, EG_READ, SUB_READ_FAILED, "Read error", path_, op, errno);
    }
    if (r == 0) break;
    done += size_t(r);
  }
  if (done < need) corrupt(op, "page past the end of the file");
  stats.pages_read += (done + PAGE_SIZE - 1) / PAGE_SIZE;
  stats.bytes_read += done;
  return done;
}

void PageFile::write(uint32_t off, const void* buf, size_t len) {
  stats.pages_written += (len + PAGE_SIZE - 1) / PAGE_SIZE;
  if (writable_ && mapped(uint64_t(off) + len)) {
    std::memcpy(data_ + off, buf, len);
    return;
  }
  // Past the end: a write call makes the file longer.
  io::write_at(fd_, buf, len, off, path_, "write");
  if (data_) data_size_ = std::max<uint64_t>(data_size_, uint64_t(off) + len);
}

uint64_t PageFile::size() {
  io::FileId id;
  if (!io::identify(fd_, id))
    throw RtError(DRIVER_NAME, EG_READ, SUB_READ_FAILED, "Read error", path_, "stat", errno);
  return id.size;
}

void PageFile::sync() {
  if (data_ && data_size_ && msync(data_, data_size_, MS_SYNC) != 0)
    throw RtError(DRIVER_NAME, EG_WRITE, SUB_WRITE_FAILED, "Write error", path_, "sync", errno);
  io::sync(fd_, path_, "sync");
}

PageFile::Probe PageFile::probe(uint32_t header_off) {
  Probe p;
  if (mapped(uint64_t(header_off) + 12)) {
    const uint8_t* w = data_ + header_off;
    p.root = load32(w);
    p.free_list = load32(w + 4);
    p.version = load32(w + 8);
    return p;
  }
  uint8_t b[12];
  read(header_off, b, sizeof b, "read header");
  stats.pages_read--;  // a look at a header, not a page visit
  stats.bytes_read -= sizeof b;
  p.root = get32(b);
  p.free_list = get32(b + 4);
  p.version = get32(b + 8);
  return p;
}

// Below this the file header and another header are read with one system call.
constexpr uint32_t PAIR_SPAN = 16384;

void PageFile::probe_pair(uint32_t header_off, Probe& file, Probe& tag) {
  if (header_off == 0) {  // the directory's header is the file header
    file = tag = probe(0);
    return;
  }
  if (data_ || uint64_t(header_off) + 12 > PAIR_SPAN) {
    file = probe(0);
    tag = probe(header_off);
    return;
  }
  size_t len = size_t(header_off) + 12;
  if (scratch_.size() < len) scratch_.resize(len);  // what is read: no 16 KB cleared per index
  uint8_t* b = scratch_.data();
  read(0, b, len, "read header");
  stats.pages_read -= (len + PAGE_SIZE - 1) / PAGE_SIZE;  // looks at headers, not page visits
  stats.bytes_read -= len;
  file = probe_of(b);
  tag = probe_of(b + header_off);
}

PageFile::Probe PageFile::probe_of(const uint8_t* w) {
  Probe p;
  p.root = get32(w);
  p.free_list = get32(w + 4);
  p.version = get32(w + 8);
  return p;
}

void PageFile::store_probe(uint8_t* w, const Probe& p) {
  put32(w, p.root);
  put32(w + 4, p.free_list);
  put32(w + 8, p.version);
}

size_t PageFile::read_prefix(uint8_t* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t r = pread(fd_, buf + done, len - done, off_t(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw RtError(DRIVER_NAME, EG_READ, SUB_READ_FAILED, "Read error", path_, "read header", errno);
    }
    done += size_t(r);
    // A regular file reads short only at its end: no second call to be told so.
    if (r == 0 || done < len) break;
  }
  return done;
}

void PageFile::poke(uint32_t header_off, const Probe& p) {
  if (writable_ && mapped(uint64_t(header_off) + 12)) {
    uint8_t* w = data_ + header_off;
    store32(w, p.root);
    store32(w + 4, p.free_list);
    store32(w + 8, p.version);
    return;
  }
  uint8_t b[12];
  put32(b, p.root);
  put32(b + 4, p.free_list);
  put32(b + 8, p.version);
  write(header_off, b, sizeof b);
  stats.pages_written--;
}

void PageFile::lock(Lock kind, const char* op) {
  if (kind == Lock::None || lock_ == kind) return;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = kind == Lock::Exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(lock_cfg_.offset);
  fl.l_len = off_t(lock_cfg_.length);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_cfg_.timeout_ms);
  auto pause = std::chrono::microseconds(20);
  for (;;) {
    if (fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      lock_ = kind;
      return;
    }
    if (errno != EAGAIN && errno != EACCES && errno != EINTR)
      throw RtError(DRIVER_NAME, EG_LOCK, SUB_LOCK_FAILED, "Lock error", path_, op, errno);
    stats.lock_waits++;
    if (std::chrono::steady_clock::now() >= deadline)
      throw RtError(DRIVER_NAME, EG_LOCK, SUB_LOCK_FAILED, "Index lock not granted", path_, op, errno);
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(2)) pause *= 2;
  }
}

void PageFile::unlock() {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(lock_cfg_.offset);
  fl.l_len = off_t(lock_cfg_.length);
  fcntl(fd_, F_OFD_SETLK, &fl);
  lock_ = Lock::None;
}

void PageFile::corrupt(const std::string& op, const char* detail) const {
  throw corruption_error(path_, op + ": " + detail);
}

}  // namespace engine::cdx
