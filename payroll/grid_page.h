// The pages of the payroll grid: the grid in its three layouts, the "No Employees
// Selected!" page, the previous-payroll page, the refusal of a pay date that is not a
// date, and the footer the dialogs share.
//
//   "A"  detail layout: a list of the paychecks beside one paycheck in full (every pay
//        item, every deduction slot)
//   "B"  line layout: one line per paycheck with its pay, hours and tips, and buttons for
//        its other pay, deductions and removal
//   "C"  termination checks: the detail layout of a hand-written final check with its
//        taxes, totals and the hand-over to the termination pay stub
//   any other method: the common page head only
//
// The page is written after the stores and the row creation of the request, so it shows
// what is stored; the line layout computes and stores each line's gross as it writes it.
// Every value from a table or from the request is escaped for its place (text,
// attribute, script string, URL). Confidential pay (registered clients) is never put
// into the page, not even in hidden fields, and neither are social security numbers:
// the scripts only need to know whether one is valid ("ok") or not ("abcd").
#pragma once

#include <functional>
#include <string>

#include "framework/output.h"
#include "payroll/grid_context.h"
#include "payroll/grid_rows.h"
#include "payroll/grid_sort.h"
#include "payroll/grid_state.h"
#include "proof/proof.h"

namespace payroll {

struct GridPage {
  GridPage(framework::OutputPage& o, const GridTables& t, const Access& a, const GridState& s,
           const proof::PageStateFields& p)
      : out(o), tables(t), access(a), state(s), ps(p) {}

  framework::OutputPage& out;
  const GridTables& tables;
  const Access& access;
  const GridState& state;
  const proof::PageStateFields& ps;  // the five page-state fields of the request
  std::string year;                  // WYEAR
  std::string browser;               // YUSERAGENT: "FF" or "IE"
  size_t dept_count = 0;             // rows of <code>_DEPT (the submit right)
  long count = 0;                    // rows of the payroll (hrecords)
  SortPreference sort;
  // The inner-page banner with the client bar.
  std::function<void(framework::OutputPage&)> banner;
  // A save ran in this request, and how it went.
  bool saved = false;
  SaveReport save;
  // A message for the user, shown when the page has loaded (a refused button).
  std::string notice;
  // The termination pay-stub program's user number (installation setting).
  std::string wageleaf_user;

  bool registered() const { return ps.hregister == "1"; }
  bool may_submit() const { return access.may_submit(dept_count); }
};

// Adds a line to a message for the user (nothing for an empty text).
void add_notice(std::string& notice, std::string_view text);

// The grid of the entry method, or the common head only for an unknown method.
void write_grid_page(GridPage& g);
// "Velnor No Employees Selected!".
void write_no_employees_page(GridPage& g);
// "Orlenta, Inc - Previous Payroll Data Exist!".
void write_previous_payroll_page(GridPage& g, const PreviousPayroll& previous);
// The pay date of the request is not a date: nothing was read or written.
void write_bad_date_page(GridPage& g);

// The footer of the dialogs and the previous-payroll page: the main-menu form and the
// closing rule.
std::string grid_footer(const GridPage& g);
// The hidden page-state fields of the grid's forms (hrecords, filter, dates, method...).
std::string grid_state_fields(const GridPage& g);
// "gatehouse.dll?" + the page-state query.
std::string main_menu_href(const GridPage& g);
// The SSN marker of the scripts: "abcd" for an empty or invalid number, else "ok".
std::string ssn_marker(std::string_view ssn);

}  // namespace payroll
