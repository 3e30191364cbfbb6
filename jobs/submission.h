// Submitting the job-cost payroll to the bureau: the confirmation (jobcsubm), then the
// submission (gosubmit), which turns the lines into one paycheck per employee
// (paychecks.h), writes them into the export file of the pay date, hands the lines over
// as a .JOB copy and empties the job-cost payroll.
//
//  1. The names: <code>_<MMDD>.RDY and <code>_<MMDD>.JOB, MMDD from the pay date of the
//     first line in table order (exportfile.h; never the M variant). No line, or a pay
//     date that makes no name: nothing is written.
//  2. Every line and every current-payroll row is locked first (three seconds), so that
//     what is exported is what is removed; one that another program holds stops the
//     submission before anything is written.
//  3. The .JOB copy (the lines, without deleted ones) and then the .RDY (one record per
//     employee) are each written under a temporary name and renamed into place. An export
//     of that name, found whatever the case of its name, is replaced only while this
//     request holds it exclusively: held by another program, nothing is written.
//  4. Only then are the exported lines and the locked rows removed, each table as one
//     change. Whatever fails before that leaves the lines and the payroll as they were.
#pragma once

#include <string>
#include <vector>

#include "jobs/context.h"
#include "jobs/laborsplit.h"
#include "payroll/submit_dialog.h"

namespace jobs {

// ---- the confirmation ----

struct Confirmation {
  std::vector<std::string> departments_without_data;  // the first 20 characters of each description
  std::vector<payroll::ZeroCheck> zero_checks;
  int rows_kept = 0;  // payroll rows whose gross could not be brought up to date (in use)
};
// Brings the gross of every current-payroll row up to date (one lock attempt each) and
// makes the confirmation's two lists (only for a company that uses departments).
Confirmation CONFIRM_LISTS(const JobTables& t, const payroll::Company& co);
void CONFIRMATION_PAGE(JobRequest& rq);

// ---- the submission ----

enum class JobSubmitOutcome {
  Submitted,
  WrongName,   // no line, or the first line's pay date makes no export name
  InUse,       // a line or payroll row is held by another program: nothing written
  CannotOpen,  // the export of that name is held by another program: nothing written
  Failed,      // a file could not be written: nothing removed
  NotRemoved,  // the files are written, but the lines or rows could not all be removed
};
struct JobSubmitResult {
  JobSubmitOutcome outcome = JobSubmitOutcome::Failed;
  std::string name, job_name;  // "ABC_0115.RDY", "ABC_0115.JOB"
  std::string paydate;
  int paychecks = 0, lines = 0, rows = 0;  // written, exported, removed
  std::vector<std::string> held;           // who or what was in use
  std::string problem;                     // why a file could not be written
};
JobSubmitResult submit_job_payroll(const JobTables& t, const JobState& s, std::string_view code);
void SUBMISSION_PAGE(JobRequest& rq);

}  // namespace jobs
