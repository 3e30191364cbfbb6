/*
 * Renders two HTML pages: the payroll with its pay and deduction lines, and the employees who have
 * no paycheck. Records are first turned into plain line structs, which decides what is shown;
 * separate helpers then lay these out as table rows. The payroll page is written piece by piece
 * while the payroll table is walked, with a master lookup for each paycheck shown. The other page
 * collects the paid employee numbers first, compares the master against them and is put together
 * as one string before it is written.
 */
#include "payroll/payroll_list.h"

#include <unordered_set>

#include "common/pages.h"
#include "framework/text.h"
#include "payroll/dialog_page.h"
#include "payroll/grid_html.h"
#include "payroll/grid_rows.h"

namespace payroll {

using namespace html;

namespace {

std::string whole(const Decimal& d) { return d.str(4, 0); }
std::string money10(const Decimal& d) { return d.str(10, 2); }

// A table row: the first `left` cells are texts, the others figures.
std::string cells(std::initializer_list<std::string> values, size_t left = 1) {
  std::string s = "<TR>";
  size_t i = 0;
  for (const std::string& v : values)
    s += (i++ < left ? "<TD>" : "<TD ALIGN=\"right\">") + html_text(framework::trim(v)) + "</TD>";
  return s + "</TR>\r\n";
}

std::string paycheck_table(const Paycheck& p, const std::vector<PayLine>& pay,
                           const std::vector<DeductionLine>& deductions) {
  std::string s =
      "<TABLE BORDER=\"1\" WIDTH=\"70%\" CELLSPACING=\"0\" CELLPADDING=\"2\">\r\n<TR><TH COLSPAN=\"4\" ALIGN=\"left\">" +
      html_text(std::string(framework::trim_right(p.name)) + "( " +
                std::string(framework::trim_right(p.emp_no)) + ")") +
      "</TH></TR>\r\n<TR><TD COLSPAN=\"4\"><B>All Payments</B></TD></TR>\r\n"
      "<TR><TH>Description</TH><TH>Units</TH><TH>Rate</TH><TH>Gross</TH></TR>\r\n";
  for (const PayLine& l : pay) {
    // A line without an amount gets an empty cell, which differs from an amount of 0, printed as a
    // figure.
    const std::string amount = l.amount ? money10(*l.amount) : std::string();
    // A confidential line keeps its description and units. An absent amount stays empty instead of
    // being masked, so "Regular Hours" shows "(Confidential)" once, for its rate.
    s += l.confidential
             ? cells({l.description, whole(l.units), "(Confidential)", l.amount ? "(Confidential)" : ""})
             : cells({l.description, whole(l.units), whole(l.rate), amount});
  }
  // The heading goes with the lines: a paycheck without deductions, or one whose employee has no
  // master record, gets no deduction part.
  if (!deductions.empty()) {
    s += "<TR><TD COLSPAN=\"4\"><B>Deductions</B></TD></TR>\r\n"
         "<TR><TH>Description</TH><TH>Deduction</TH><TH>Percent</TH><TH>Rate</TH></TR>\r\n";
    for (const DeductionLine& d : deductions)
      s += cells({d.caption, money10(d.amount), d.percent.str(7, 2), money10(d.hour_rate)});
  }
  return s + "</TABLE>\r\n<BR>\r\n";
}

// The payroll page holds this form twice, above and below the list, so the caller gives each its
// own name.
std::string list_back_form(const DialogContext& c, std::string_view name) {
  return "<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"" + std::string(name) + "\">\r\n" +
         image_button(c.grid, "backpayr", "backpayr.jpg", "Back to payroll") + "\r\n" + back_fields(c) +
         "</FORM>\r\n";
}

}  // namespace

// Lines print in the order they are added here. A line added without the last value takes
// confidential = false from PayLine, so a new line that must be hidden has to pass the flag.
std::vector<PayLine> pay_lines(const Paycheck& p, const Company& co, bool confidential) {
  std::vector<PayLine> v;
  const Decimal zero;
  auto any = [&](const Decimal& a, const Decimal& b, const Decimal& c) {
    return !a.is_zero() || !b.is_zero() || !c.is_zero();
  };
  v.push_back({"Salary", zero, zero, p.regpay, confidential});
  // Carries no amount, because the regular pay already stands on the "Salary" line above. Both
  // lines are added even when all their figures are 0.
  v.push_back({"Regular Hours", p.hours, p.payrate, std::nullopt, confidential});
  v.push_back({"OT Hours", p.hrsot, p.otrate, p.otpay});
  for (int n = kFirstExtra; n <= kLastExtra; ++n)
    if (any(p.units[n], p.rate[n], p.pay[n]))
      v.push_back({co.extra_caption(n), p.units[n], p.rate[n], p.pay[n]});
  if (any(p.units_oth, p.rate_oth, p.other))
    v.push_back({framework::trim(p.comment).empty() ? std::string("Other Pay")
                                                    : std::string(framework::trim(p.comment)),
                 p.units_oth, p.rate_oth, p.other});
  if (!p.meals.is_zero()) v.push_back({"MEALS", zero, zero, p.meals});
  if (!p.sickhrs.is_zero() || !p.sick.is_zero())
    v.push_back({"Sick Pay", p.sickhrs, p.sickrate, p.sick, confidential});
  if (!p.vachrs.is_zero() || !p.vac.is_zero())
    v.push_back({"Vacation", p.vachrs, p.vacrate, p.vac, confidential});
  if (!p.holhrs.is_zero() || !p.holpay.is_zero())
    v.push_back({"Holiday Pay", p.holhrs, p.holrate, p.holpay, confidential});
  if (!p.noncash.is_zero()) v.push_back({"Non Cash-Fringe", zero, zero, p.noncash});
  // Worked out from the pay rate, not taken from the paycheck's own double-time rate: a pay rate
  // of 15 gives 30.
  const Decimal dtRate = p.payrate * Decimal(2);
  // The pay rate is part of the test, so a paycheck with a rate of 15 and no double time still
  // gets this line, with 0 units.
  if (any(p.hrsdt, p.payrate, p.dtpay)) {
    v.push_back({"Double Time", p.hrsdt, dtRate, p.dtpay});
    v.back().confidential = confidential;  // its rate is the pay rate doubled
  }
  return v;
}

// Joins three sources by slot number: the amount from the paycheck, the caption from the company,
// and percent and hour rate as the master holds them now, not as figures kept with the paycheck.
// Amounts in slots 2 and 5 give two lines, in that order.
std::vector<DeductionLine> deduction_lines(const Paycheck& p, const Employee& emp, const Company& co) {
  std::vector<DeductionLine> v;
  if (!emp.found) return v;
  for (int n = 1; n <= kSlots; ++n)
    if (!p.ded[n].is_zero()) v.push_back({co.dname[n], p.ded[n], emp.pcnt[n], emp.hrate[n]});
  return v;
}

// Goes through the payroll once to collect its employee numbers, then through the master, so no
// search per employee is needed. The payroll's order is changed and its position left at the end;
// a caller that needs its place must save it first.
std::vector<MissingEmployee> missing_employees(const GridTables& g, const Access& access) {
  std::unordered_set<std::string> paid;
  engine::Table& t = g.T();
  const int fEmp = t.field_index("EMP_NO");
  t.set_order("");
  // Paychecks of all departments are collected, whatever the user may see, so an employee paid
  // under another department does not turn up as missing.
  for (t.go_top(); !t.eof(); t.skip()) paid.insert(std::string(t.raw(static_cast<size_t>(fEmp))));
  engine::Table& mast = g.M();
  const int mEmp = mast.field_index("EMP_NO");
  return eligible_entries<MissingEmployee>(
      mast, access,
      [&](engine::Table& m) { return !paid.count(std::string(m.raw(static_cast<size_t>(mEmp)))); },
      [](engine::Table& m) {
        const Employee e = read_employee(m);
        return MissingEmployee{
            e.emp_no, std::string(framework::trim_right(e.name)), e.period, e.paytype, e.dept, e.payrate};
      });
}

void DISPPRINTREP(DialogContext& c) {
  const Company co = c.tables.company();
  std::string s = "<HTML>\r\n<HEAD>\r\n<TITLE>Orlenta, Inc - Payroll Data Report</TITLE>\r\n" +
                  common::help_script(c.year, "printre.htm", "qanswer.htm") +
                  "</HEAD>\r\n<BODY BACKGROUND=\"/htm/pozadina.gif\">\r\n<A HREF=\"javascript:Help1()\">" +
                  img(c.grid, "Help.jpg", "ALT=\"Help\"") + "</A>\r\n<H2>Payroll Report</H2>\r\n<H3>" +
                  html_text("Data Until: " + c.state.enddate + ", Pay Date: " + c.state.workdate) +
                  "</H3>\r\n" + list_back_form(c, "backtop");
  c.out.write(s);
  engine::Table& t = c.tables.T();
  t.set_order("filetext");
  // One finder serves the whole walk and keeps the master in emp_no order until the function
  // returns, so the loop must not reorder that table.
  EmployeeFinder employees(c.tables.M());
  for (t.go_top(); !t.eof(); t.skip()) {
    const Paycheck p = read_paycheck(t);
    // Checked before the lookup, so a paycheck outside the user's departments costs no master
    // search.
    if (!c.access.dept_ok(p.dept)) continue;
    // If the number is not in the master, the paycheck still prints, with found false: no
    // deductions and nothing marked confidential.
    const Employee emp = employees.find(p.emp_no);
    c.out.write(paycheck_table(p, pay_lines(p, co, emp.confidential(c.grid.registered())),
                               deduction_lines(p, emp, co)));
  }
  c.out.write(list_back_form(c, "backbottom") + grid_footer(c.grid) + "</BODY>\r\n</HTML>\r\n");
}

void LISTLEFTOVERS(DialogContext& c) {
  write_dialog_head(c, "Wagora WEB - Missing Employees", "disreex.htm", "");
  std::string s =
      "<FONT SIZE=\"5\" COLOR=\"#8b4513\"><B>Employees Missing from Current Payroll<BR>" +
      html_text("Payroll at " + c.state.workdate) +
      "</B></FONT><BR><BR>\r\n<TABLE class=\"review\" BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"3\">\r\n"
      "<TR><TH>EMPNO</TH><TH>Employee Name</TH><TH>Dept</TH><TH>Employee Period</TH><TH>Employee Paytype</TH>"
      "<TH>Employee PayRate</TH></TR>\r\n";
  for (const MissingEmployee& m : missing_employees(c.tables, c.access))
    s += cells({m.emp_no, m.name, m.dept.str(4, 0), m.period, m.paytype, money10(m.payrate)}, 2);
  s += "</TABLE><BR>\r\n<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"leftovers\">\r\n" +
       image_button(c.grid, "AllSave", "backpayr.jpg", "Back to payroll") + "\r\n" +
       dialog_fields(c, {"hregister", "haddendum", "hfilter", "hcompany", "hworkdate", "henddate", "xxUname",
                         "xxUpass", "cMethod", "hstartdate", "hwchar"}) +
       "</FORM>\r\n";
  // layer() takes the finished content as one text, so the table and the form are complete before
  // anything of them is written.
  c.out.write(
      common::layer("leftovers", 30, 190, "<DIV class=\"review\" style=\"width:940px\">" + s + "</DIV>", 4));
  write_dialog_end(c);
}

}  // namespace payroll
