// The employee master list (tallybook18): for every employee a block of personal data,
// year-to-date earnings, taxes and deductions, per-pay deductions and further pay rates;
// department totals when the company works with departments, and company totals. Every
// request makes the report at once, for all employees or the one chosen (an employee's
// own sign-in: that employee).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/decimal.h"
#include "reports/frame.h"

namespace reports {

extern const ReportSpec MASTER_LIST;

// One line of the report: eleven cells, as the page's columns have them.
struct MasterLine {
  enum Kind { EmployeeFirst, Employee, Department, Total } kind = Employee;
  std::array<std::string, 11> cells;
};

// One item of a total: a label and its amount (deductions: per-pay and year-to-date).
struct TotalItem {
  std::string label;
  engine::Decimal amount, ytd;
};
using TotalList = std::vector<TotalItem>;
// Adds an item to the list: to the item of the same label, or as a new item at the end.
void add_item(TotalList& list, const std::string& label, const engine::Decimal& amount,
              const engine::Decimal& ytd = {});

// The phone text of an employee block.
std::string phone_text(std::string_view phone, std::string_view dp1);

// The program's work.
void MASTER_LIST_REPORT(Frame& f);

// The program's main routine.
int tallybook18_main(int argc, char** argv);

}  // namespace reports
