// The installation's small configuration files in the working folder:
//
//   PATH.INI      [PATHS]    dbfpath=<data folder of the registered clients>
//   PATHDEMO.INI  [PATHS]    dbfpath=<data folder of the demo site>
//   VERSION.INI   [VERSION]  <8-character key>=<version text of the banner>
//
// They are read by a fixed line rule, not as general INI files: the first line that,
// trimmed, equals the section header (ignoring case) makes the next line the value line,
// and the value is that line, trimmed, from its ninth character on; the key in front is
// never compared. Tabs count as blanks up to the next multiple of three columns.
//
// Lines are read whole. (The old reader wrapped lines at 100 columns, which cut any data
// folder longer than 92 characters and read its tail as the next line.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace framework {

// The value under `header` in the text of a configuration file; nothing when no line
// is the header, "" when the header is the last line.
std::optional<std::string> config_value(std::string_view text, std::string_view header);

// config_value() of the file `name` in `folder` ("" = working folder), the name matched
// ignoring case; a missing file reads as empty text.
std::optional<std::string> read_config_value(const std::string& folder, const std::string& name,
                                             std::string_view header);

// The data folder: PATH.INI when `register_flag` is "1", else PATHDEMO.INI; 100 blanks
// when the file or its header is missing. Callers trim it.
std::string GIVEMEPATH(std::string_view register_flag);
// The version text of VERSION.INI, " " when the file or its header is missing.
std::string GIVEMEVERSION();

}  // namespace framework
