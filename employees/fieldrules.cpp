/*
 * Turns the texts posted from the employee pages into the form the record stores, and stored
 * values into what the pages show. The functions keep no state and touch no table; the caller
 * passes in the stored value, width or epoch a rule needs. An empty optional means the entry is
 * refused, which differs from an empty or blank text, a valid result that clears the field.
 * Several show and save functions are pairs: a prompt such as "?" that stands for a blank field is
 * turned back into a blank when it is posted unchanged.
 */
#include "employees/fieldrules.h"

#include <cctype>

#include "framework/text.h"

namespace employees {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string trimmed(std::string_view s) { return std::string(framework::trim(s)); }

// SUBSTR(text, from, count), 1-based, as xBase cuts it: what lies past the end is not there.
std::string_view part(std::string_view text, size_t from, size_t count) {
  // Positions count from 1. The test is needed because substr throws when it starts past the end.
  if (from - 1 >= text.size()) return {};
  return text.substr(from - 1, count);
}

bool has_blank(std::string_view s) { return s.find(' ') != std::string_view::npos; }

}  // namespace

bool holds_letter(std::string_view text) {
  for (char c : text)
    if (is_letter(c)) return true;
  return false;
}

// The "?" is looked for before trimming, so only one in the very first place empties the field.
// Underscores are replaced after trimming, so "_Main_St" becomes " Main St" with its leading blank
// kept.
std::string text_rule(std::string_view posted) {
  if (!posted.empty() && posted.front() == '?') return {};
  std::string s = trimmed(posted);
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

std::string question_blank(std::string_view posted) {
  if (!posted.empty() && posted.front() == '?') return {};
  return trimmed(posted);
}

std::string name_rule(std::string_view last, std::string_view first) {
  return framework::ascii_upper(framework::trim(last)) + ", " +
         framework::ascii_upper(framework::trim(first));
}

// Undoes name_rule: "SMITH, JOHN" gives SMITH and JOHN. Only the first comma divides, so "SMITH,
// JOHN, JR" keeps "JOHN, JR" as the first name; without a comma the whole text is the last name.
NameParts split_name(std::string_view stored) {
  size_t comma = stored.find(',');
  if (comma == std::string_view::npos) return {trimmed(stored), {}};
  return {trimmed(stored.substr(0, comma)), trimmed(stored.substr(comma + 1))};
}

// ---- social security numbers ----

std::string ssn_rule(std::string_view posted) {
  // Only digits count and those after the ninth are dropped, so "123 45 6789" becomes
  // "123-45-6789". With no digits the pieces join to "--", which is a placeholder and is stored as
  // eleven blanks. An incomplete number is kept: "1234" gives "123-4-" padded to eleven.
  std::string digits;
  for (char c : posted)
    if (is_digit(c)) digits += c;
  if (digits.size() > 9) digits.resize(9);
  auto cut = [&](size_t from, size_t n) {
    return from < digits.size() ? digits.substr(from, n) : std::string();
  };
  std::string s = cut(0, 3) + "-" + cut(3, 2) + "-" + cut(5, 4);
  if (ssn_placeholder(s)) return std::string(11, ' ');
  s.resize(11, ' ');
  return s;
}

bool has_digit(std::string_view text) {
  for (char c : text)
    if (is_digit(c)) return true;
  return false;
}

bool ssn_placeholder(std::string_view stored) {
  return stored.substr(0, 2) == "--" || stored == "   -  -    ";
}

std::string ssn_shown(std::string_view stored) {
  return ssn_placeholder(stored) ? std::string() : trimmed(stored);
}

// ---- numbers ----

Decimal posted_number(std::string_view posted) {
  std::string s;
  for (char c : posted)
    if (c != ',') s += c;
  return Decimal::val(framework::trim(s));
}

// Refuses any letter, so "1e5" is not read as 1. A text without letters goes on to posted_number,
// where an empty one counts as 0.
std::optional<Decimal> number_rule(std::string_view posted) {
  if (holds_letter(posted)) return std::nullopt;
  return posted_number(posted);
}

// ---- exemptions ----

std::optional<std::string> exemption_rule(std::string_view federal, std::string_view state) {
  // A part starting with "?" counts as two blanks and a single character is right-aligned, so "1"
  // and "?" join as " 1  ".
  auto normal = [](std::string_view p) {
    if (!p.empty() && p.front() == '?') return std::string(2, ' ');
    if (p.size() == 1) return " " + std::string(p);
    return std::string(p);
  };
  std::string f = normal(federal), s = normal(state);
  // Each part has two places in the field: a longer one would move the state's.
  if (f.size() > 2 || s.size() > 2) return std::nullopt;
  std::string joined = f + s;
  if (holds_letter(joined)) return std::nullopt;
  return joined;
}

// The "? " shown for a blank part becomes two blanks again in exemption_rule.
std::string exemption_shown(std::string_view part) {
  return framework::trim(part).empty() ? std::string("? ") : std::string(part);
}

// ---- dates ----

// Accepted: the blank forms "  /  /  " and "  -  -  ". Refused: a month (characters 1-2)
// "00", with a blank or above 12; a day (4-5) "00", with a blank or above 31; in a text
// longer than eight characters a year (7-10) "0000", with a blank or below 1900; in a
// shorter one a year (7-8) "00" or with a blank. Anything else passes (the date itself
// is read afterwards).
bool CHECK_GOOD_DATE(std::string_view text) {
  // Only the first eight characters are compared, so a blank form with room for a four-digit year
  // is accepted too.
  std::string_view head = text.substr(0, 8);
  if (head == "  /  /  " || head == "  -  -  ") return true;
  // Month and day are tested separately, not as a calendar date: "13/01/2024" fails here, but
  // "02/30/2024" passes and has to be caught by reading the date.
  std::string_view month = part(text, 1, 2), day = part(text, 4, 2);
  if (month == "00" || has_blank(month) || Decimal::val(month) > Decimal(12)) return false;
  if (day == "00" || has_blank(day) || Decimal::val(day) > Decimal(31)) return false;
  if (text.size() > 8) {
    std::string_view year = part(text, 7, 4);
    if (year == "0000" || has_blank(year) || Decimal::val(year) < Decimal(1900)) return false;
  } else {
    std::string_view year = part(text, 7, 2);
    if (year == "00" || has_blank(year)) return false;
  }
  return true;
}

bool blank_date_text(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '/' && c != '-' && c != '.') return false;
  return true;
}

