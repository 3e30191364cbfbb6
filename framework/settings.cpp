/*
 * Builds settings from "key = value" text and answers look-ups in them. load_installed asks locate
 * for a path and passes it to load, which reads the file and has parse split it. Keys are
 * upper-cased both when stored and when looked up, and the two must stay in step. The free
 * functions at the end go through the current process, which loads its settings on first use.
 */
#include "framework/settings.h"

#include <sys/stat.h>

#include <cstdlib>

#include "framework/files.h"
#include "framework/process.h"
#include "framework/text.h"

namespace framework {

namespace {

// The carriage return counts as a blank, so files with either kind of line end give the same
// values.
std::string_view trim_space(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr size_t kMaxSettingsFile = 1 << 20;

}  // namespace

Settings Settings::parse(std::string_view text) {
  Settings s;
  size_t pos = 0;
  // One past the size marks the end. At pos equal to the size, substr is still valid and yields an
  // empty line, which is skipped.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    line = trim_space(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = trim_space(line.substr(0, eq));
    if (key.empty()) continue;
    // Only the first "=" splits, so "a = b=c" stores "b=c" under "A".
    s.set(key, trim_space(line.substr(eq + 1)));
  }
  return s;
}

Settings Settings::load(const std::string& path) {
  std::optional<std::string> text = read_whole_file(path, kMaxSettingsFile);
  if (!text) return Settings();
  Settings s = parse(*text);
  s.source_ = path;
  return s;
}

std::optional<std::string> Settings::locate() {
  const char* env = std::getenv("PORTAL_SETTINGS");
  // A non-empty variable wins without a look at the disk; if its file cannot be read, the folders
  // below are not tried.
  if (env && *env) return std::string(env);
  for (const char* candidate : {"portal.conf", "../portal.conf", "../../portal.conf"})
    if (is_regular_file(candidate)) return std::string(candidate);
  return std::nullopt;
}

Settings Settings::load_installed() {
  std::optional<std::string> path = locate();
  return path ? load(*path) : Settings();
}

std::string Settings::get(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(ascii_upper(key));
  return it == values_.end() ? std::string(fallback) : it->second;
}

bool Settings::flag(std::string_view key, bool fallback) const {
  auto it = values_.find(ascii_upper(key));
  if (it == values_.end()) return fallback;
  std::string v = ascii_upper(it->second);
  if (v == "ON" || v == "YES" || v == "TRUE" || v == "1") return true;
  if (v == "OFF" || v == "NO" || v == "FALSE" || v == "0") return false;
  return fallback;
}

bool Settings::has(std::string_view key) const { return values_.count(ascii_upper(key)) != 0; }

void Settings::set(std::string_view key, std::string_view value) {
  values_[ascii_upper(key)] = std::string(value);
}

std::string keys::banner_line(int n) { return "banner" + std::to_string(n); }

std::string setting(std::string_view key, std::string_view fallback) {
  return P().settings().get(key, fallback);
}

bool setting_flag(std::string_view key, bool fallback) { return P().settings().flag(key, fallback); }

}  // namespace framework
