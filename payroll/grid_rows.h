// The period's paychecks: the test that the current payroll holds no other pay date,
// and the creation of the rows of the employees who should be paid in this payroll.
//
// The current payroll <code>_TEXT holds one pay date at a time. Rows are filled from the
// employee master with the employee's standing pay items and the standing deductions
// capped by their limits (DED_LIMIT), so that the employer only corrects what differs.
// Three ways of creating rows, the first that applies runs:
//
//   full       not from the employee selection, table empty: every eligible employee
//              of the frequency filter ("A" all) gets a row;
//   top-up     not from the selection, marker not "X", adding on: eligible employees of
//              the filter without a row get one (MYFILTER set);
//   selection  from the employee selection: every eligible employee ticked there gets
//              a row, even a second one (MYFILTER and a serial MYSERIAL set).
//
// Eligible: the master's active employees (not terminated or inactive) that pass the
// department test, in upper-cased name order.
#pragma once

#include <functional>
#include <string>

#include "engine/date.h"
#include "payroll/grid_context.h"

namespace payroll {

struct PeriodRequest {
  std::string paydate, enddate, startdate;  // "MM/DD/YY"
  std::string filter;                       // "A", "W", "B", "S", "M"
  bool deleted_marker = false;              // LDELETED
  bool from_selection = false;              // LFSEL
  bool noadd = true;                        // NOADD
  // The employee selection's check box Emp<EMP_NO> is "on".
  std::function<bool(std::string_view empNo)> selected;
  // The company, when the page that follows works out the gross of every paycheck (the
  // line layout, CALC_GR2): each new row is then written with the amounts and gross that
  // pass would store on it, so that the pass finds it standing and rewrites nothing.
  const Company* gross = nullptr;
};

// When a row is created: the date and the seconds since midnight that its serial holds.
struct Clock {
  engine::Date today;
  int seconds = 0;
  static Clock now();
};

enum class CreationWay { None, Full, TopUp, Selection };

struct CreationResult {
  CreationWay way = CreationWay::None;
  // Rows to show: full creation counts the rows it made, top-up every eligible employee
  // of the filter it visited, selection the old rows plus the new, otherwise the rows of
  // the table. 0 gives the "No Employees Selected!" page.
  long count = 0;
  int created = 0;
  int append_refused = 0;  // appends that found no lock within three seconds
  int too_large = 0;       // employees whose standing pay does not fit the paycheck fields
};

struct PreviousPayroll {
  bool exists = false;      // the table holds paychecks of another pay date
  std::string stored_date;  // the DATE of its first row in social-security-number order
};

// The previous-payroll test. `epoch` reads two-digit years.
PreviousPayroll previous_payroll(engine::Table& text, std::string_view paydate, int epoch);

// The new paycheck of an employee, before its serial (which needs the record number).
Paycheck new_paycheck(const Employee& emp, const Decimal& wcid, const PeriodRequest& req, CreationWay way);

// WCID of the department record of a department number (tag deptname of the department
// table), 0 when there is none or no department table.
Decimal department_wcid(engine::Table* dept, const Decimal& deptNo);

// Calls `visit` with the master on each eligible employee in turn (upper-cased name
// order); the master's order and place are kept.
void for_each_eligible(engine::Table& mast, const Access& access,
                       const std::function<void(engine::Table&)>& visit);

// The same employees in record order (read ahead, no index), for a pass whose outcome
// does not hang on the order; false, visiting nobody, when the master has no tag
// "active". The master's order and place are kept.
bool for_each_eligible_in_file_order(engine::Table& mast, const Access& access,
                                     const std::function<void(engine::Table&)>& visit);

// YYYYMMDD, the seconds as five digits and the record number as ten.
std::string row_serial(const Clock& clock, uint32_t recno);

CreationResult create_period_rows(const GridTables& g, const Access& access, const PeriodRequest& req,
                                  const Clock& clock);

}  // namespace payroll
