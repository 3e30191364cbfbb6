/*
 * Locates the installation on disk and the year folders in it. The base comes from the settings
 * path if one is given, else from the current folder. Below that base, each candidate year is
 * turned into two digits and probed as a folder, and the resulting newest-first list is what the
 * preselection relies on. Nothing is cached, so each call looks at the disk again.
 */
#include "portal/installation.h"

#include <sys/stat.h>

#include <ctime>

#include "framework/files.h"
#include "framework/text.h"

namespace portal {

namespace {

bool is_folder(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder; a path that can't be
  // examined counts as none.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string without_trailing_slash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::optional<std::string> base_before_www(std::string_view folder) {
  size_t start = 0;
  // With a trailing slash, start reaches folder.size(); substr still accepts that position and
  // yields an empty last component.
  while (start <= folder.size()) {
    size_t slash = folder.find('/', start);
    size_t end = slash == std::string_view::npos ? folder.size() : slash;
    if (framework::icontains(folder.substr(start, end - start), "WWW")) {
      std::string base(folder.substr(0, start));
      base = without_trailing_slash(base);
      // "/srv/app/www/cgi" gives "/srv/app"; "/www" gives "/", as does a relative "www", whose
      // prefix is empty.
      return base.empty() ? std::string("/") : base;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::nullopt;
}

std::string installation_base(const std::string& cwd, const char* settings_path) {
  if (settings_path && *settings_path) return framework::folder_of(settings_path);
  if (std::optional<std::string> base = base_before_www(cwd)) return *base;
  return framework::folder_of(without_trailing_slash(cwd));
}

std::string two_digits(int year) {
  // The second modulo keeps negative input in 0 to 99: -1 becomes 99.
  year = ((year % 100) + 100) % 100;
  return std::string{static_cast<char>('0' + year / 10), static_cast<char>('0' + year % 10)};
}

int this_two_digit_year() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return (tm.tm_year + 1900) % 100;
}

std::optional<std::string> year_folder(const std::string& base, std::string_view year) {
  std::optional<std::string> exes = framework::find_file_nocase(base, "exes");
  if (!exes || !is_folder(*exes)) return std::nullopt;
  std::optional<std::string> folder = framework::find_file_nocase(*exes, "dlls" + std::string(year));
  if (!folder || !is_folder(*folder)) return std::nullopt;
  return folder;
}

std::vector<YearFolder> installed_years(const std::string& base, int this_year) {
  std::vector<YearFolder> years;
  // With this_year 26 the probes run from 27 down to 5; missing years are skipped.
  for (int y = this_year + 1; y >= 5; --y) {
    std::string yy = two_digits(y);
    if (std::optional<std::string> folder = year_folder(base, yy)) years.push_back({yy, *folder});
  }
  return years;
}

std::string preselected_year(const std::vector<YearFolder>& years, int this_year) {
  std::string chosen;
  // Newest first: the last one that is not earlier than this year is the earliest such.
  for (const YearFolder& y : years)
    if (std::stoi(y.year) >= this_year) chosen = y.year;
  // For 27, 26, 25 and this_year 26, chosen becomes "27", then "26", and 25 leaves it alone.
  return chosen;
}

}  // namespace portal
