// What the job-cost program works with in one request, passed explicitly so that the
// lines, the deductions and the pages can be run and tested without process globals:
//
//   JobTables  the grid's tables (current payroll, master, company, departments) and
//              the job-cost lines <code>_JTMP, the job definitions <code>_JOBM and the
//              workers' compensation classes <code>_WCID
//   JobState   the request: the payroll's dates and frequency, the employee the pages
//              name, how many lines the page posted, the orders chosen
//
// Every page of laborsplit posts the payroll's dates back as cPayDate, cEndDate,
// cStartDate and payperiod; the chooser opens it with the payroll query instead, whose
// dates then count.
#pragma once

#include <string>
#include <string_view>

#include "common/opener.h"
#include "common/pagestate.h"
#include "framework/request.h"
#include "payroll/grid_context.h"

namespace jobs {

using engine::Decimal;

// The seconds every waiting lock and append of job cost is given.
inline constexpr double kLockSeconds = 3;

struct JobTables : payroll::GridTables {
  engine::Area jtmp, jobm, wcid;
  JobTables(engine::Workspace& w, const common::WorkAreas& a)
      : GridTables(w, a), jtmp(a.NJOBDTEMP), jobm(a.NJOBM), wcid(a.NWCID) {}

  engine::Table& L() const { return ws[jtmp]; }       // the job-cost lines
  engine::Table* J() const { return ws.find(jobm); }  // the job definitions
  engine::Table* W() const { return ws.find(wcid); }  // the workers' compensation classes
  // The company uses workers' compensation (USE_WC).
  bool uses_wc() const;
};

struct JobState {
  bool from_query = false;
  std::string paydate, enddate, startdate;  // "MM/DD/YY"; "" when not a date
  std::string given_paydate;                // as received, for the refusal page
  std::string period;                       // the frequency, its first character
  std::string getssn, oneempl, ecurrent;    // the employee as the posting page named it
  int lines = 0;                            // job-cost lines on the posted page
  char esort = '1';                         // employee list: '1' department, '2' name
  char sort = '1';                          // report: '1' job, '2' name, '3' department
};

// The request's state: the payroll query's dates and frequency when the request has a
// query (the page state's `query`), else the posted fields. Dates are kept as
// "MM/DD/YY" ("06/15/2025" becomes "06/15/25"); a text that is not a date reads "".
JobState read_job_state(const framework::FieldList& posted, const common::PageState& ps, int epoch);

// The payroll's hidden fields every laborsplit form carries: cPayDate, cEndDate,
// cStartDate, payperiod.
std::string payroll_hidden_fields(const JobState& s);

}  // namespace jobs
