// The new-hire report (tallybook28): the form with which an employer reports its newly
// hired employees to the state's new-hire agency.
//
// The user picks one pay date of the pay history; listed are the employees hired 0 to 61
// days before it whose first paycheck falls in that pay date's month (and not before the
// hire month). The agency is that of the first listed employee's tax state, from the
// agency table (newhire_agencies.tsv, built into the programs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/date.h"
#include "engine/table.h"
#include "reports/frame.h"

namespace reports {

extern const ReportSpec NEW_HIRE_REPORT;

// One state's new-hire agency; a text the state does not use is a single blank.
struct Agency {
  std::string name = " ", line1 = " ", line2 = " ", line3 = " ", fax = " ";
};
// The agency of a state code; every text blank for a state without a row.
Agency agency_of(std::string_view state);
// The agency table as text (tab-separated lines; "#" begins a comment line).
extern const char* const NEWHIRE_AGENCIES;

// One new hire, as the report lists it.
struct NewHire {
  std::string ssn, name, hired, address, city, state, zip, tax_state;
};

// The distinct pay dates of the pay history ("mm/dd/yy"), earliest first.
std::vector<std::string> pay_dates(engine::Table& history, int epoch = 1990);

// "yymm" of a "mm/dd/yy" date text.
std::string year_month(std::string_view mmddyy);

// Whether an employee hired on `hired` whose earliest paycheck is of `first_pay` counts as
// a new hire of the pay date `pay` (all "mm/dd/yy"; `first_pay` empty: no pay history).
bool is_new_hire(std::string_view hired, std::string_view first_pay, std::string_view pay, int epoch = 1990);

// The program's work.
void NEW_HIRES(Frame& f);

// The program's main routine.
int tallybook28_main(int argc, char** argv);

}  // namespace reports
