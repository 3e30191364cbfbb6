// The two read-only pages of the grid: the printable payroll list (every paycheck of the
// user's departments with its pay items and deductions, for the employer to check or
// print) and the missing employees (the active employees of the user's departments who
// have no paycheck in the current payroll, of whatever frequency). Both lead back to the
// grid.
//
// The payroll list prints per paycheck, in social-security-number order:
//   "Salary" (REGPAY), "Regular Hours" (HOURS at PAYRATE), "OT Hours" (HRSOT at OTRATE,
//   OTPAY) always; extra pay 3 to 8, other pay (caption COMMENT) when any of their
//   units, rate or amount is not 0; "MEALS", "Non Cash-Fringe" when not 0; "Sick Pay",
//   "Vacation", "Holiday Pay" when their hours or amount are not 0 (every hourly
//   paycheck carries the pay rate as their rate); "Double Time" (HRSDT at 2 x PAYRATE,
//   DTPAY) when any of them is not 0. Units and rates as whole numbers, 4 wide,
//   amounts 10 wide with 2 decimals. The pay of a confidential paycheck is not shown.
//   The deductions: each slot with an amount on the paycheck, when the employee has a
//   master record: the company's caption, the amount, the employee's percent (7 wide,
//   2 decimals) and hour rate (10 wide, 2 decimals).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "payroll/grid_dialogs.h"

namespace payroll {

struct PayLine {
  std::string description;
  Decimal units, rate;
  std::optional<Decimal> amount;  // none: the line has no amount of its own
  bool confidential = false;      // rate and amount not shown
};

struct DeductionLine {
  std::string caption;
  Decimal amount, percent, hour_rate;
};

// The pay lines of a paycheck. A `confidential` paycheck (EOPTIONS, registered clients)
// shows no regular pay, no pay rate and no leave pay, as the grid does not.
std::vector<PayLine> pay_lines(const Paycheck& p, const Company& co, bool confidential);
std::vector<DeductionLine> deduction_lines(const Paycheck& p, const Employee& emp, const Company& co);

struct MissingEmployee {
  std::string emp_no, name, period, paytype;
  Decimal dept, payrate;
};

// The eligible employees (neither terminated nor inactive, in the user's departments)
// without a paycheck, in upper-cased name order.
std::vector<MissingEmployee> missing_employees(const GridTables& g, const Access& access);

// The grid's print_list hook (DISPPRINTREP).
void DISPPRINTREP(DialogContext& c);
// The grid's leftovers hook (LISTLEFTOVERS).
void LISTLEFTOVERS(DialogContext& c);

}  // namespace payroll
