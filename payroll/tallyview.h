// The totals page of the payroll grid (tallyview): the current payroll's totals of one
// department or of every department the user may see, after the totals family has
// brought every counted paycheck up to date (totals.h). It links back to the grid and on
// to the detailed report.
#pragma once

#include <string>
#include <string_view>

#include "payroll/grid_context.h"
#include "payroll/totals.h"

namespace payroll {

// The heading of the department choice: "Sorted by Department: All Departments" for the
// all-departments entry, else the entry as posted, trimmed.
std::string department_heading(std::string_view choice);

// The passes of the totals page over the current payroll: the paychecks of the choice
// that the user may see, in social-security-number order. Returns their totals; what the
// passes could not store goes into `report` when given.
PayrollTotals tally_current_payroll(const GridTables& g, const Company& co, std::string_view method,
                                    const RowChoice& choice, SaveReport* report = nullptr);

// What the totals page says of paychecks the passes could not bring up to date (they are
// in the totals as stored); "" when every one was.
std::string tally_notice(const SaveReport& r);

// The program's work inside the page skeleton.
void TALLYVIEW();

// The program's main routine.
int tallyview_main(int argc, char** argv);

}  // namespace payroll
