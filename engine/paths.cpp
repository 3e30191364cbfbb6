#include "engine/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "engine/error.h"

namespace engine {

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// `component` inside `dir`, exact spelling first (unless just looked for in vain), then
// ignoring case.
std::optional<std::string> match_in(const std::string& dir, const std::string& component,
                                    bool exact_missing = false) {
  std::string exact = join_path(dir, component);
  if (!exact_missing && exists(exact)) return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d.get())) {
    if (::strcasecmp(e->d_name, component.c_str()) != 0) continue;
    if (found)
      throw RtError(DRIVER_NAME, EG_OPEN, 1001, "Ambiguous file name (differs only in case)",
                    join_path(dir, component), "OPEN");
    found = join_path(dir, e->d_name);
  }
  return found;
}

// Walks the components of `rel` below `start`, matching each one.
std::optional<std::string> resolve_below(const std::string& start, const std::string& rel) {
  std::string cur = start;
  size_t i = 0;
  while (i <= rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    std::string comp = rel.substr(i, j - i);
    i = j + 1;
    if (comp.empty() || comp == ".") {
      if (j == rel.size()) break;
      continue;
    }
    if (comp == "..") {
      cur = join_path(cur, comp);
      continue;
    }
    auto m = match_in(cur, comp);
    if (!m) return std::nullopt;
    cur = *m;
  }
  return cur;
}

// Whether `path` is spelled as resolve_below() would give it back: no empty, "." or ".."
// component (a leading "/" aside).
bool plain_path(const std::string& path) {
  size_t i = path.size() && path[0] == '/' ? 1 : 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string_view comp(path.data() + i, j - i);
    if (comp.empty() || comp == "." || comp == "..") return false;
    i = j + 1;
  }
  return true;
}

// `rel` below `start`: the exact spelling of the whole path first (one look instead of one per
// component; when it exists, every component matches as spelled), then component by component.
std::optional<std::string> resolve(const std::string& start, const std::string& rel) {
  std::string exact = join_path(start, rel);
  if (!plain_path(exact)) return resolve_below(start, rel);
  if (exists(exact)) return exact;
  // A name alone is looked for in its folder ignoring case, without looking at the exact
  // spelling a second time.
  if (rel.find('/') == std::string::npos) return match_in(start, rel, true);
  return resolve_below(start, rel);
}

}  // namespace

std::optional<std::string> find_existing(const Settings& settings, const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name[0] == '/') return resolve("/", name.substr(1));
  if (auto p = resolve(settings.default_folder, name)) return p;
  for (const auto& dir : settings.search_path)
    if (auto p = resolve(dir, name)) return p;
  return std::nullopt;
}

std::string path_for_new(const Settings& settings, const std::string& name) {
  if (name.empty()) return settings.default_folder;
  std::string dir = dir_name(name), base = base_name(name);
  std::string start = name[0] == '/' ? "/" : settings.default_folder;
  if (name[0] == '/') dir = dir.size() > 1 ? dir.substr(1) : std::string();
  std::string folder = start;
  if (!dir.empty()) {
    auto f = resolve_below(start, dir);
    folder = f ? *f : join_path(start, dir);
  }
  // A file that exists in another case is the one meant: writing a second name
  // beside it would leave two files that differ only in case.
  if (auto existing = match_in(folder, base)) return *existing;
  return join_path(folder, base);
}

std::string with_default_extension(const std::string& name, const char* ext) {
  std::string base = base_name(name);
  if (base.find('.') != std::string::npos) return name;
  return name + ext;
}

std::string base_name(const std::string& path) {
  size_t k = path.rfind('/');
  return k == std::string::npos ? path : path.substr(k + 1);
}

std::string dir_name(const std::string& path) {
  size_t k = path.rfind('/');
  if (k == std::string::npos) return std::string();
  return k == 0 ? std::string("/") : path.substr(0, k);
}

}  // namespace engine
