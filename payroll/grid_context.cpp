/*
 * Holds the rules that the grid and its dialogs share: how a paycheck is locked, which departments
 * a user may see or submit, how posted text becomes a number, and how failed entries are reported.
 * Posted remembers the values it could not read, and SaveReport gathers such failures from several
 * stores into one message.
 */
#include "payroll/grid_context.h"

#include <algorithm>

#include "framework/text.h"

namespace payroll {

// With `once` the table's own lock is tried directly; otherwise the shared helper gets the
// kLockSeconds limit and the sleep hook.
bool GridTables::lock_paycheck(bool once) const {
  if (once) return T().lock_record();
  return common::lock_record(ws, kLockSeconds, text, sleep);
}

bool GridTables::lock_paycheck_at(uint32_t recno, bool once) const {
  if (once) return T().lock_record(recno);
  return common::lock_record_at(ws, kLockSeconds, text, recno, sleep);
}

// Moves the company table's cursor to its first record.
Company GridTables::company() const {
  engine::Table& c = C();
  c.go_top();
  return read_company(c);
}

// Department 7 becomes "0007", the form in which the access list is compared. Numbers outside 0 to
// 9999 are formatted without zero padding.
std::string dept_code(const Decimal& dept) {
  long long d = dept.to_int();
  if (d < 0 || d > 9999) return dept.str(4, 0);
  std::string s = std::to_string(d);
  return std::string(4 - s.size(), '0') + s;
}

bool Access::dept_ok(const Decimal& dept) const {
  if (staff || !usedepts || depts.empty()) return true;
  std::string code = dept_code(dept);
  return std::find(depts.begin(), depts.end(), code) != depts.end();
}

bool Access::may_submit(size_t companyDepartments) const {
  return staff || !usedepts || depts.size() == companyDepartments;
}

// Each company department must be in the user's list; extra codes in that list do no harm. An
// empty list refuses here, although dept_ok lets it pass.
bool Access::may_submit(const std::vector<std::string>& companyDepartments) const {
  if (staff || !usedepts) return true;
  if (depts.empty()) return false;
  for (const std::string& code : companyDepartments)
    if (std::find(depts.begin(), depts.end(), code) == depts.end()) return false;
  return true;
}

// "1,250.50" reads as 1250.50 and a blank text as zero. Nothing is returned only for text that
// does not parse.
std::optional<Decimal> posted_amount(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != ',') s += c;
  const std::string_view t = framework::trim(s);
  if (t.empty()) return Decimal();
  return Decimal::parse(t);
}

Decimal posted_number(std::string_view text) { return posted_amount(text).value_or(Decimal()); }

// A field that was not posted and one that is not a number both return nothing, but only the
// latter is noted. Callers tell them apart with not_numbers_since.
std::optional<Decimal> Posted::number(std::string_view name) const {
  const std::string* v = text(name);
  if (!v) return std::nullopt;
  std::optional<Decimal> d = posted_amount(*v);
  if (!d) not_numbers_.push_back({std::string(name), std::string(framework::trim(*v))});
  return d;
}

std::vector<Posted::NotANumber> Posted::not_numbers_since(size_t mark) const {
  return {not_numbers_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, not_numbers_.size())),
          not_numbers_.end()};
}

// A browser posts an image button as its click coordinates, name.x and name.y. An x of zero counts
// as not pressed.
bool Posted::pressed(std::string_view button) const {
  const std::string* v = text(std::string(button) + ".x");
  return v && !Decimal::val(*v).is_zero();
}

std::string Posted::value(std::string_view name) const {
  const std::string* v = text(name);
  return !v || *v == framework::kNil ? std::string() : *v;
}

std::string names_once(const std::vector<std::string>& names) {
  std::vector<std::string> seen;
  std::string t;
  for (const std::string& n : names) {
    if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    t += (t.empty() ? "" : ", ") + n;
  }
  return t;
}

// Empty when no entry failed, so the text also tells whether there is anything to show.
std::string SaveReport::describe() const {
  // A row can be reported by two stores of one request (the termination check's save and
  // the detail store that follows); name it once.
  std::string s;
  if (!locked.empty())
    s += (payroll_held ? std::string(kPayrollInUse) + " Not saved: "
                       : std::string("Another user is working on: ")) +
         names_once(locked) + ". ";
  if (!refused.empty()) s += "A value is too large for its field: " + names_once(refused) + ". ";
  if (!not_numbers.empty()) s += "Not a number: " + names_once(not_numbers) + ". ";
  if (!missing.empty()) s += "No longer in the payroll: " + names_once(missing) + ". ";
  if (!not_allowed.empty()) s += "Not in the departments you may enter: " + names_once(not_allowed) + ". ";
  if (!s.empty()) s += "These entries were NOT saved; please enter them again and save.";
  return s;
}

// Names are appended with their repeats; describe() drops those when it builds the text.
void SaveReport::add(const SaveReport& o) {
  stored += o.stored;
  payroll_held = payroll_held || o.payroll_held;
  locked.insert(locked.end(), o.locked.begin(), o.locked.end());
  refused.insert(refused.end(), o.refused.begin(), o.refused.end());
  not_numbers.insert(not_numbers.end(), o.not_numbers.begin(), o.not_numbers.end());
  missing.insert(missing.end(), o.missing.begin(), o.missing.end());
  not_allowed.insert(not_allowed.end(), o.not_allowed.begin(), o.not_allowed.end());
}

}  // namespace payroll
