/*
 * Reads single values from small configuration files by scanning for a header line and taking the
 * line after it. The file lookup feeds text to that scan, and the two GIVEME functions replace a
 * missing result with blanks.
 */
#include "framework/config.h"

#include "framework/files.h"
#include "framework/text.h"

namespace framework {

namespace {

constexpr size_t kTabWidth = 3;
constexpr size_t kMaxConfigFile = 1 << 20;

std::string expand_tabs(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    // Pads to the next multiple of three: after "ab" a tab adds one blank, after "abc" three.
    if (c == '\t')
      out.append(kTabWidth - out.size() % kTabWidth, ' ');
    else
      out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> config_value(std::string_view text, std::string_view header) {
  bool header_seen = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view raw = text.substr(pos, end - pos);
    // On a last line without a newline this passes text.size(), which ends the loop.
    pos = end + 1;
    if (!raw.empty() && (raw.back() == '\r' || raw.back() == '\x8d')) raw.remove_suffix(1);
    std::string line(trim(expand_tabs(raw)));
    // Tested before the header comparison, so the line right after the header is taken even when
    // blank or another header. "dbfpath=/data" gives "/data"; eight characters or fewer give "".
    if (header_seen) return line.size() > 8 ? line.substr(8) : std::string();
    if (iequals(line, header)) header_seen = true;
  }
  if (header_seen) return std::string();
  return std::nullopt;
}

std::optional<std::string> read_config_value(const std::string& folder, const std::string& name,
                                             std::string_view header) {
  std::optional<std::string> path = find_file_nocase(folder, name);
  std::optional<std::string> text;
  if (path) text = read_whole_file(*path, kMaxConfigFile);
  // An absent file becomes empty text, which holds no header and so yields nullopt.
  return config_value(text ? *text : std::string(), header);
}

std::string GIVEMEPATH(std::string_view register_flag) {
  const char* file = register_flag == "1" ? "PATH.INI" : "PATHDEMO.INI";
  std::optional<std::string> value = read_config_value("", file, "[PATHS]");
  // The blanks stand in only for a missing result; a header with an empty value returns "".
  return value ? *value : std::string(100, ' ');
}

std::string GIVEMEVERSION() {
  std::optional<std::string> value = read_config_value("", "VERSION.INI", "[VERSION]");
  return value ? *value : std::string(" ");
}

}  // namespace framework
