// What the payroll grid works with in one request, passed explicitly so that row
// creation, the stores and the page can be run and tested without process globals:
//
//   GridTables  the open work areas of the current payroll, the employee master, the
//               company settings and the departments, and how to wait for a lock
//   Access      the verified sign-in's department limits (the department test) and
//               whether the user may submit and clear the payroll
//   Posted      the request's form fields, read the way every store reads them
//   SaveReport  what a store did: rows written, rows another user held locked, rows
//               refused because a value did not fit its field
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/locking.h"
#include "common/opener.h"
#include "engine/workspace.h"
#include "framework/request.h"
#include "payroll/paycheck.h"

namespace payroll {

struct GridTables {
  engine::Workspace& ws;
  engine::Area text, mast, co, dept;
  common::Sleeper sleep = common::sleep_seconds;

  GridTables(engine::Workspace& w, const common::WorkAreas& a)
      : ws(w), text(a.N_TEXT), mast(a.NMASTER), co(a.NCOMPANY), dept(a.NDEPARTMENT) {}

  engine::Table& T() const { return ws[text]; }
  engine::Table& M() const { return ws[mast]; }
  engine::Table& C() const { return ws[co]; }
  engine::Table* D() const { return ws.find(dept); }

  // LOCKRECORD(3) on the current paycheck; one attempt when `once`. A paycheck another
  // user holds, or a payroll another program holds as a whole, is waited for once per
  // request (common/locking.h).
  bool lock_paycheck(bool once = false) const;
  // The same for the paycheck at `recno`, whichever is current (then go to it to read it).
  bool lock_paycheck_at(uint32_t recno, bool once = false) const;
  // Another program (the desktop product) has held the payroll table as a whole during
  // this request: what needed a paycheck's lock since was not done.
  bool payroll_held() const { return T().met_held_table(); }
  // The company record (the first of <code>_CO).
  Company company() const;
};

// The seconds every waiting lock and append of the grid is given.
inline constexpr double kLockSeconds = 3;

// How every page of the payroll begins what it could not do while another program held
// the payroll table as a whole.
inline constexpr std::string_view kPayrollInUse = "The payroll is in use by another program.";

struct Access {
  bool staff = false;              // verified bureau staff
  bool usedepts = false;           // the company works with departments
  std::vector<std::string> depts;  // ADEPTSOK: allowed departments as four digits

  // The department test: staff, a company without departments, a user without a list,
  // or the department (as four digits with leading zeros) in the list.
  bool dept_ok(const Decimal& dept) const;
  // Submitting and clearing the payroll: staff, a company without departments, or a user
  // allowed every department the company has.
  bool may_submit(size_t companyDepartments) const;
  // The same, told by the codes: every department the company has (four digits each) is
  // in the list. A list as long as the department table that holds a code of no
  // department, or one code twice, does not count.
  bool may_submit(const std::vector<std::string>& companyDepartments) const;
};

// "0001" for department 1.
std::string dept_code(const Decimal& dept);

// A posted amount: commas removed, blanks trimmed, blank is 0; nothing for a text that
// is not a number ("1e2", "12.345.6").
std::optional<Decimal> posted_amount(std::string_view text);
// The same, a text that is not a number read as 0.
Decimal posted_number(std::string_view text);

class Posted {
 public:
  explicit Posted(const framework::FieldList& fields) : fields_(fields) {}
  // The value, or nullptr when the post does not carry the field (names ignore case).
  const std::string* text(std::string_view name) const { return fields_.find(name); }
  // The posted amount (posted_amount); nothing when the post does not carry the field or
  // its text is not a number. Such a field is noted (not_numbers_since).
  std::optional<Decimal> number(std::string_view name) const;
  // Where the notes of fields that are not numbers stand now, and the fields noted since.
  struct NotANumber {
    std::string field, text;
  };
  size_t notes() const { return not_numbers_.size(); }
  std::vector<NotANumber> not_numbers_since(size_t mark) const;
  bool has(std::string_view name) const { return text(name) != nullptr; }
  // An image button is pressed when its "<name>.x" is a number other than 0.
  bool pressed(std::string_view button) const;
  // A posted value, "" when absent or "NIL".
  std::string value(std::string_view name) const;
  const framework::FieldList& fields() const { return fields_; }

 private:
  const framework::FieldList& fields_;
  mutable std::vector<NotANumber> not_numbers_;
};

// The names joined with ", ", each once, in the order first given.
std::string names_once(const std::vector<std::string>& names);

struct SaveReport {
  int stored = 0;                        // rows written
  std::vector<std::string> locked;       // names of rows another user held
  bool payroll_held = false;             // ... because another program held the whole payroll
  std::vector<std::string> refused;      // rows with a value too large for its field, each
                                         // named with that field
  std::vector<std::string> not_numbers;  // rows with a posted text that is not a number,
                                         // each named with that field and text
  std::vector<std::string> missing;      // keys of paychecks a save named that are not (or
                                         // no longer) in the payroll
  std::vector<std::string> not_allowed;  // keys of paychecks of departments the user may
                                         // not enter (a forged post)
  bool failed() const {
    return !locked.empty() || !refused.empty() || !missing.empty() || !not_numbers.empty() ||
           !not_allowed.empty();
  }
  // A row whose lock was refused: named, and whether the whole payroll was held noted.
  void not_locked(std::string name, const GridTables& g) {
    locked.push_back(std::move(name));
    payroll_held = payroll_held || g.payroll_held();
  }
  void add(const SaveReport& o);
  // What was not saved and why, for the user; "" when nothing failed.
  std::string describe() const;
};

}  // namespace payroll
