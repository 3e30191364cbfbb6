// Settings of the installation: a small "key = value" text file.
//
//   # the maker's banner at the top of every page (six lines, 62 characters each)
//   banner1 = ...
//   support_name = Payroll Support Team
//   support_address = support@example.com
//   debug = off
//
// Blank lines and lines whose first non-blank character is "#" are ignored; a line
// without "=" is ignored; keys ignore case; the last line of a key wins; values are
// trimmed of blanks and tabs. Anything not in the file reads as the caller's default,
// so a missing file gives all defaults.
//
// Where the file is: the environment variable PORTAL_SETTINGS (set by the web server),
// else "portal.conf" in the working folder or one of its two parents (programs run in
// <install>/exes/dlls<yy>/, the file sits at <install>/portal.conf, outside every
// served folder).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

class Settings {
 public:
  Settings() = default;

  static Settings parse(std::string_view text);
  // A file that cannot be read gives empty settings (all defaults).
  static Settings load(const std::string& path);
  // The installation's file as found by locate(); empty settings when there is none.
  static Settings load_installed();
  // The path load_installed() reads, or nothing.
  static std::optional<std::string> locate();

  std::string get(std::string_view key, std::string_view fallback = {}) const;
  // on/off, yes/no, true/false, 1/0 (any case); anything else gives the fallback.
  bool flag(std::string_view key, bool fallback = false) const;
  bool has(std::string_view key) const;

  void set(std::string_view key, std::string_view value);
  // Where the settings came from ("" when built in memory or not found).
  const std::string& source() const { return source_; }

 private:
  std::map<std::string, std::string> values_;  // key upper-cased
  std::string source_;
};

// Keys the framework reads, with their defaults.
namespace keys {
inline constexpr std::string_view kDebug = "debug";
inline constexpr std::string_view kSupportName = "support_name";
inline constexpr std::string_view kSupportAddress = "support_address";
// banner1 .. banner6: the six lines between the rows of asterisks.
std::string banner_line(int n);
}  // namespace keys

inline constexpr std::string_view kDefaultSupportName = "Payroll Support Team";
inline constexpr std::string_view kDefaultSupportAddress = "support@example.com";

// The setting of the current process (see process.h), read from the installation's
// file on first use.
std::string setting(std::string_view key, std::string_view fallback = {});
bool setting_flag(std::string_view key, bool fallback = false);

}  // namespace framework
