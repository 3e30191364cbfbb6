// Submitting the current payroll to the bureau (batchsend): every paycheck is recomputed,
// written into the company's export file for the pay date and removed from the current
// payroll; the page shows the totals of what was submitted.
//
//  1. The export's name comes from the pay date of the first paycheck in social-security-
//     number order (exportfile.h). No paycheck, or no pay date: the wrong-name page, and
//     nothing is written.
//  2. Each paycheck is locked (three seconds) and held until it is removed, so that what
//     is exported is what is removed; one that stays locked by another user stays in the
//     current payroll and is tried once more at the end, without a second wait. A payroll
//     held as a whole by another program is waited for once: the paychecks after it are
//     tried once each, and the page says the payroll was in use.
//  3. The paychecks are recomputed in memory by the export's member of the totals family
//     (totals.h); for termination checks ("C") only the preparation runs and the totals
//     stay 0.
//  4. No export of that name yet: a new file with the structure of <code>_TEXT, one
//     record per paycheck, every field copied by position. An export of that name: the
//     paychecks are merged into it, employee by employee (the first record of the same
//     EMP_NO gets the pay fields, and a manual check's taxes; an employee not in it gets
//     a new record), under the file's lock.
//  5. Either way the file is written under a temporary name and renamed into place; only
//     then are the exported paychecks removed. When the file cannot be written whole
//     nothing is removed and the current payroll is left exactly as it was (the
//     recomputation is never written back: the rows it changes are the rows removed).
#pragma once

#include <string>
#include <vector>

#include "payroll/grid_context.h"
#include "payroll/totals.h"

namespace payroll {

enum class SubmitOutcome {
  Submitted,   // the export holds the paychecks and they left the current payroll
  WrongName,   // no paycheck, or the first one's pay date makes no export name
  CannotOpen,  // the export of that name is held by another program: nothing written
  Failed,      // the export could not be written: nothing removed
};

// Why a paycheck was not exported; it stays in the current payroll as it was.
enum class LeftBecause {
  InUse,       // another user or program held the paycheck
  ExportHeld,  // the export of that name was in use by another program
  NotWritten,  // the export could not be written (SubmitResult::problem says why)
};

struct LeftOut {
  std::string name;
  LeftBecause because = LeftBecause::InUse;
};

struct SubmitResult {
  SubmitOutcome outcome = SubmitOutcome::Failed;
  std::string name;           // "ABC_0615.RDY"
  std::string paydate;        // DATE of the first paycheck
  PayrollTotals totals;       // of the paychecks submitted
  int written = 0;            // paychecks written into the export (new records and merged)
  int removed = 0;            // paychecks removed from the current payroll
  std::vector<LeftOut> left;  // paychecks not exported: still in the payroll
  bool payroll_held = false;  // another program held the payroll as a whole meanwhile
  std::string problem;        // why the export could not be written
};

struct SubmitRequest {
  std::string code;    // the verified company code
  std::string method;  // "A", "B" or "C"
};

SubmitResult submit_payroll(const GridTables& g, const Company& co, const SubmitRequest& req);

// Rows of the company's department table (the submit right compares with it).
size_t company_departments(const GridTables& g);

// The lines that name the paychecks left out and why, one line per reason.
std::vector<std::string> left_out_lines(const SubmitResult& r);

// The program's work inside the page skeleton: the submit right, the submission, and
// its page.
void BATCHSEND();

// The program's main routine.
int batchsend_main(int argc, char** argv);

}  // namespace payroll
