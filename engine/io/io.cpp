/*
 * Wraps the system's file calls so that interrupted calls are retried and most failures leave as
 * one kind of RtError carrying the path, the operation and errno. Writes, truncations, renames and
 * links first pass through fault_check, which counts them and may return an errno in place of the
 * real call. Opens, lookups and syncs are not counted. The fault state is one static object per
 * process, with no locking of its own.
 */
#include "engine/io/io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/error.h"

namespace engine::io {

namespace {

#ifdef ENGINE_FAULT_POINTS
struct Faults {
  FaultPlan plan;
  long count = 0;
  bool disk_full = false;
  bool loaded = false;
};

Faults& faults() {
  static Faults f;
  if (!f.loaded) {
    f.loaded = true;
    const char* what = std::getenv("PORTAL_FAULT");
    const char* after = std::getenv("PORTAL_FAULT_AFTER");
    if (what && after) {
      if (std::strcmp(what, "kill") == 0) f.plan.action = Fault::Kill;
      if (std::strcmp(what, "nospace") == 0) f.plan.action = Fault::NoSpace;
      if (std::strcmp(what, "eio") == 0) f.plan.action = Fault::IoError;
      f.plan.after = std::strtol(after, nullptr, 10);
    }
  }
  return f;
}

// Called before each counted write; the errno it is to fail with, or 0 to go ahead.
// `grows`: the write makes its file longer (only asked for once the disk is full).
template <class Grows>
int fault_check(Grows grows) {
  // The count goes up before the test: with `after` = 2, writes 1 and 2 pass (2 <= 2) and write 3
  // meets the fault.
  Faults& f = faults();
  ++f.count;
  // Tested ahead of the plan, so a full disk lasts; `grows` is called only here because it may
  // cost a system call.
  if (f.disk_full) return grows() ? ENOSPC : 0;
  if (f.plan.action == Fault::None || f.count <= f.plan.after) return 0;
  switch (f.plan.action) {
    case Fault::Kill:
      ::kill(::getpid(), SIGKILL);
      ::pause();
      return EIO;
    case Fault::NoSpace:
      f.disk_full = true;
      return ENOSPC;
    case Fault::IoError:
      // Cleared so that later writes pass; they are still counted.
      f.plan.action = Fault::None;
      return EIO;
    default:
      return 0;
  }
}
#else
template <class Grows>
int fault_check(Grows) {
  return 0;
}
#endif

bool grows_file(int fd, uint64_t end) {
  FileId id;
  // Ending exactly at the old size is not growth: 20 bytes at 80 in a 100-byte file stay in place.
  // A failed lookup counts as growth.
  return !identify(fd, id) || end > id.size;
}

bool fill(const struct statx& sx, FileId& id) {
  id.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  id.ino = static_cast<ino_t>(sx.stx_ino);
  id.size = static_cast<uint64_t>(sx.stx_size);
  return true;
}

[[noreturn]] void write_failed(const std::string& path, const char* op, int err) {
  throw RtError(DRIVER_NAME, EG_WRITE, SUB_WRITE, "Write error", path, op ? op : "WRITE", err);
}

}  // namespace

int open_file(const std::string& path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOATIME, mode);
  while (fd < 0 && errno == EINTR);
  // O_NOATIME is refused with EPERM to a non-owner, so the open is tried again without it.
  if (fd < 0 && errno == EPERM) {  // not the file's owner
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
  }
  return fd;
}

bool identify(int fd, FileId& id) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_SIZE, &sx) != 0) return false;
  return fill(sx, id);
}

bool identify(const std::string& path, FileId& id) {
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_SIZE, &sx) != 0) return false;
  return fill(sx, id);
}

void write_at(int fd, const void* buf, size_t len, uint64_t off, const std::string& path, const char* op) {
  // Asked once per call, however many pwrite calls the loop below needs.
  if (int e = fault_check([&] { return grows_file(fd, off + len); })) write_failed(path, op, e);
  const char* p = static_cast<const char*>(buf);
  while (len > 0) {
    ssize_t n = ::pwrite(fd, p, len, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno and would loop forever, so it is reported as a full disk.
    if (n <= 0) write_failed(path, op, n < 0 ? errno : ENOSPC);
    p += n;
    len -= static_cast<size_t>(n);
    off += static_cast<uint64_t>(n);
  }
}

void truncate(int fd, uint64_t size, const std::string& path, const char* op) {
  if (int e = fault_check([&] { return grows_file(fd, size); })) write_failed(path, op, e);
  while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) write_failed(path, op, errno);
  }
}

void sync(int fd, const std::string& path, const char* op) {
  // EINVAL means the descriptor's file does not support syncing, which is accepted as success.
  if (::fdatasync(fd) != 0 && errno != EINVAL) write_failed(path, op, errno);
}

void sync_folder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: neither a failed open nor a failed fsync reaches the caller.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void rename(const std::string& from, const std::string& to, const char* op) {
  if (int e = fault_check([] { return false; })) write_failed(to, op, e);
  if (::rename(from.c_str(), to.c_str()) != 0) write_failed(to, op, errno);
}

bool link(const std::string& from, const std::string& to) {
  if (int e = fault_check([] { return true; })) {
    // Callers read errno after false, so an injected fault must set it too.
    errno = e;
    return false;
  }
  return ::link(from.c_str(), to.c_str()) == 0;
}

void set_fault_plan(FaultPlan plan) {
#ifdef ENGINE_FAULT_POINTS
  // faults() reads the environment on its first call, so the plan set here replaces that one and
  // is not overwritten later.
  Faults& f = faults();
  f.plan = plan;
  f.count = 0;
  f.disk_full = false;
#else
  (void)plan;
#endif
}

long writes_counted() {
#ifdef ENGINE_FAULT_POINTS
  return faults().count;
#else
  return 0;
#endif
}

bool fault_points_built() {
#ifdef ENGINE_FAULT_POINTS
  return true;
#else
  return false;
#endif
}

}  // namespace engine::io
