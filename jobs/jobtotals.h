// The totals page of job cost (printjt): the payroll totals of the job-cost payroll.
//
// Job-cost paychecks exist only at submission, so the page makes them first, one per
// employee as the totals make them (paychecks.h), in the work table <code>_TTTT (the
// structure of the current payroll, tags filetext and emp_no), and runs the totals family
// in its job-cost form over that table (payroll/totals.h). The work table is made anew
// for the request, alone (a second totals request of the company at the same moment gets
// the database-problem page), and removed when the request ends, however it ends.
#pragma once

#include <string>
#include <vector>

#include "jobs/context.h"
#include "jobs/laborsplit.h"
#include "payroll/totals.h"

namespace jobs {

struct JobTotals {
  payroll::PayrollTotals totals;
  // Employees whose sums do not fit a field of the payroll ("NAME (0101): SICKHRS"):
  // they are not in the totals (and their payroll cannot be submitted as it stands).
  std::vector<std::string> not_totalled;
};

// Builds the work table, totals it for the user's departments, and removes it. Returns
// nothing when the work table is in use by another request.
std::optional<JobTotals> job_totals(const JobTables& t, const JobState& s, const payroll::Access& access,
                                    std::string_view code);

void TOTALS_PAGE(JobRequest& rq);

}  // namespace jobs
