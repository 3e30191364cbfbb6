// The paycheck actions behind the grid's add, remove and clear dialogs, each a program
// of its own that the dialog posts to and that leads back:
//
//   checkappend  adds a paycheck for one employee (`addWorker`, the employee number in its
//                first four characters), filled from the master's standing pay; back to
//                the grid
//   checkdrop    removes the paycheck named by `hssn` (its key: EMP_NO + MYSERIAL); back
//                to the grid
//   sheetwipe    clears the payroll: every paycheck the user may see; on to the main menu
//
// Each acts only when the dialog's confirm button was used (AllSave.x above 0) and only
// on paychecks of departments the verified sign-in allows (the department test of
// grid_context.h); a posted department or employee of another department changes
// nothing. A paycheck is removed under its lock (three seconds, waited for once per
// request); one another user or program holds stays, and the page says so.
//
// An added paycheck takes the pay date and period of the payroll (its first paycheck in
// social-security-number order): a payroll without paychecks gets none, as the add
// dialog offers none. Its standing deductions are capped by their limits as the grid's
// new paychecks are, and it gets a serial of its own (grid_rows.h), so that an employee
// may have several paychecks in one payroll.
#pragma once

#include <string>
#include <string_view>

#include "payroll/grid_context.h"
#include "payroll/grid_rows.h"
#include "payroll/totals.h"

namespace payroll {

// ---- adding --------------------------------------------------------------------------

enum class AppendOutcome {
  Added,
  NotFound,      // no such employee in the master
  NotAllowed,    // the employee's department is not the user's
  EmptyPayroll,  // the payroll has no paycheck to take the pay date from
  TooLarge,      // a standing amount does not fit the paycheck's fields
  Refused,       // no append lock within the wait
};

struct AppendResult {
  AppendOutcome outcome = AppendOutcome::NotFound;
  Employee emp;
  uint32_t recno = 0;         // the new paycheck
  bool payroll_held = false;  // another program held the payroll as a whole
};

// The new paycheck of `emp` for the payroll of `period` (its dates and the frequency
// filter written into MYFILTER), before its serial: the master's pay rate, overtime and
// the standing extra pay, other pay, tips, meals and fringe, and the capped standing
// deductions; no regular hours. `scale` gives the decimals of the rates.
Paycheck appended_paycheck(const Employee& emp, const Decimal& wcid, const PeriodRequest& period,
                           const RateScale& scale);

// Adds a paycheck for the employee `emp_no` with the frequency filter `filter`.
AppendResult append_paycheck(const GridTables& g, const Access& access, std::string_view emp_no,
                             std::string_view filter, const Clock& clock);

// ---- removing ----------------------------------------------------------------------------

enum class DropOutcome {
  Removed,
  NotFound,    // no live paycheck of that key
  NotAllowed,  // the paycheck's department is not the user's
  InUse,       // another user or program held it
};

struct DropResult {
  DropOutcome outcome = DropOutcome::NotFound;
  std::string name;           // of the paycheck found
  bool payroll_held = false;  // InUse: the whole payroll was held
};

// Removes the paycheck whose key (EMP_NO + MYSERIAL, trailing blanks ignored) is `key`:
// among the paychecks of the key's employee number, the first with that serial.
DropResult drop_paycheck(const GridTables& g, const Access& access, std::string_view key);

// ---- clearing ------------------------------------------------------------------------------

struct WipeResult {
  int removed = 0;
  SaveReport report;  // the paychecks another user or program held (still there)
};

// Removes every paycheck the user may see, as one change of the payroll.
WipeResult wipe_payroll(const GridTables& g, const Access& access);

// ---- the programs ----------------------------------------------------------------------------

// The dialog's confirm button: AllSave.x above 0, and not AllDiscard.x.
bool confirmed(const Posted& post);

// The programs' work inside the page skeleton, and their main routines.
void CHECKAPPEND();
void CHECKDROP();
void SHEETWIPE();
int checkappend_main(int argc, char** argv);
int checkdrop_main(int argc, char** argv);
int sheetwipe_main(int argc, char** argv);

}  // namespace payroll
