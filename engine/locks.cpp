#include "engine/locks.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdint>

#include "engine/error.h"

namespace engine {

namespace {

bool set_lock(int fd, LockRange r, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(r.offset);
  fl.l_len = static_cast<off_t>(r.len);
  fl.l_pid = 0;  // required for OFD locks
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}

}  // namespace

bool try_lock(int fd, LockRange r, bool exclusive, const char* filename) {
  if (set_lock(fd, r, exclusive ? F_WRLCK : F_RDLCK)) return true;
  int err = errno;
  if (err == EAGAIN || err == EACCES) return false;
  // A descriptor opened read-only cannot take a write lock: that is a refusal too.
  if (err == EBADF && exclusive) return false;
  throw RtError(DRIVER_NAME, EG_LOCK, SUB_OPEN, "Lock error", filename ? filename : "", "LOCK", err);
}

void unlock(int fd, LockRange r) { set_lock(fd, r, F_UNLCK); }

std::optional<LockRange> conflicting_lock(int fd, LockRange r, bool exclusive) {
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(r.offset);
  fl.l_len = static_cast<off_t>(r.len);
  fl.l_pid = 0;
  while (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
    if (errno != EINTR) return std::nullopt;
  if (fl.l_type == F_UNLCK) return std::nullopt;
  // A length of 0 is a lock to the end of every possible file.
  uint64_t len =
      fl.l_len > 0 ? static_cast<uint64_t>(fl.l_len) : UINT64_MAX - static_cast<uint64_t>(fl.l_start);
  return LockRange{static_cast<uint64_t>(fl.l_start), len};
}

namespace {

bool by_offset(const LockScheme& s, const LockShape& t) { return !t.indexed && s.unindexed_base != 0; }

// The highest record number a table of this shape can reach within the scheme's limit.
uint64_t max_records(const LockScheme& s, const LockShape& t) {
  return s.limit > t.header_len && t.record_len ? (s.limit - t.header_len) / t.record_len : 0;
}

}  // namespace

LockRange record_lock(const LockScheme& s, const LockShape& t, uint32_t recno) {
  if (by_offset(s, t))
    return {s.unindexed_base + t.header_len + uint64_t(recno - 1) * t.record_len, s.record_len};
  uint64_t step = uint64_t(recno) * s.record_len;
  return {s.descending ? s.base - step : s.base + step, s.record_len};
}

LockRange append_lock(const LockScheme& s) { return {s.base, s.record_len}; }

LockRange file_lock(const LockScheme& s, const LockShape& t) {
  if (by_offset(s, t)) {
    // From the first record's lock past the last possible one's, the append lock within.
    uint64_t n = max_records(s, t);
    LockRange first = record_lock(s, t, 1);
    uint64_t end = n ? record_lock(s, t, static_cast<uint32_t>(n)).end() : first.end();
    LockRange append = append_lock(s);
    uint64_t from = first.offset < append.offset ? first.offset : append.offset;
    if (append.end() > end) end = append.end();
    return {from, end - from};
  }
  if (!s.descending) return {s.base, s.file_len ? s.file_len : s.record_len};
  // Every record number a table of this shape can reach below `limit`, and the
  // header byte at `base`.
  uint64_t span = max_records(s, t) * s.record_len;
  if (span > s.base) span = s.base;
  return {s.base - span, span + s.record_len};
}

LockRange share_lock(const LockScheme& s) { return {s.share_offset, 1}; }

}  // namespace engine
