#include "server/static_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace server {
namespace {

bool same_ignoring_case(const std::string &a, const char *b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && b[i] == 0;
}

std::optional<std::string> find_entry(const std::string &folder, const std::string &name) {
  std::string exact = folder + "/" + name;
  struct stat st {};
  if (lstat(exact.c_str(), &st) == 0) return exact;
  std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  while (dirent *e = readdir(dir.get()))
    if (same_ignoring_case(name, e->d_name)) return folder + "/" + e->d_name;
  return std::nullopt;
}

std::optional<std::string> real_path(const std::string &p) {
  char *r = realpath(p.c_str(), nullptr);
  if (!r) return std::nullopt;
  std::string s(r);
  free(r);
  return s;
}

}  // namespace

std::optional<std::string> resolve_served_file(const std::string &base,
                                               const std::vector<std::string> &segments) {
  auto real_base = real_path(base);
  if (!real_base || segments.empty()) return std::nullopt;
  std::string at = *real_base;
  for (const auto &seg : segments) {
    auto next = find_entry(at, seg);
    if (!next) return std::nullopt;
    at = *next;
  }
  auto real = real_path(at);
  if (!real || real->compare(0, real_base->size() + 1, *real_base + "/") != 0) return std::nullopt;
  struct stat st {};
  if (stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return real;
}

}  // namespace server
