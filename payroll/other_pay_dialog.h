// The other-pay dialog of one paycheck (DISPOTHPAY), opened by a line's other-pay button
// in the line layout: the pay items the line does not show, each with units, rate and
// amount. Its form "sidewage" posts back to the grid (fromwhere "sidewage"), which
// stores the items (other-pay store, grid_store.h) whichever button is pressed.
//
//   n     item              units shown                 rate shown
//   3..8  extra pay n       UNITSn, below 0.01 HOURSn   RATEn, below 0.01 PAYRATEn
//   9     other pay         UNITS_OTH (HRS_OTH when     RATE_OTH, below 0.01 OTHRATE
//                           the rate is the master's)
//   11    meals             1 (hidden)                  1 (hidden)
//   12    sick pay          SICKHRS                     SICKRATE, below 0.01 the master
//   13    vacation          VACHRS                      VACRATE    rate (hourly) or 0
//   14    holiday pay       HOLHRS                      HOLRATE
//   15    non-cash fringe   1 (hidden)                  1 (hidden)
//   16    double time       HRSDT                       Rate26: 2 x PAYRATE of the row,
//                                                       or of the master when below 0.01
// with the paycheck's amount of each; the master values are the employee's record. A
// company that does not pay meals shows 0.00 and posts no meals amount.
#pragma once

#include <string>
#include <vector>

#include "payroll/grid_dialogs.h"

namespace payroll {

struct OtherPayItem {
  int n = 0;            // the field number: Units<n>, Rate<n> (Rate26 for 16), Pay<n>
  std::string caption;  // as shown
  Decimal units, rate, amount;
  bool hidden_units = false;  // meals and fringe: units and rate 1, hidden
  bool amount_field = true;   // false: "0.00" shown and no amount posted
};

// The items of the dialog for a paycheck, its employee's master record and the company.
std::vector<OtherPayItem> other_pay_items(const Paycheck& row, const Employee& emp, const Company& co);

// The grid's other-pay hook: the dialog of the paycheck `c.key`. The paycheck is gone:
// the something-wrong page. No paycheck in the payroll: the "No Employees Selected!"
// page.
void DISPOTHPAY(DialogContext& c);

}  // namespace payroll
