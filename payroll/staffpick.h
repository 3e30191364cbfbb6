// The employee selection for a new payroll (staffpick): the payroll-entry chooser posts
// the pay date, the period, the frequency and the entry method here; the page lists the
// company's active employees of that frequency that the user's departments allow, in
// name order, each with a check box "Emp<EMP_NO>" and a red mark when the current
// payroll already has a paycheck of the employee. The form posts the ticked boxes to the
// grid with hwchar "w", and the grid gives each ticked employee a paycheck (another one
// when there is one already, grid_rows.h).
//
// Frequency: the first letter of `payperiod`, upper-cased: "W" weekly, "B" bi-weekly,
// "S" semi-monthly, "M" monthly, "A" every frequency; `previous.x` asks for the previous
// data, which no employee matches. With nobody to list, the page says so and leads back
// to the chooser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/request.h"
#include "payroll/grid_context.h"

namespace payroll {

struct SelectionRequest {
  std::string paydate, enddate, startdate;  // "MM/DD/YY" (or as posted when not a date)
  std::string filter = "A";                 // W B S M A, "@" the previous data
  std::string caption;                      // "Weekly", ..., "All type of Periods"
  std::string method = "A";                 // A B C
};

// The chooser's post: hWorkDate (or cPayDate when it is not a date), cEndDate, cStartDate,
// payperiod, previous.x, and the entry method from eic ("notrec" A, "isrec" B, "termrec"
// C) or cMethod.
SelectionRequest read_selection_request(const framework::FieldList& posted, int epoch);

struct Candidate {
  std::string emp_no, name, period, ssn;
  bool has_paycheck = false;  // the current payroll has a paycheck of the employee
};

// The employees to offer, in name order.
std::vector<Candidate> selection_candidates(const GridTables& g, const Access& access,
                                            std::string_view filter);

// The program's work inside the page skeleton.
void STAFFPICK();

// The program's main routine.
int staffpick_main(int argc, char** argv);

}  // namespace payroll
