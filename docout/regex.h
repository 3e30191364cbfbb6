// A compiled PCRE2 pattern (8-bit, byte mode: the text is Windows-1252), JIT-compiled
// where the platform allows. The export's patterns are fixed strings of this program, so a
// pattern that does not compile is a programming error (std::logic_error). One object
// keeps its match data, so it serves one thread (a page program has only one).
#pragma once

#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace docout {

class Regex {
 public:
  // Case is ignored and "." matches line ends unless `exact_case` is set.
  explicit Regex(std::string_view pattern, bool exact_case = false);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  struct Match {
    bool found = false;
    size_t begin = 0, end = 0;  // of the whole match
    // Group n (1-based); empty when it did not take part.
    std::string_view group(int n) const;

    std::string_view subject_;
    size_t groups_[2 * 10] = {};
    int count_ = 0;
  };

  // The first match at or after `from`.
  Match find(std::string_view subject, size_t from = 0) const;
  bool search(std::string_view subject) const { return find(subject).found; }

  // Calls f(match) for every match from left to right.
  template <class F>
  void for_each(std::string_view subject, F&& f) const {
    for (size_t at = 0; at <= subject.size();) {
      Match m = find(subject, at);
      if (!m.found) break;
      f(m);
      at = m.end > m.begin ? m.end : m.end + 1;
    }
  }

  // Every match replaced by `with` (taken literally).
  std::string replace_all(std::string_view subject, std::string_view with) const;

 private:
  pcre2_real_code_8* code_ = nullptr;
  mutable pcre2_real_match_data_8* data_ = nullptr;
};

}  // namespace docout
