// The deductions and reimbursements tab (offsetdesk): for each of the company's eighteen
// deduction slots, how the employee's standing deduction is taken, its amount, percent,
// hourly rate, amount taken to date and limit (common/standingdeds.h). The agencies paid
// are never written here.
#pragma once

#include "employees/tabframe.h"

namespace employees {

TabProgram offsetdesk_program();
int offsetdesk_main(int argc, char** argv);

}  // namespace employees
