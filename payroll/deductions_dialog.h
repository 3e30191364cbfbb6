// The deductions dialog of one paycheck (DISPDEDUCT), opened by a line's deductions
// button in the line layout: the company's deduction slots with, for each, the amount on
// this paycheck, how the employee's standing deduction is computed and whether its limit
// is reached, all from the slot model of payroll/deductions.h. Its form posts back to
// the grid (fromwhere "deductions"), which stores the amounts by the deduction rule
// whichever of its buttons is pressed, and shows the grid again.
//
// A paycheck whose employee has no master record shows its amounts as stored and posts
// none: the deduction rule would set every posted amount of such a paycheck to 0.
#pragma once

#include "payroll/grid_dialogs.h"

namespace payroll {

// The grid's deductions hook: the dialog of the paycheck `c.key` of employee `c.emp_no`.
// The paycheck is gone: the something-wrong page. No paycheck of the user's departments
// in the payroll at all: the "No Employees Selected!" page.
void DISPDEDUCT(DialogContext& c);

}  // namespace payroll
