#include "engine/locks.h"

#include <fcntl.h>
#include <cerrno>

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

LockRange record_lock(const LockScheme& s, uint32_t recno) {
  uint64_t step = uint64_t(recno) * s.record_len;
  return {s.descending ? s.base - step : s.base + step, s.record_len};
}

LockRange append_lock(const LockScheme& s) { return {s.base, s.record_len}; }

LockRange file_lock(const LockScheme& s, uint32_t header_len, uint32_t record_len) {
  if (!s.descending) return {s.base, s.file_len ? s.file_len : s.record_len};
  // Every record number a table of this shape can reach below `limit`, and the
  // header byte at `base`.
  uint64_t maxrec = s.limit > header_len && record_len ? (s.limit - header_len) / record_len : 0;
  uint64_t span = maxrec * s.record_len;
  if (span > s.base) span = s.base;
  return {s.base - span, span + s.record_len};
}

LockRange share_lock(const LockScheme& s) { return {s.share_offset, 1}; }

}  // namespace engine
