// The frame every job-cost page shares: the head (title, help pop-ups, scripts), the
// banner with the client bar and the client line, the main-menu button, and the hidden
// fields a form posting back to laborsplit.dll carries (the page state, the payroll's
// dates and frequency, the employee shown and the number of lines on the entry page).
//
// Every value from a table or the request is escaped for its place.
#pragma once

#include <string>
#include <string_view>

#include "common/pagestate.h"
#include "framework/output.h"
#include "jobs/context.h"
#include "payroll/review_page.h"

namespace jobs {

struct JobPage {
  framework::OutputPage& out;
  const common::PageState& ps;
  const JobState& state;
  std::string year;     // WYEAR
  std::string browser;  // "FF" or "IE"

  payroll::ReviewFrame frame() const { return {out, ps, year, browser}; }
  std::string picture(std::string_view name) const;  // the URL of a picture of the year folder
};

// The page's head and top: <HTML>, the title, the help pop-ups (`help_page` and
// qanswer.htm), `scripts`, the banner and the client line, the main-menu button; then
// `onload` runs when the page has loaded (script text, already escaped).
void write_job_head(const JobPage& p, std::string_view title, std::string_view help_page,
                    std::string_view scripts, std::string_view onload = {});
// The end of the page's container.
void write_job_tail(const JobPage& p);

// The hidden fields of a form posting back to laborsplit.dll: the page state, cPayDate,
// cEndDate, cStartDate, payperiod, ecurrent and lines.
std::string job_form_fields(const JobPage& p, std::string_view ecurrent, int lines);
// <FORM NAME="laborsplit" posting to laborsplit.dll (every job-cost page's form).
std::string job_form_open();
// The hidden fields the action pages (totals, report, confirmation, clearing) add to
// those: hnewdel "F", hworkdate, henddate, fromwhere "deductions", hssn (the employee).
std::string action_fields(const JobPage& p, std::string_view ecurrent);

// The page's heading picture, and the pay date under it with its label ("Pay Date").
std::string heading_layer(const JobPage& p, std::string_view picture, std::string_view alt);
std::string date_layer(const JobPage& p, std::string_view label);

// A script call that opens the alert box with `title` and `text` (an error box when
// `error`).
std::string notice_call(std::string_view title, std::string_view text, bool error);

}  // namespace jobs
