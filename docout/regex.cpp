/*
 * Runs compiled patterns over byte strings; find is the one call into the matcher, and search,
 * for_each and replace_all are built on it. Each find overwrites the shared match data and copies
 * the offsets out, so a Match survives later searches but not the end of the subject text it
 * views.
 */
#include "docout/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace docout {

Regex::Regex(std::string_view pattern, bool exact_case) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  uint32_t options = exact_case ? 0 : (PCRE2_CASELESS | PCRE2_DOTALL);
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                        &offset, nullptr);
  if (!code_) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw std::logic_error("bad pattern " + std::string(pattern) + ": " + reinterpret_cast<char*>(message));
  }
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // without JIT the interpreter serves
  data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
}

Regex::~Regex() {
  pcre2_match_data_free(data_);
  pcre2_code_free(code_);
}

std::string_view Regex::Match::group(int n) const {
  // Groups after the last one that matched lie beyond count_, while one skipped earlier holds
  // PCRE2_UNSET.
  if (n < 0 || n >= count_ || n >= 10) return {};
  size_t b = groups_[2 * n], e = groups_[2 * n + 1];
  if (b == PCRE2_UNSET || e < b) return {};
  return subject_.substr(b, e - b);
}

Regex::Match Regex::find(std::string_view subject, size_t from) const {
  Match m;
  if (from > subject.size()) return m;
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0, data_,
                       nullptr);
  if (rc < 0) return m;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
  m.found = true;
  m.subject_ = subject;
  // rc is one more than the highest group that matched; group 9 is the last one kept.
  m.count_ = rc == 0 ? 10 : rc;
  for (int i = 0; i < 2 * 10 && i < 2 * m.count_; i++) m.groups_[i] = ov[i];
  m.begin = ov[0];
  m.end = ov[1];
  return m;
}

std::string Regex::replace_all(std::string_view subject, std::string_view with) const {
  std::string out;
  size_t copied = 0;
  bool any = false;
  for_each(subject, [&](const Match& m) {
    // `copied` is the end of the previous match: replacing digits in "a1b2" by "-" appends "a",
    // "-", "b", "-".
    out.append(subject, copied, m.begin - copied);
    out.append(with);
    copied = m.end;
    any = true;
  });
  if (!any) return std::string(subject);
  out.append(subject, copied);
  return out;
}

}  // namespace docout
