// The payroll-entry chooser: the main menu's payroll entry (form "choice") posts here.
// The bureau's own chooser program is outside the portal; this stand-in asks only what
// the grid needs and opens it with the payroll query:
//
//   wagesheet.dll?xxUname|xxUpass|hregister|code|company|F|paydate|periodend|periodstart|filter|F|method
//
// A company that pays by job (USEJOB) is offered job cost too, first: it opens laborsplit
// with the same payroll query instead of the grid.
//
//   laborsplit.dll?xxUname|xxUpass|hregister|code|company|F|paydate|periodend|periodstart|filter|F|A
//
// It suggests the pay date of the payroll in progress (the first paycheck's date, in job
// cost the first job-cost line's), or today, the period before it (the company's period
// length) and the company's pay frequency; the user may change every value. Dates are
// checked here and again by the grid and job cost. Its last button posts the same choices
// to the employee selection (staffpick), which lists the employees to tick and hands them
// to the grid.
#pragma once

#include <string>

#include "proof/proof.h"

namespace payroll {

// The payroll query that opens the grid.
std::string payroll_query(const proof::PageStateFields& ps, const std::string& paydate,
                          const std::string& enddate, const std::string& startdate, const std::string& filter,
                          const std::string& method);

// The chooser's work inside the page skeleton.
void CHOOSER();

// The program's main routine (Choice).
int choice_main(int argc, char** argv);

}  // namespace payroll
