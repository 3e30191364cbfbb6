/*
 * Clears current payroll data in two tables, the payroll rows and the job-cost lines, and writes
 * the page that asks for it and reports on it. The page runs either the clearing by department or
 * the clearing for one employee, and both hand a test to one shared routine that collects, locks,
 * deletes and unlocks. That routine runs once per table, rows first, so the two tables are cleared
 * as separate changes. Its removed and held counts travel back in a ClearResult, from which the
 * page picks its wording.
 */
#include "jobs/clearing.h"

#include <functional>

#include "common/locking.h"
#include "common/pages.h"
#include "common/tables.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "jobs/lines.h"
#include "jobs/page.h"

namespace jobs {

using framework::html_attr;
using framework::html_text;

namespace {

// The department test of clearing: no staff exception of its own (a staff sign-in has no
// list and passes).
bool clear_passes(const payroll::Access& access, const Decimal& dept) {
  // An empty list passes every department, so the search below runs just for a company with
  // departments and a user with a list.
  if (!access.usedepts || access.depts.empty()) return true;
  // The list holds department codes as text, so the numeric DEPT is turned into its code before
  // comparing.
  return std::find(access.depts.begin(), access.depts.end(), payroll::dept_code(dept)) != access.depts.end();
}

// Removes the records of `area` that `take` picks: each locked first (three seconds),
// then all of them as one change. Returns how many were removed and how many stayed held.
std::pair<int, int> remove_where(const JobTables& t, engine::Area area, const std::function<bool()>& take) {
  engine::Table& table = t.ws[area];
  std::vector<uint32_t> picked;
  {
    // The walk just notes record numbers; locking and deleting wait until it is over, so they
    // cannot disturb the skipping. `take` looks at the record the table stands on at that moment.
    common::KeepPlace keep(table, common::KeepPlace::kRecordOrder);
    for (table.go_top(); !table.eof(); table.skip())
      if (take()) picked.push_back(table.recno());
  }
  std::vector<uint32_t> locked;
  int held = 0;
  for (uint32_t r : picked) {
    // The lock applies to the current record, so the table has to stand on it first.
    table.go_to(r);
    if (common::lock_record(t.ws, kLockSeconds, area, t.sleep))
      locked.push_back(r);
    else
      ++held;
  }
  // Held records are left out of the deletion. With five picked and one in use, four are deleted
  // and the result is {4, 1}.
  delete_records(table, locked);
  // The locks stay on until the deletion is done, then are given back by record number, since the
  // table has moved on.
  for (uint32_t r : locked) table.unlock_record(r);
  return {static_cast<int>(locked.size()), held};
}

}  // namespace

// Each test reads DEPT from the table being walked, so a payroll row and its employee's lines are
// judged separately: one may go while the other stays.
ClearResult clear_all(const JobTables& t, const payroll::Access& access) {
  ClearResult r;
  engine::Table& text = t.T();
  engine::Table& jtmp = t.L();
  std::tie(r.rows, r.rows_held) =
      remove_where(t, t.text, [&] { return clear_passes(access, text.get_number("DEPT")); });
  std::tie(r.lines, r.lines_held) =
      remove_where(t, t.jtmp, [&] { return clear_passes(access, jtmp.get_number("DEPT")); });
  return r;
}

ClearResult clear_one(const JobTables& t, std::string_view emp_no) {
  ClearResult r;
  const std::string want(framework::trim_right(emp_no));
  // A blank number would match every record whose EMP_NO is blank, so it clears nothing and
  // returns zero counts.
  if (want.empty()) return r;
  engine::Table& text = t.T();
  engine::Table& jtmp = t.L();
  // Both sides are compared without trailing blanks, because the field may be padded to its width.
  auto of = [&](engine::Table& table) { return framework::trim_right(table.get_string("EMP_NO")) == want; };
  std::tie(r.rows, r.rows_held) = remove_where(t, t.text, [&] { return of(text); });
  std::tie(r.lines, r.lines_held) = remove_where(t, t.jtmp, [&] { return of(jtmp); });
  return r;
}

void CLEARING_PAGE(JobRequest& rq) {
  const JobPage& p = rq.page;
  const payroll::Posted post(rq.posted);
  const Worker* cur = rq.current;
  std::string who = "???";
  if (cur) {
    const payroll::Employee e = payroll::find_employee(rq.tables.M(), cur->emp_no);
    who = "(" + std::string(framework::trim_right(cur->emp_no)) + ") " +
          (e.found ? framework::ascii_upper(framework::trim(e.name)) : std::string("???"));
  }
  auto heading = [&](std::string& s) {
    s += heading_layer(p, "JobClear.gif", "Clear the data");
    s += common::layer("table", 197, 240,
                       "<IMG SRC=\"" + html_attr(p.picture("TableWarning.gif")) + "\" BORDER=\"0\">", 2);
    s += common::layer("paydate", 240, 255,
                       "<SPAN class=\"paydate\">Pay Date: " + html_text(p.state.paydate) + "</SPAN>", 4);
  };
  // Adds up both tables: one row and two lines in use give "3 record(s) ...". The text is empty
  // when nothing was held.
  auto held_text = [](const ClearResult& r) {
    if (!r.rows_held && !r.lines_held) return std::string();
    return std::to_string(r.rows_held + r.lines_held) +
           " record(s) in use by another program were not cleared.";
  };
  const std::string ecurrent = cur ? cur->emp_no : std::string();

  write_job_head(p, "Wagora WEB - Clearing Current Payroll Data", "laborsplit.htm", "");
  std::string s;
  // OkClear is tested first, so a post carrying both buttons clears by department. Without either
  // button the page just asks.
  if (post.pressed("OkClear")) {
    const ClearResult r = clear_all(rq.tables, rq.access);
    heading(s);
    s += common::layer("result", 240, 300,
                       "<SPAN class=\"review\"><B>" +
                           html_text(std::to_string(r.rows) + " payroll row(s) and " +
                                     std::to_string(r.lines) + " job-cost line(s) cleared.") +
                           "</B><BR><FONT COLOR=\"red\">" + html_text(held_text(r)) + "</FONT></SPAN>",
                       4);
  } else if (post.pressed("ClearOne")) {
    const ClearResult r = cur ? clear_one(rq.tables, cur->emp_no) : ClearResult{};
    const char* picture = "ClearDeleted.gif";
    std::string text = "Deleted: " + who;
    if (r.rows + r.rows_held == 0 && r.lines + r.lines_held == 0) {
      picture = "ClearNothing.gif";
      text = "Nothing found to clear for " + who;
    } else if (r.rows + r.rows_held == 0) {
      picture = "ClearNoRow.gif";
      text = "No payroll row found; job-cost lines deleted: " + who;
    } else if (r.lines + r.lines_held == 0) {
      picture = "ClearNoLine.gif";
      text = "No job-cost line found; payroll row deleted: " + who;
    }
    s += common::layer("result", 290, 200,
                       "<IMG SRC=\"" + html_attr(p.picture(picture)) + "\" BORDER=\"0\" ALT=\"" +
                           html_attr(text) + "\"><BR><SPAN class=\"review\"><FONT COLOR=\"red\"><B>" +
                           html_text(text) + "</B></FONT><BR>" + html_text(held_text(r)) + "</SPAN>",
                       4);
    // The form carries the payroll and the employee along, so that going back reopens the same
    // place.
    s += job_form_open() + job_form_fields(p, ecurrent, p.state.lines) +
         common::hidden_field("oneempl", ecurrent) +
         common::layer("back", 290, 320,
                       common::image_button("DontClear", "ButBackJob.gif", "Back to job cost"), 5) +
         "</FORM>\r\n";
  } else {
    heading(s);
    s += common::layer(
        "employee", 240, 300,
        "<SPAN class=\"review\"><FONT COLOR=\"brown\"><B>" + html_text(who) + "</B></FONT></SPAN>", 4);
    s += job_form_open() + job_form_fields(p, ecurrent, p.state.lines);
    s += action_fields(p, ecurrent) + common::hidden_field("oneempl", ecurrent);
    s += common::layer("buttons", 240, 350,
                       common::image_button("OkClear", "ButClearAll.gif", "Clear all") + "&nbsp;" +
                           common::image_button("ClearOne", "ButClearOne.gif", "Clear this employee") +
                           "&nbsp;" + common::image_button("DontClear", "ButBackJob.gif", "Back to job cost"),
                       5);
    s += "</FORM>\r\n";
  }
  p.out.write(s);
  write_job_tail(p);
}

}  // namespace jobs
