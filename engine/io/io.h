// The engine's file layer: every write, truncation, sync and rename that the table engine
// makes to a table, an index or a journal goes through here, so that there is one place
// that reports failures the same way and one place where tests can make them happen.
//
// Fault point (test builds only, configured with PORTAL_FAULT_POINTS). A plan counts the
// writes of this process (writes and truncations; renames and links count as writes too)
// and acts when write number `after` + 1 comes:
//   Kill     the process dies at once (SIGKILL), before that write is made;
//   NoSpace  that write fails with ENOSPC, and from then on every write that would make a
//            file longer fails the same way (the disk stays full; writes in place, and
//            truncations, still work, as they do on a full disk);
//   IoError  that one write fails with EIO.
// A program picks the plan up from its environment at its first write:
//   PORTAL_FAULT=kill|nospace|eio  PORTAL_FAULT_AFTER=N
// In other builds set_fault_plan() is a no-op and the environment is never read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::io {

// Opens a table, index or journal file (O_CLOEXEC) without access-time updates where the
// system allows that (the file's owner): on a file that is written, every read after a
// write would otherwise put the inode in the file system's journal again. Retries EINTR.
int open_file(const std::string& path, int flags, mode_t mode = 0666);

// Which file a descriptor or a path is, and its size, looked up without asking for its
// times: a lookup that asks for them makes the file's next write stamp fine-grained times,
// which puts the inode in the file system's journal on every write of a change.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  uint64_t size = 0;
  bool same_file(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};
bool identify(int fd, FileId& id);
bool identify(const std::string& path, FileId& id);

// Writes all `len` bytes at `off`; an RtError (write error, with errno) when the system
// refuses.
void write_at(int fd, const void* buf, size_t len, uint64_t off, const std::string& path, const char* op);
// Cuts or extends the file to `size` bytes.
void truncate(int fd, uint64_t size, const std::string& path, const char* op);
// Puts the file's data on disk (fdatasync).
void sync(int fd, const std::string& path, const char* op);
// Puts the folder's entries on disk (after a file was created, renamed or removed there).
void sync_folder(const std::string& folder);
void rename(const std::string& from, const std::string& to, const char* op);
// A second name for a file; false (errno set) when it cannot be made.
bool link(const std::string& from, const std::string& to);

enum class Fault { None, Kill, NoSpace, IoError };
struct FaultPlan {
  Fault action = Fault::None;
  long after = 0;  // writes that go through before the fault
};
// Sets the plan and starts counting again (test builds; otherwise nothing happens).
void set_fault_plan(FaultPlan plan);
// Writes counted since the plan was set (or the process started); 0 in other builds.
long writes_counted();
bool fault_points_built();

}  // namespace engine::io
