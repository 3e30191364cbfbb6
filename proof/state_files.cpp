/*
 * Keeps small texts on disk, one file per key, for processes that share a folder. An update locks
 * the key, passes the old text to the caller's function and renames a finished temporary file over
 * the value. Readers take no lock, because the rename shows them either the old file or the new
 * one, whole.
 */
#include "proof/state_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "proof/proof.h"

namespace proof {

namespace {

std::string parent_folder(std::string_view file) {
  size_t slash = file.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(file.substr(0, slash));
}

// The folder and its parents, as far as they are missing.
bool make_folders(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = parent_folder(folder);
  // "/" and "." are their own parents, which ends the recursion.
  if (parent != folder && !make_folders(parent)) return false;
  // Another process may create the folder after the stat above, so EEXIST counts as success.
  return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

bool read_all(int fd, std::string& out) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part of the text; the loop goes on with the rest.
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::optional<std::string> read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  bool ok = read_all(fd, text);
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace

// With settings in "/etc/app/main.ini", a blank setting gives "/etc/app/state", " data " gives
// "/etc/app/data", and an absolute path stands as given.
std::string state_folder(std::string_view settings_file, std::string_view state_dir_setting) {
  std::string base = parent_folder(settings_file);
  size_t b = state_dir_setting.find_first_not_of(" \t");
  size_t e = state_dir_setting.find_last_not_of(" \t");
  std::string_view dir =
      b == std::string_view::npos ? std::string_view() : state_dir_setting.substr(b, e - b + 1);
  if (dir.empty()) return base + "/state";
  if (dir.front() == '/') return std::string(dir);
  return base + "/" + std::string(dir);
}

std::string StateFiles::path_of(std::string_view key) const {
  std::string digest = sha256(key);
  static const char hex[] = "0123456789abcdef";
  std::string name;
  // Sixteen digest bytes make 32 hex digits, so a key of any length or with slashes still gives a
  // valid file name.
  for (size_t i = 0; i < 16 && i < digest.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(digest[i]);
    name += hex[b >> 4];
    name += hex[b & 15];
  }
  return folder_ + "/" + name;
}

std::optional<std::string> StateFiles::read(std::string_view key) const { return read_file(path_of(key)); }

bool StateFiles::update(std::string_view key,
                        const std::function<std::string(const std::optional<std::string>&)>& change) const {
  if (!make_folders(folder_)) return false;
  std::string path = path_of(key);
  // The lock lives in a file of its own: the value's file is replaced by a rename, and
  // a lock on it would stay with the old one.
  int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) return false;
  int r;
  do r = flock(lock, LOCK_EX);
  while (r < 0 && errno == EINTR);
  bool ok = r == 0;
  if (ok) {
    std::string text = change(read_file(path));
    // The temporary file lies beside the value, since a rename cannot cross file systems.
    std::string temp = path + ".new" + std::to_string(getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ok = fd >= 0;
    if (ok) {
      ok = write_all(fd, text);
      // The close comes first in the condition so that it runs even after a failed write; its own
      // failure also stops the rename, and the old value stays.
      ok = ::close(fd) == 0 && ok;
      ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
      if (!ok) ::unlink(temp.c_str());
    }
  }
  ::close(lock);  // also ends the lock
  return ok;
}

void StateFiles::remove(std::string_view key) const { ::unlink(path_of(key).c_str()); }

}  // namespace proof
