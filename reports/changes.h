// The employee changes report (tallybook24): the rows of the company's change log
// <code>_CHGS (written by the employee record page) whose change date lies in a chosen
// range, for all employees or for one; with the box "hired" ticked, a card per employee
// hired in the range instead. On an employee's own board it shows only that employee.
#pragma once

#include <string>
#include <vector>

#include "engine/date.h"
#include "reports/frame.h"

namespace reports {

extern const ReportSpec CHANGES_REPORT;

// One row of the change log.
struct ChangeRow {
  std::string emp_no, name, dept, ssn, user, source, old_value, new_value, difference, description;
  engine::Date date;
};

// The rows of the change log in the range (both dates included), of one employee (a
// number) or of all (""), that pass the department test `dept_ok`; in the order of the log's
// tag emp_no (one employee) or datechg (all). `any` tells whether the scope held a row at
// all, before the department test.
std::vector<ChangeRow> change_rows(engine::Table& log, const std::string& employee, const engine::Date& first,
                                   const engine::Date& last, const std::function<bool(long long)>& dept_ok,
                                   bool& any);

// The program's work.
void EMPLOYEE_CHANGES(Frame& f);

// The program's main routine.
int tallybook24_main(int argc, char** argv);

}  // namespace reports
