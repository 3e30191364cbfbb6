/*
 * Text helpers that give case only to the ASCII letters, whatever the locale, so bytes above 127
 * pass unchanged and match only themselves.
 */
#include "framework/text.h"

namespace framework {

bool is_empty_text(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The cut comes first, so width - out.size() cannot wrap below zero: "abc" at width 5 gets two
// fill characters, at width 2 it is "ab".
std::string padr(std::string_view s, size_t width, char fill) {
  std::string out(s.substr(0, width));
  out.append(width - out.size(), fill);
  return out;
}

// Like padr it keeps the left end when cutting: "12345" at width 3 gives "123".
std::string padl(std::string_view s, size_t width, char fill) {
  std::string_view kept = s.substr(0, width);
  std::string out(width - kept.size(), fill);
  out += kept;
  return out;
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

bool icontains(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > haystack.size()) return false;
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (iequals(haystack.substr(i, needle.size()), needle)) return true;
  return false;
}

}  // namespace framework
