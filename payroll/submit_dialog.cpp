/*
 * Builds the page shown before a payroll is exported, with the submit form, a line about an
 * earlier export and lists of doubtful data. write_submit_dialog first rewrites each paycheck's
 * gross in the table and then has submit_warnings read the table again, so the lists rest on the
 * refreshed figures. submit_warnings copies paychecks and job lines into memory, then derives the
 * three lists from those copies, the employee table and the departments. The lists inform and do
 * not block: the submit button is on the page whatever they hold.
 */
#include "payroll/submit_dialog.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "payroll/dialog_page.h"
#include "payroll/exportfile.h"
#include "payroll/paycalc.h"
#include "payroll/picture.h"
#include "payroll/review_page.h"
#include "payroll/totals.h"

namespace payroll {

using framework::html_attr;
using framework::html_text;

namespace {

// The department text of the zero-check list: "CODE <n> <description>".
std::string department_text(engine::Table* depts, const Employee& emp) {
  // Two blanks stand for an unknown department: employee not found, no department table, or no row
  // for the number.
  if (!emp.found || !depts) return "  ";
  std::string order = depts->order();
  depts->set_order("deptname");
  std::string text = "  ";
  // The search key is the number right-aligned in four places, "   7" for department 7, while the
  // text shown trims it to "CODE 7 " and the description.
  if (depts->seek(engine::Value(emp.dept.str(4, 0)), true))
    text = "CODE " + std::string(framework::trim(emp.dept.str(4, 0))) + " " +
           std::string(framework::trim_right(depts->get_string("DEPDESC")));
  // The caller's index is put back whether or not the search succeeded.
  depts->set_order(order);
  return text;
}

std::string amount(const Decimal& d) { return html_text(picture(d, "#,###,###.##")); }

}  // namespace

std::string zero_check_table(const std::vector<ZeroCheck>& checks) {
  std::string s =
      "<TABLE BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"2\" CLASS=\"review\">\r\n"
      "<TR><TH>NAME</TH><TH>EMP NO</TH><TH>Department Name</TH><TH>Gross</TH><TH>Tips</TH>"
      "<TH>Deductions</TH><TH>Inc. deductions</TH><TH>Check Amount</TH></TR>\r\n";
  for (const ZeroCheck& z : checks)
    s += "<TR><TD>" + html_text(z.name) + "</TD><TD>" + html_text(z.emp_no) + "</TD><TD>" +
         html_text(z.department) + "</TD><TD ALIGN=\"right\">" + amount(z.gross) +
         "</TD><TD ALIGN=\"right\">" + amount(z.tips) + "</TD><TD ALIGN=\"right\">" + amount(z.deductions) +
         "</TD><TD ALIGN=\"right\">" + amount(z.income) + "</TD><TD ALIGN=\"right\">" + amount(z.check) +
         "</TD></TR>\r\n";
  return s + "</TABLE>\r\n";
}

bool ssn_missing(std::string_view ssn) {
  // Three forms count as missing: nothing but blanks, a text starting with "--", and the empty
  // input mask. The mask is compared untrimmed, since trimming would cut its trailing blanks and
  // the comparison would fail.
  std::string s(framework::trim_right(ssn));
  return s.empty() || s.rfind("--", 0) == 0 || std::string(ssn) == "   -  -    ";
}

Decimal income_deductions(const Paycheck& row, const Company& co) { return CALC2DED(row, co); }

Decimal other_deductions(const Paycheck& row, const Company& co) {
  Decimal sum;
  // Deduction slots count from 1. Every slot whose kind is not 'I' is added, whatever its kind,
  // which keeps the income deductions out of this sum.
  for (int n = 1; n <= kSlots; ++n)
    if (co.kind(n) != 'I') sum += row.ded[n];
  return sum;
}

// The walk hands each paycheck to the pass, and write() follows once the walk is over; its result
// is the returned count. The lambda changes nothing but the gross, recomputed from the pay items.
int refresh_gross(const GridTables& g) {
  engine::Table& t = g.T();
  SaveReport report;
  PaycheckRewrites pass(
      g, report, [](Paycheck& r) { r.gross = money(pay_items(r)); }, false);
  for (t.go_top(); !t.eof(); t.skip()) pass.add(read_paycheck(t));
  return pass.write();
}

SubmitWarnings submit_warnings(const GridTables& g, const Company& co, engine::Table* job_lines) {
  SubmitWarnings w;
  engine::Table& t = g.T();
  // Job lines are used when the company has job cost and the table is there. Otherwise the
  // paychecks themselves feed the lists, so a null job_lines is allowed.
  const bool jobs = co.usejob && job_lines;

  // The paychecks, in social-security-number order: what the lists need of each.
  struct Row {
    std::string name, emp_no, ssno;
    Decimal dept, gross, tips, income, deductions;
  };
  std::vector<Row> rows;
  std::string order = t.order();
  // This index sets the order in which the paychecks, and the lists made from them, appear. The
  // previous index is restored after the walk, but the table is left at its end.
  t.set_order("filetext");
  for (t.go_top(); !t.eof(); t.skip()) {
    const Paycheck p = read_paycheck(t);
    rows.push_back({p.name, p.emp_no, p.ssno, p.dept, p.gross, p.tips, income_deductions(p, co),
                    other_deductions(p, co)});
  }
  t.set_order(order);

  // The job lines in name order, with the employee of each.
  struct JobLine {
    std::string name, emp_no;
    Decimal gross, tips;
  };
  std::vector<JobLine> lines;
  if (jobs) {
    for (job_lines->go_top(); !job_lines->eof(); job_lines->skip())
      lines.push_back({job_lines->get_string("NAME"), job_lines->get_string("EMP_NO"),
                       job_lines->get_number("GROSS"), job_lines->get_number("TIPS")});
    // The stable sort keeps lines with the same name in the order the table gave them.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const JobLine& a, const JobLine& b) { return a.name < b.name; });
  }

  if (co.usedepts) {
    std::set<long long> with_data;
    // A department counts as having data through the job lines' employees, using the department in
    // the employee table, or else through the department stored on each paycheck.
    if (jobs) {
      for (const JobLine& l : lines) {
        Employee e = find_employee(g.M(), l.emp_no);
        if (e.found) with_data.insert(e.dept.to_int());
      }
    } else {
      for (const Row& r : rows) with_data.insert(r.dept.to_int());
    }
    if (engine::Table* d = g.D()) {
      std::string dorder = d->order();
      d->set_order("deptname");
      // With departments 1, 2 and 3 and data for 1 and 3, just the description of 2 is listed, cut
      // to 20 characters.
      for (d->go_top(); !d->eof(); d->skip())
        if (!with_data.count(d->get_number("DEPTID").to_int()))
          w.idle_departments.push_back(d->get_string("DEPDESC").substr(0, 20));
      d->set_order(dorder);
    }
  }

  // Files a check under the warnings when it comes to zero or less. Gross and tips are parameters
  // because they come from a job line in one case and from the paycheck in the other; the
  // deductions are the paycheck's in both.
  auto zero_check = [&](const Row& r, const Decimal& gross, const Decimal& tips) {
    ZeroCheck z;
    z.name = framework::trim_right(r.name);
    z.emp_no = r.emp_no;
    z.gross = gross;
    z.tips = tips;
    z.income = r.income;
    z.deductions = r.deductions;
    // For example, gross 100.00 plus income 20.00 less deductions 120.00 gives 0.00 and is listed;
    // with deductions of 119.99 the check is 0.01 and is not.
    z.check = gross + z.income - z.deductions;  // the gross holds the tips already
    if (z.check.sign() > 0) return;
    // Looked up after the early return, so the two table searches are spent on listed checks
    // alone.
    z.department = department_text(g.D(), find_employee(g.M(), r.emp_no));
    w.zero_checks.push_back(std::move(z));
  };

  if (jobs) {
    // The map points into rows, which must not grow from here on. emplace keeps the first entry,
    // so an employee with several paychecks is represented by the first one in the walk's order.
    std::map<std::string, const Row*> by_employee;
    for (const Row& r : rows) by_employee.emplace(r.emp_no, &r);
    std::set<std::string> met;
    for (const JobLine& l : lines) {
      auto it = by_employee.find(l.emp_no);
      // A job line whose employee has no paycheck in this payroll is passed over, as there are no
      // deductions to set against it.
      if (it == by_employee.end()) continue;
      // Each line is tested with its own gross, so an employee with several job lines can appear
      // more than once.
      zero_check(*it->second, l.gross, l.tips);
      // insert reports true for the first line of an employee only, so a bad number is named once
      // however many lines there are.
      if (met.insert(l.emp_no).second && ssn_missing(it->second->ssno))
        w.bad_ssn.emplace_back(framework::trim_right(it->second->name));
    }
  } else {
    for (const Row& r : rows) {
      zero_check(r, r.gross, r.tips);
      if (ssn_missing(r.ssno)) w.bad_ssn.emplace_back(framework::trim_right(r.name));
    }
  }
  return w;
}

EarlierExport earlier_export(const std::string& folder, const std::string& name,
                             const engine::Settings& settings) {
  EarlierExport e;
  std::optional<std::string> path = find_export(folder, name);
  // No earlier file: the line names the file about to be made, and exists stays false.
  if (!path) {
    e.line = "Submitting file: " + name;
    return e;
  }
  // Set before the file is counted, so a file that yields no counts still shows as an earlier
  // export, with an empty line.
  e.exists = true;
  std::optional<PeriodCounts> c = count_export_periods(*path, settings);
  if (!c) return e;
  auto line = [](int n, const char* what) { return "Previous " + Decimal(n).str(4, 0) + what; };
  // Each test overwrites the one before. A file with 12 weekly and 3 monthly paychecks gives
  // "Previous    3  Monthly paychecks".
  if (c->weekly) e.line = line(c->weekly, "  Weekly paychecks");
  if (c->biweekly) e.line = line(c->biweekly, "  Bi-Weekly paychecks");
  if (c->semimonthly) e.line = line(c->semimonthly, "  Semi-Monthly paychecks");
  if (c->monthly) e.line = line(c->monthly, "  Monthly paychecks");
  return e;
}

void write_submit_dialog(DialogContext& c, engine::Table* job_lines) {
  const ReviewFrame f = dialog_frame(c);
  const PayrollDates d = dialog_dates(c);
  const bool termination = c.state.termination();

  static const char* const scripts =
      "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
      "function Warn1(text) {\r\n"
      "  if (my && !my.closed) my.close();\r\n"
      "  my = window.open('', 'WARNING', 'width=300,height=150');\r\n"
      "  my.document.write('<HTML><HEAD><TITLE>WARNING</TITLE></HEAD><BODY><FONT COLOR=\"red\">' + text +\r\n"
      "                    '</FONT><BR><BR>CLick anywhere in the main screen to close</BODY></HTML>');\r\n"
      "  my.document.close();\r\n"
      "  engaged = true;\r\n"
      "}\r\n"
      "function closeWarn1() { closeWarn(); }\r\n"
      "</SCRIPT>\r\n";
  write_review_head(f, "Wagora WEB - Exporting the Payroll Data", "disreex.htm", scripts);

  // Has to run before submit_warnings, which reads the stored gross; otherwise the zero checks
  // would be judged on old amounts.
  refresh_gross(c.tables);
  const Company co = c.tables.company();
  // The file name depends on the addendum, the first pay date and whether this is a termination
  // payroll, and the search for an earlier export uses exactly this name.
  const std::string name = export_file_name(c.ps.haddendum, first_paydate(c.tables.T()), termination);
  const EarlierExport earlier =
      earlier_export(c.tables.ws.settings.default_folder, name, c.tables.ws.settings);

  std::string s;
  s += common::layer("SubmitTitle", 30, 190,
                     "<IMG SRC=\"" + html_attr(f.picture("SubmitPayroll.gif")) + "\" BORDER=\"0\">");
  // The extra picture appears when a file was found, even if its contents could not be counted.
  if (earlier.exists)
    s += common::layer("Earlier", 520, 190,
                       "<IMG SRC=\"" + html_attr(f.picture("subm2.gif")) + "\" BORDER=\"0\">");
  s += common::layer("SubmitInfo", 30, 240,
                     "<SPAN STYLE=\"font-family:Tahoma; font-size:15px; font-weight:bold; color:#8b4513\">" +
                         html_text(earlier.line) + "</SPAN>");
  // The form takes its dates, filter and method from dialog_dates, the same values that go into
  // the link back to the grid.
  std::string form = "<FORM METHOD=\"POST\" ACTION=\"batchsend.dll\" NAME=\"batchsend\">\r\n";
  form += "<INPUT TYPE=\"image\" NAME=\"AllSave\" SRC=\"" + html_attr(f.picture("ButSubmitPayroll.gif")) +
          "\" BORDER=\"0\" ALT=\"Submit the payroll\">\r\n";
  form += common::hidden_field("hregister", c.ps.hregister) +
          common::hidden_field("haddendum", c.ps.haddendum) + common::hidden_field("hfilter", d.filter) +
          common::hidden_field("hcompany", c.ps.hcompany) + common::hidden_field("hworkdate", d.paydate) +
          common::hidden_field("henddate", d.enddate) + common::hidden_field("xxUname", c.ps.xxUname) +
          common::hidden_field("xxUpass", c.ps.xxUpass) + common::hidden_field("hstartdate", d.startdate) +
          common::hidden_field("cMethod", d.method) + "\r\n</FORM>\r\n";
  s += common::layer("SubmitForm", 30, 280, form);
  s += common::layer(
      "SubmitBack", 300, 280,
      picture_link(f, payroll_href(f, d, c.state.fsel ? "w" : "F"), "backpayr.jpg", "Back to payroll"));

  // Termination payrolls get no lists, and submit_warnings is not run for them. The form is
  // already in the page by now, so the lists have no effect on it.
  if (!termination) {
    const SubmitWarnings w = submit_warnings(c.tables, co, job_lines);
    std::string lists = "<DIV CLASS=\"review\">\r\n";
    // Each heading is written only when its list has entries; with no warnings the block stays
    // empty.
    if (!w.idle_departments.empty()) {
      lists +=
          "<P><B>Departments which do not have Payroll data:</B><BR>"
          "<FONT COLOR=\"red\">(Do NOT continue until you check this department data)</FONT><BR>\r\n";
      for (const std::string& dep : w.idle_departments)
        lists += html_text(framework::trim_right(dep)) + "<BR>\r\n";
      lists += "</P>\r\n";
    }
    if (!w.zero_checks.empty()) {
      lists +=
          "<P><B>Listed Employees might have NEGATIVE or ZERO AMOUNT checks! (Check their data before "
          "submitting)</B></P>\r\n" +
          zero_check_table(w.zero_checks);
    }
    if (!w.bad_ssn.empty()) {
      lists += "<P><B>Employees with invalid or missing SSN:</B><BR>\r\n";
      for (const std::string& n : w.bad_ssn) lists += html_text(n) + "<BR>\r\n";
      lists += "</P>\r\n";
    }
    lists += "</DIV>\r\n";
    s += common::layer("SubmitLists", 30, 340, lists);
  }
  // The layers are collected and sent in one write, after the head and before the tail that
  // completes the page.
  c.out.write(s);
  write_review_tail(f, true);
}

void DISPREEX(DialogContext& c) {
  const common::WorkAreas& areas = common::work_areas();
  // The result of find is passed on unchecked, because submit_warnings copes with a null table by
  // using the paychecks.
  write_submit_dialog(c, c.tables.ws.find(areas.NJOBDTEMP));
}

}  // namespace payroll
