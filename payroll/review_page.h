// The frame of the pages that review a payroll before and after it goes to the bureau:
// the totals page, the submit confirmation and the submitted totals. Each starts with the
// same head (title, help pop-ups, the banner with the client bar, the client line) and
// links back with the payroll's own queries:
//
//   payroll query  wagesheet.dll?   page state | "F" | pay date | period end | period
//                                   start | frequency | selection marker | method
//   detail query   lineitemview.dll? page state | "F" | pay date | period end | period
//                                   start | frequency | origin | department | method
//
// Every value from a table or from the request is escaped for its place.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/output.h"
#include "framework/request.h"
#include "payroll/grid_context.h"
#include "proof/proof.h"

namespace payroll {

struct ReviewFrame {
  framework::OutputPage& out;
  const proof::PageStateFields& ps;
  std::string year;          // WYEAR: pictures and help pages of /htms/htms<yy>/
  std::string browser;       // "FF" or "IE"
  bool program_name = true;  // the banner names the bureau
  // The banner with the client bar; when empty, the process's (common/pages.h).
  std::function<void(framework::OutputPage&)> banner = {};

  bool registered() const { return ps.hregister == "1"; }
  std::string picture(std::string_view name) const;  // the picture's URL
};

// Which payroll a review page is about, as its posting page carried it.
struct PayrollDates {
  std::string paydate, enddate, startdate;  // "MM/DD/YY", or "" when not a date
  std::string filter;                       // frequency filter: A W B S M
  std::string method = "A";                 // entry method: A B C
  std::string selection;                    // hwchar as posted ("w" from the selection)
};

// The grid's hidden fields hworkdate, henddate, hstartdate, hfilter, cMethod and hwchar of
// a post, checked: dates that are not dates read "", a filter other than the grid's
// letters "A", a method other than A, B and C "A".
PayrollDates posted_dates(const framework::FieldList& posted, int epoch);

// <HTML>, the head with the title, the help pop-ups Help1 (`help_page`) and Help2
// (qanswer.htm) and `scripts`, the body, the container, the banner with the client bar
// and the client line.
void write_review_head(const ReviewFrame& f, std::string_view title, std::string_view help_page,
                       std::string_view scripts);
// "Client: " or "DEMO Client: " with the company name.
std::string client_line(const ReviewFrame& f);
// The end of the container; with `whole`, the end of the body and the document too (a
// page that closes the response itself).
void write_review_tail(const ReviewFrame& f, bool whole);

std::string payroll_href(const ReviewFrame& f, const PayrollDates& d, std::string_view selection);
std::string detail_href(const ReviewFrame& f, const PayrollDates& d, std::string_view origin,
                        std::string_view department);
std::string main_menu_href(const ReviewFrame& f);

// The department limits of the process's verified sign-in.
Access session_access();

// A message in red beside the totals (`id` names its layer), placed at `top`.
std::string review_notice(std::string_view id, int top, std::string_view text);

// An image link.
std::string picture_link(const ReviewFrame& f, std::string_view href, std::string_view picture,
                         std::string_view alt);

}  // namespace payroll
