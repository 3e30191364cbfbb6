// The submit confirmation of the payroll grid: the page between the grid's submit button
// and the export (batchsend). It brings every paycheck's gross up to date, tells whether
// a payroll of the same pay date was exported before (the new one will be added to that
// file), and for ordinary payrolls lists what the employer should check first:
// departments without any paycheck, paychecks that come out at zero or below, and
// employees without a valid social-security number. Its button posts to batchsend; its
// link returns to the grid.
//
// The grid calls it through its submit hook after checking the user's right to submit
// (grid_dialogs.h); the grid then closes the response.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/table.h"
#include "payroll/grid_dialogs.h"

namespace payroll {

// ---- what the page lists (ordinary payrolls) ----

struct ZeroCheck {
  std::string name, emp_no, department;  // department: "CODE <n> <description>", or two blanks
  Decimal gross, tips, deductions, income;
  // gross + income - deductions: the gross holds the tips already, so they count once.
  Decimal check;
};

struct SubmitWarnings {
  std::vector<std::string> idle_departments;  // the first 20 characters of each description
  std::vector<ZeroCheck> zero_checks;
  std::vector<std::string> bad_ssn;  // names
};

// Whether a social-security number is missing or a placeholder.
bool ssn_missing(std::string_view ssn);

// The income deductions (kind "I") and the other deductions of a paycheck.
Decimal income_deductions(const Paycheck& row, const Company& co);
Decimal other_deductions(const Paycheck& row, const Company& co);

// The three lists. `job_lines` is the job-cost entry table (<code>_JTMP) of a company
// that uses job cost, or null.
SubmitWarnings submit_warnings(const GridTables& g, const Company& co, engine::Table* job_lines);

// The gross of every paycheck as the confirmation shows it: the pay items without the
// income deductions, with one lock attempt per paycheck (a paycheck that cannot be locked
// keeps its gross), hand-written termination checks too. Returns how many were written.
int refresh_gross(const GridTables& g);

// The information line about an earlier export of this pay date: "Previous   12  Weekly
// paychecks" (the last of weekly, bi-weekly, semi-monthly and monthly that it holds), ""
// when the file cannot be opened or is empty; for no earlier export "Submitting file: "
// and the file's name.
struct EarlierExport {
  bool exists = false;
  std::string line;
};
EarlierExport earlier_export(const std::string& folder, const std::string& name,
                             const engine::Settings& settings);

// ---- the page ----

// The table of the zero or negative checks: NAME, EMP NO, Department Name, Gross, Tips,
// Deductions, Inc. deductions, Check Amount (amounts with thousands separators).
std::string zero_check_table(const std::vector<ZeroCheck>& checks);

// The page for the grid's request, `job_lines` as above.
void write_submit_dialog(DialogContext& c, engine::Table* job_lines);

// The grid's submit hook: the page with the process's tables (DISPREEX).
void DISPREEX(DialogContext& c);

}  // namespace payroll
