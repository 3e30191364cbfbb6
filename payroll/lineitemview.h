// The detailed payroll report (lineitemview): employee by employee, every pay item of a
// paycheck beside its deductions. It is reached by links only, from the totals page and
// from the submitted totals, with the detail query (review_page.h).
//
// Which payroll. The export of the query's pay date (<code>_<MMDD>[M].RDY, exportfile.h)
// when that file exists: what went to the bureau. Otherwise the current payroll, brought
// up to date in memory by the detailed report's member of the totals family (totals.h:
// PAYRATE and the hourly rates from the master) for the paychecks of the chosen
// department; looking at a report never changes the payroll, so nothing is written back
// and no paycheck is locked. Either way only the paychecks the user's departments allow
// are shown, ordered by department and name. The export is read as it lies, without an
// index file of its own beside it (the desktop product picks files up from that folder).
//
// What an employee's block holds (detail_block): the pay lines in a fixed order (salary,
// regular hours, overtime, extra pay 3..8, other pay, meals, tips, sick pay, vacation,
// holiday pay, non-cash fringe, double time), each shown only when its amount is not 0,
// paired row by row with the deduction lines (the slots whose amount is not 0, for an
// employee of the master). An employee is listed only when the figures of the lines
// shown and the 18 deductions do not sum to 0. A salaried paycheck's regular pay is its
// salary: it shows as the salary line, never as hours times the salary.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/settings.h"
#include "payroll/grid_context.h"
#include "payroll/paycheck.h"

namespace payroll {

// A pay line: label, hours or units, rate, amount.
struct PayLine {
  std::string label;
  Decimal units, rate, amount;
};

// A deduction line: the company's name of the slot, the amount, the employee's percentage
// and hourly rate of the slot.
struct DeductionLine {
  std::string name;
  Decimal amount, percent, hrate;
};

struct DetailBlock {
  std::string heading;  // "BAKER, MARY ( XXX-XX-6789)"
  std::vector<PayLine> pay;
  std::vector<DeductionLine> ded;
  Decimal sum;  // what the listing rule adds

  bool listed() const { return !sum.is_zero(); }
};

// The block of one paycheck; `emp.found` false: the employee is not in the master.
DetailBlock detail_block(const Paycheck& row, const Employee& emp, const Company& co);

// "XXX-XX-" and the last four digits of a social security number (characters 8 to 11).
std::string masked_ssn(std::string_view ssn);

// A paycheck of the report: where the report's order puts it (department and name), and
// its block as the page shows it ("" when the block is not listed).
struct DetailEntry {
  std::string key;
  std::string html;
};

// The current payroll's paychecks the user may see, ordered by department and name; the
// paychecks of department `dept` brought up to date in memory first (0: department 0
// only, as the totals page's "All Departments" asks).
std::vector<DetailEntry> current_payroll_rows(const GridTables& g, const Company& co, long long dept,
                                              const Access& access);

// The live records of the export at `path` that the user may see, ordered by department
// and name, each with its master record; nothing when the file cannot be opened (another
// program holds it, or it is no table).
std::optional<std::vector<DetailEntry>> export_rows(const std::string& path, const engine::Settings& settings,
                                                    engine::Table& mast, const Company& co,
                                                    const Access& access);

// The program's work inside the page skeleton.
void LINEITEMVIEW();

// The program's main routine.
int lineitemview_main(int argc, char** argv);

}  // namespace payroll
