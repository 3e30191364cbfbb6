// The job-cost report (lprintJ, PRINTLABORSPLITS): the lines entered so far grouped by job,
// by employee or by department, each employee's deductions beside the lines, subtotals
// per group and grand totals.
//
// Every line is first brought up to date: its job's description ("???" when the job is
// not defined) and its employee's department (0 when the employee is not in the master),
// with one lock attempt each (a line held elsewhere keeps its values). The order is made
// in memory: job (job number, then employee number), department (department, then
// employee number) or the table's order for names. A group is listed when the company
// does not use departments, the user's list is empty, or the department of the group's
// first line is in the list. In name order the groups are the employees (told apart by
// number); beside the lines stand the deductions of every payroll row of the employee. In
// job and department order each employee of the group has the deductions of the payroll
// row, listed in every group the employee is in.
#pragma once

#include <string>
#include <vector>

#include "jobs/context.h"
#include "jobs/laborsplit.h"
#include "jobs/lines.h"

namespace jobs {

// One row of the report: the line's columns (empty when the row holds only a deduction)
// and a deduction (empty when the row holds only a line).
struct ReportRow {
  bool line = false;
  std::string first, second;  // job number and description, or blank and the employee's name
  std::string kind, paydescr;
  Decimal units, rate, gross;
  bool deduction = false;
  std::string slot;  // the company's name of the slot, 20 characters at most
  Decimal amount;
};
struct ReportGroup {
  std::string heading;
  std::vector<ReportRow> rows;
  Decimal gross, deductions, units;
};
struct JobReport {
  std::vector<ReportGroup> groups;
  Decimal units, gross, deductions;  // of everything listed
  bool any_gross = false;
};

// Fills in JOBDESC and DEPT of every line (one lock attempt each).
void fill_lines(const JobTables& t);
// The report of the lines as they stand, in order '1' job, '2' name, '3' department.
JobReport job_report(const JobTables& t, const payroll::Access& access, char order);

void REPORT_PAGE(JobRequest& rq);

}  // namespace jobs
