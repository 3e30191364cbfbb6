// Stand-ins for the reports of the menu that the bureau's desktop side provides (menu ids
// 20 and 21, the job-cost summary and detail; 27, the active employees; 29, the employee
// profile). Each answers what the reports menu sends with a page of its own: the report's
// name, that the report is not part of the web portal, and the way back to the menu.
#pragma once

#include "reports/frame.h"

namespace reports {

extern const ReportSpec JOB_COST_SUMMARY;  // tallybook20
extern const ReportSpec JOB_COST_DETAIL;   // tallybook21
extern const ReportSpec ACTIVE_EMPLOYEES;  // tallybook27
extern const ReportSpec EMPLOYEE_PROFILE;  // tallybook29 (on the employee's board)

// The program's work.
void STANDIN(Frame& f);

// The programs' main routines.
int tallybook20_main(int argc, char** argv);
int tallybook21_main(int argc, char** argv);
int tallybook27_main(int argc, char** argv);
int tallybook29_main(int argc, char** argv);

}  // namespace reports
