// Small byte-string helpers shared by the framework's readers.
//
// Text is Windows-1252 bytes end to end; case folding touches only the ASCII
// letters, as the xBase run time this portal grew up with did.
#pragma once

#include <string>
#include <string_view>

namespace framework {

inline bool is_blank(char c) { return c == ' '; }

// Blanks (spaces) removed from the ends; tabs and other bytes stay. Defined here, so
// that the sign-in proof (proof/), which links nothing of ours, trims as every page does.
inline std::string_view trim_right(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && is_blank(s[n - 1])) --n;
  return s.substr(0, n);
}
inline std::string_view trim_left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return s.substr(i);
}
inline std::string_view trim(std::string_view s) { return trim_left(trim_right(s)); }

// True when the text holds nothing but blanks, tabs, carriage returns and line feeds.
bool is_empty_text(std::string_view s);

// PADR and PADL: the text filled with `fill` on the right (left) to `width`; a longer
// text is cut to its first `width` bytes, as the xBase functions cut it.
std::string padr(std::string_view s, size_t width, char fill = ' ');
std::string padl(std::string_view s, size_t width, char fill = ' ');

char ascii_upper(char c);
std::string ascii_upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool icontains(std::string_view haystack, std::string_view needle);

}  // namespace framework
