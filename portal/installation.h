// Where the sign-in programs find the installation.
//
// The three sign-in programs run at the web server's root, outside every year's
// installation: in <root>/www. They find the installation base (<root>), the year folders
// <root>/exes/dlls<yy> that exist, and from the newest of them the data folder.
//
//   std::string base = portal::installation_base(cwd, getenv("PORTAL_SETTINGS"));
//   std::vector<portal::YearFolder> years = portal::installed_years(base, this_year);
//
// The base is the folder of the installation's settings file when the web server names it
// (it always does); otherwise the current folder up to, and not including, the first path
// component whose upper-cased name contains "WWW"; otherwise the current folder's parent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace portal {

// The current folder up to the component holding "WWW" (upper-cased); nothing when no
// component does.
std::optional<std::string> base_before_www(std::string_view folder);

// The installation base (see above). `settings_path` is PORTAL_SETTINGS, null or "" when
// unset.
std::string installation_base(const std::string& cwd, const char* settings_path);

// Two digits: 26 gives "26", 5 gives "05".
std::string two_digits(int year);
// This year's last two digits.
int this_two_digit_year();

struct YearFolder {
  std::string year;  // two digits
  std::string path;  // <base>/exes/dlls<yy>, as the folder is spelled on disk
};

// The year folder of `year` below `base`, names matched ignoring case; nothing when it is
// not a folder.
std::optional<std::string> year_folder(const std::string& base, std::string_view year);

// The installed years from next year down to 05, newest first.
std::vector<YearFolder> installed_years(const std::string& base, int this_year);

// The year the year choices preselect: the earliest installed year that is not earlier
// than this year; "" when every installed year is earlier (the newest then shows first).
std::string preselected_year(const std::vector<YearFolder>& years, int this_year);

}  // namespace portal
