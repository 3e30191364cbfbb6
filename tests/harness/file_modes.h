// The modes of the files a run leaves behind: the portal's files hold pay and
// social-security numbers, so what it creates is its owner's and its group's to read
// (files 0640, folders 0750) and nobody else's.
//
//   harness::FileSet before = harness::files_under(root);
//   ... requests ...
//   for (const auto& [path, mode] : harness::made_since(before, root)) EXPECT_TRUE(...);
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace harness {

// Every file and folder under a folder by path and inode (a file replaced by a rename is
// another file); symbolic links (installed programs) are left out.
using FileSet = std::set<std::pair<std::string, ino_t>>;

inline FileSet files_under(const std::string& root) {
  FileSet out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    out.emplace(it->path().string(), st.st_ino);
  }
  return out;
}

// What is under `root` now and was not in `before`, with its permission bits.
inline std::map<std::string, mode_t> made_since(const FileSet& before, const std::string& root) {
  std::map<std::string, mode_t> out;
  for (const auto& f : files_under(root)) {
    if (before.count(f)) continue;
    struct stat st {};
    if (::lstat(f.first.c_str(), &st) == 0) out[f.first] = st.st_mode & 07777;
  }
  return out;
}

// True when nobody but the owner and the group may read it and the group may not write:
// no bit of 0027 (the set-group-ID bit of a folder that passes its group on is allowed).
inline bool owner_and_group_only(mode_t mode) { return (mode & 0027) == 0; }

}  // namespace harness
