// Clearing the job-cost payroll, for a user who may see every department (laborsplit.h):
// goclear asks; OkClear removes what the user may see, ClearOne the current employee's
// payroll row and lines.
//
// Clear all takes the current-payroll rows whose department passes the department test
// (a company without departments, an empty allowed list, or the row's department in the
// list) and the job-cost lines whose own DEPT passes it (a line's DEPT is 0 until the
// job-cost report fills it in, so a line never reported stays for a user whose list lacks
// "0000"). Every record is locked first (three seconds); one held by another program
// stays, and the page says how many did.
#pragma once

#include "jobs/context.h"
#include "jobs/laborsplit.h"

namespace jobs {

struct ClearResult {
  int rows = 0, lines = 0;            // removed
  int rows_held = 0, lines_held = 0;  // in use by another program: kept
};

ClearResult clear_all(const JobTables& t, const payroll::Access& access);
ClearResult clear_one(const JobTables& t, std::string_view emp_no);

void CLEARING_PAGE(JobRequest& rq);

}  // namespace jobs
