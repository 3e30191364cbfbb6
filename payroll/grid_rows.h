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
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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
// order) that `wanted` takes (every one without it); the master's order and place are
// kept. `wanted` sees every eligible employee first, in record order (read ahead, no
// index); the master then goes only to the ones it took, and reads each again there.
void for_each_eligible(engine::Table& mast, const Access& access,
                       const std::function<void(engine::Table&)>& visit,
                       const std::function<bool(engine::Table&)>& wanted = {});

// The record numbers of the eligible employees that `wanted` takes (asked in record
// order), in the order of the master's tag "active" (upper-cased name), worked out from
// the tag's own key and condition; nothing when the master has no such tag. The
// master's order and place are kept.
std::optional<std::vector<uint32_t>> eligible_in_name_order(
    engine::Table& mast, const Access& access, const std::function<bool(engine::Table&)>& wanted);

// What `entry` makes of each eligible employee that `wanted` takes, in name order: made as
// the look in record order reads the employee (no second read), or on the walk in name
// order when the master has no tag "active".
template <class Entry>
std::vector<Entry> eligible_entries(engine::Table& mast, const Access& access,
                                    const std::function<bool(engine::Table&)>& wanted,
                                    const std::function<Entry(engine::Table&)>& entry) {
  std::vector<Entry> v;
  std::unordered_map<uint32_t, Entry> found;
  const std::optional<std::vector<uint32_t>> order =
      eligible_in_name_order(mast, access, [&](engine::Table& m) {
        if (!wanted(m)) return false;
        found.emplace(m.recno(), entry(m));
        return true;
      });
  if (!order) {
    for_each_eligible(
        mast, access, [&](engine::Table& m) { v.push_back(entry(m)); }, wanted);
    return v;
  }
  v.reserve(order->size());
  for (uint32_t recno : *order) v.push_back(std::move(found.at(recno)));
  return v;
}

// YYYYMMDD, the seconds as five digits and the record number as ten.
std::string row_serial(const Clock& clock, uint32_t recno);

CreationResult create_period_rows(const GridTables& g, const Access& access, const PeriodRequest& req,
                                  const Clock& clock);

}  // namespace payroll
