/*
 * Turns one request's sort buttons and the stored ini text into the order the grid uses.
 * sort_preference finds the file, read_howt pulls the stored order out of its text, and a single
 * pressed button overrides it. paysort_text then builds the full text and write_whole puts it in
 * place, but only when a button decided or no file was found. The result keeps both orders, so a
 * caller can tell whether this request changed the order.
 */
#include "payroll/grid_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "framework/files.h"
#include "framework/text.h"

namespace payroll {
namespace {

constexpr const char* kFileName = "paysort.ini";

// The howt value of section SORTT; nothing when the file or the entry is missing.
std::optional<std::string> read_howt(const std::string& text) {
  bool inSort = false;
  size_t pos = 0;
  // The loop ends past size, not at it, so a last line without a newline is still read: for "a\nb"
  // pos goes 0, 2, 4.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = framework::trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      inSort = framework::iequals(line, "[SORTT]");
      continue;
    }
    size_t eq = line.find('=');
    if (!inSort || eq == std::string_view::npos) continue;
    if (framework::iequals(framework::trim(line.substr(0, eq)), "howt"))
      return framework::ascii_upper(framework::trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

bool write_whole(const std::string& path, const std::string& text) {
  std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
  // O_EXCL makes the open fail when the temporary name already exists, so a leftover file is not
  // overwritten.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write counts as a failure: the temporary file is removed and the old file stays as it
  // was.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

std::string paysort_text(const std::string& howsort) {
  return "; Start comment\r\n[MAIN]\r\nDesc=Application program\r\nVer=Version 2.2\r\n[SORTT]\r\nhowt=" +
         howsort + "\r\n; End comment\r\n";
}

SortPreference sort_preference(const std::string& folder, bool sortname, bool sortdept) {
  std::optional<std::string> existing = framework::find_file_nocase(folder, kFileName);
  std::string path =
      existing ? *existing : (folder.empty() ? std::string(kFileName) : folder + "/" + kFileName);
  std::optional<std::string> stored;
  if (existing)
    if (std::optional<std::string> text = framework::read_whole_file(*existing, 64 * 1024))
      stored = read_howt(*text);

  SortPreference p;
  // A missing entry, or a text other than WNAME, counts as WDEPT.
  p.previous = stored && *stored == kSortByName ? kSortByName : kSortByDept;
  p.howsort = p.previous;
  // Both buttons or neither leave the stored order in force.
  if (sortname != sortdept) p.howsort = sortname ? kSortByName : kSortByDept;
  if (!existing || sortname != sortdept) write_whole(path, paysort_text(p.howsort));
  return p;
}

}  // namespace payroll