engine::Date read_date(std::string_view text, int epoch) { return engine::Date::ctod(text, epoch); }

// How strict the rule is depends on the stored value. If no valid date is stored, a text that
// cannot be read simply gives the blank date. If one is stored, "02/30/2024" is refused and the
// old date survives, while an empty text or "  /  /  " clears it.
std::optional<std::string> date_rule(std::string_view posted, std::string_view stored, int epoch) {
  if (holds_letter(posted)) return std::nullopt;
  engine::Date d = read_date(posted, epoch);
  std::string result = d.blank() ? std::string(BLANK_DATE) : d.dtoc();
  if (read_date(stored, epoch).blank()) return result;
  // A valid stored date: replaced only by a text the check accepts that is a real date,
  // or cleared by a blank one.
  if (!CHECK_GOOD_DATE(posted)) return std::nullopt;
  if (d.blank() && !blank_date_text(posted)) return std::nullopt;
  return result;
}

// Never refuses: letters, a blank or an unreadable date all give the fallback.
std::string new_date_rule(std::string_view posted, std::string_view fallback, int epoch) {
  if (holds_letter(posted)) return std::string(fallback);
  engine::Date d = read_date(posted, epoch);
  return d.blank() ? std::string(fallback) : d.dtoc();
}

// ---- e-mail ----

std::string email_shown(std::string_view stored) {
  std::string s = trimmed(stored);
  if (s.empty()) return "Email:" + std::string(33, ' ') + "?";
  return s;
}

// The prompt made by email_shown is recognised by its first six characters in any case and gives
// an empty address, along with whatever follows it. An address wider than the field is refused,
// since a cut one would be wrong.
std::optional<std::string> email_rule(std::string_view posted, size_t width) {
  if (!posted.empty() && posted.front() == '?') return std::string();
  std::string s = trimmed(posted);
  if (framework::ascii_upper(s.substr(0, 6)) == "EMAIL:") return std::string();
  if (s.size() > width) return std::nullopt;
  return s;
}

// ---- choice lists ----

size_t ChoiceList::shown(std::string_view stored, size_t fallback) const {
  // Matching uses the first letter alone, so the labels of a list must not be empty and need
  // different initials; with two alike the later one is never found. In PAY_PERIODS a stored "M"
  // gives index 3, Monthly. A blank or unknown code gives the fallback.
  std::string_view s = framework::trim(stored);
  if (!s.empty()) {
    char c = framework::ascii_upper(s.front());
    for (size_t i = 0; i < labels.size(); ++i)
      if (framework::ascii_upper(labels[i].front()) == c) return i;
  }
  return fallback;
}

// The code is the label's upper-cased initial, so "Semi monthly" is stored as S. A blank or
// unlisted choice is refused.
std::optional<char> ChoiceList::code(std::string_view posted) const {
  std::string_view s = framework::trim(posted);
  if (s.empty()) return std::nullopt;
  char c = framework::ascii_upper(s.front());
  for (const std::string& l : labels)
    if (framework::ascii_upper(l.front()) == c) return c;
  return std::nullopt;
}

const ChoiceList GENDERS{{"Male", "Female"}};
const ChoiceList PAY_PERIODS{{"Weekly", "BiWeekly", "Semi monthly", "Monthly", "Terminated", "Inactive"}};
const ChoiceList PAY_TYPES{{"Hourly", "Salaried"}};
const ChoiceList FEDERAL_STATUS{{"Married", "Single", "HH"}};
const ChoiceList STATE_STATUS{{"Married", "Single", "H-HsHld"}};
const ChoiceList ACCRUAL_METHODS{
    {"Never", "Hours per Hours Worked", "Anual Hours Available", "Per Paycheck"}};

// The results are positions in STATE_STATUS and must follow its order. "A" is shown as H-HsHld
// although no label starts with it, which is why ChoiceList::shown is not used; a blank or any
// other code is shown as Single.
size_t state_status_shown(std::string_view stored) {
  std::string_view s = framework::trim(stored);
  char c = s.empty() ? ' ' : framework::ascii_upper(s.front());
  if (c == 'M') return 0;
  if (c == 'H' || c == 'A') return 2;
  return 1;
}

// A readable end date overrides the posted period, even one that is not in the list: "Weekly" with
// "12/31/2024" gives T, the code of Terminated. An end date that is blank or holds a letter leaves
// the posted choice in force.
std::optional<char> period_rule(std::string_view posted_period, std::string_view posted_end_date, int epoch) {
  std::optional<char> code = PAY_PERIODS.code(posted_period);
  if (!holds_letter(posted_end_date) && !read_date(posted_end_date, epoch).blank()) return 'T';
  return code;
}

// ---- showing numbers ----

std::string number_text(const Decimal& n, int decimals) { return n.to_fixed(decimals); }

// Pads on the left to the width: 3.5 at width 8 with 2 decimals is "    3.50".
std::string number_str(const Decimal& n, int width, int decimals) { return n.str(width, decimals); }

}  // namespace employees
