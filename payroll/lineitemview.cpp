/*
 * Produces the detailed payroll report: one HTML block per paycheck, pay items on the left and
 * deductions on the right. LINEITEMVIEW reads the query, then takes its rows from the export of
 * the pay date if one is found, else from the current payroll. Both sources end in entry, which
 * turns a paycheck into a sort key and finished HTML through detail_block and block_html, and both
 * are sorted the same way. Rows of departments the user may not see are dropped on either path.
 * With no rows left, a warning page replaces the report.
 */
#include "payroll/lineitemview.h"

#include <algorithm>
#include <memory>

#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/error.h"
#include "framework/escape.h"
#include "framework/process.h"
#include "framework/text.h"
#include "payroll/exportfile.h"
#include "payroll/grid_state.h"
#include "payroll/paycalc.h"
#include "payroll/review_page.h"
#include "payroll/totals.h"

namespace payroll {

using framework::html_attr;
using framework::html_text;

namespace {

const Decimal kOvertime = *Decimal::parse("1.5");

// The order of the report: STR(DEPT,4) + NAME, as the payroll's tag deptemp keeps it.
std::string order_key(const Paycheck& p) { return p.dept.str(4, 0) + p.name; }

// The department fills four places, so 5 sorts before 12 although the keys are compared as text.
// Entries with equal keys keep the order in which the table gave them.
void sort_entries(std::vector<DetailEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DetailEntry& a, const DetailEntry& b) { return a.key < b.key; });
}

}  // namespace

// "123-45-6789" gives "XXX-XX-6789", the four characters from position 7. A text of seven
// characters or fewer gives the mask alone.
std::string masked_ssn(std::string_view ssn) {
  return "XXX-XX-" + std::string(ssn.size() > 7 ? ssn.substr(7, 4) : std::string_view());
}

// Builds the lines of one paycheck, still without HTML. The paycheck's own figures decide which
// pay lines appear. The rate of regular hours and the percent and rate of deductions come from the
// master record, the names of extra items and deductions from the company.
DetailBlock detail_block(const Paycheck& r, const Employee& emp, const Company& co) {
  DetailBlock b;
  b.heading = std::string(framework::trim_right(r.name)) + " ( " + masked_ssn(r.ssno) + ")";
  // Each line adds its figure to the listing sum: the salary, the hours, or the amount.
  auto line = [&](std::string label, const Decimal& units, const Decimal& rate, const Decimal& amount,
                  const Decimal& counted) {
    b.pay.push_back({std::move(label), units, rate, amount});
    // Hours and money meet in this sum, so it is not a pay total: 40 regular hours and 25.00 of
    // meals make 65.
    b.sum += counted;
  };

  const bool salaried = r.salaried();
  // Without a master record the rate is 1, so 40 regular hours print an amount of 40.00.
  const Decimal rate = emp.found ? emp.payrate : Decimal(1);
  // An hourly paycheck with regular pay but no hours is listed as a salary. Once it has hours it
  // gets the next line instead, and its regpay is not shown; the two lines exclude each other.
  if (!r.regpay.is_zero() && (r.hours.is_zero() || salaried))
    line("Salary", {}, r.regpay, r.regpay, r.regpay);
  if (!r.hours.is_zero() && !salaried) line("Regular Hours", r.hours, rate, money(r.hours * rate), r.hours);
  if (!r.otpay.is_zero()) {
    if (salaried) {
      line("OT Hours", r.hrsot, r.otrate, r.otpay, r.hrsot);
    } else {
      // For hourly pay the stored otpay only decides that the line appears. Rate and amount are
      // worked out from the master rate: 10.00 and 4 hours give 15.00 and 60.00.
      const Decimal ot = rate * kOvertime;
      line("OT Hours", r.hrsot, ot, money(r.hrsot * ot), r.hrsot);
    }
  }
  // The amount decides, so units or a rate without pay are not listed. An item the company has not
  // named is labelled PAY and its number.
  for (int n = kFirstExtra; n <= kLastExtra; ++n)
    if (!r.pay[n].is_zero())
      line(co.dpay[n].empty() ? "PAY" + std::to_string(n) : co.dpay[n], r.units[n], r.rate[n], r.pay[n],
           r.pay[n]);
  if (!r.other.is_zero())
    line(std::string(framework::trim(r.comment)), r.units_oth, r.rate_oth, r.other, r.other);
  if (!r.meals.is_zero()) line("MEALS", {}, {}, r.meals, r.meals);
  if (!r.tips.is_zero()) line("TIPS", {}, {}, r.tips, r.tips);
  if (!r.sick.is_zero()) line("Sick Pay", r.sickhrs, r.sickrate, r.sick, r.sick);
  if (!r.vac.is_zero()) line("Vacation", r.vachrs, r.vacrate, r.vac, r.vac);
  if (!r.holpay.is_zero()) line("Holiday Pay", r.holhrs, r.holrate, r.holpay, r.holpay);
  if (!r.noncash.is_zero()) line("Non Cash-Fringe", {}, {}, r.noncash, r.noncash);
  // The rate shown is twice the paycheck's own payrate, not the master's, and the amount is the
  // stored one.
  if (!r.dtpay.is_zero()) line("Double Time", r.hrsdt, r.payrate * Decimal(2), r.dtpay, r.dtpay);

  for (int n = 1; n <= kSlots; ++n) {
    // The sum takes the deduction even without a master record, but the line needs that record for
    // its percent and rate. Such a paycheck can have a sum and no deduction lines.
    b.sum += r.ded[n];
    if (!r.ded[n].is_zero() && emp.found) b.ded.push_back({co.dname[n], r.ded[n], emp.pcnt[n], emp.hrate[n]});
  }
  return b;
}

namespace {

// The figure is formatted to a fixed width, and the num style (white-space:pre, monospace) keeps
// leading blanks, so the decimal points line up.
std::string number_cell(const Decimal& d, int width) {
  return "<TD class=\"num\">" + html_text(d.str(width, 2)) + "</TD>";
}

std::string block_html(const DetailBlock& b) {
  std::string s =
      "<TABLE class=\"detail\" CELLSPACING=\"0\" CELLPADDING=\"2\">\r\n<TR><TD class=\"emp\" COLSPAN=\"9\">" +
      html_text(b.heading) +
      "</TD></TR>\r\n"
      "<TR><TH>Pay item</TH><TH>Hours</TH><TH>Rate</TH><TH>Amount</TH><TH></TH><TH>Deduction</TH>"
      "<TH>Amount</TH><TH>Percent</TH><TH>Rate</TH></TR>\r\n";
  // The two lists are unrelated and are paired by position only. Three pay items and five
  // deductions make five rows, the last two with blank pay cells; both branches must write four
  // cells a side to match the nine columns.
  const size_t n = std::max(b.pay.size(), b.ded.size());
  for (size_t i = 0; i < n; ++i) {
    static const PayLine noPay;
    static const DeductionLine noDed;
    const PayLine& pay = i < b.pay.size() ? b.pay[i] : noPay;
    const DeductionLine& ded = i < b.ded.size() ? b.ded[i] : noDed;
    // A row without a single figure is left out, label and all. An hourly OT line with no overtime
    // hours and a master rate of 0 is such a row when no deduction stands beside it.
    if (pay.units.is_zero() && pay.rate.is_zero() && pay.amount.is_zero() && ded.amount.is_zero() &&
        ded.percent.is_zero() && ded.hrate.is_zero())
      continue;
    s += "<TR>";
    if (i < b.pay.size())
      s += "<TD>" + html_text(pay.label) + "</TD>" + number_cell(pay.units, 8) + number_cell(pay.rate, 10) +
           number_cell(pay.amount, 10);
    else
      s += "<TD></TD><TD></TD><TD></TD><TD></TD>";
    s += "<TD class=\"gap\"></TD>";
    if (i < b.ded.size())
      s += "<TD>" + html_text(ded.name) + "</TD>" + number_cell(ded.amount, 10) +
           number_cell(ded.percent, 7) + number_cell(ded.hrate, 10);
    else
      s += "<TD></TD><TD></TD><TD></TD><TD></TD>";
    s += "</TR>\r\n";
  }
  return s + "</TABLE>\r\n";
}

// A paycheck with nothing to list still yields an entry, with empty HTML. It therefore counts as a
// row when LINEITEMVIEW chooses between the report and the warning page.
DetailEntry entry(const Paycheck& row, const Employee& emp, const Company& co) {
  const DetailBlock b = detail_block(row, emp, co);
  return {order_key(row), b.listed() ? block_html(b) : std::string()};
}

}  // namespace

// Lists the current payroll. A row that the department choice counts is prepared and grossed in
// the local copy, and nothing is stored here; a row it does not count is still listed, with its
// figures as read.
std::vector<DetailEntry> current_payroll_rows(const GridTables& g, const Company& co, long long dept,
                                              const Access& access) {
  const TotalsPolicy policy = totals_policy(TotalsKind::DetailReport, "A");
  RowChoice chosen;
  chosen.dept = dept;
  engine::Table& t = g.T();
  const RateScale scale = RateScale::of(t);
  EmployeeFinder employees(g.M());
  std::vector<DetailEntry> entries;
  // This order only settles ties, since sort_entries runs at the end. The sort has to wait because
  // preparing a row can change its department, which is part of the key.
  t.set_order("filetext");
  for (t.go_top(); !t.eof(); t.skip()) {
    Paycheck row = read_paycheck(t);
    if (!access.dept_ok(row.dept)) continue;
    const Employee emp = employees.find(framework::trim_right(row.emp_no));
    if (chosen.counts(row)) {
      prepare_paycheck(row, emp, co, policy, scale);
      gross_paycheck(row, co, policy);
      // The master may have moved the employee to a department the user does not see.
      if (!access.dept_ok(row.dept)) continue;
    }
    entries.push_back(entry(row, emp, co));
  }
  sort_entries(entries);
  return entries;
}

// Lists an export with its figures as stored, without the recomputation the current payroll gets.
// No value means the file could not be opened as a table; an empty list means it was read but held
// no row this user may see. The caller answers the two cases with different pages.
std::optional<std::vector<DetailEntry>> export_rows(const std::string& path, const engine::Settings& settings,
                                                    engine::Table& mast, const Company& co,
                                                    const Access& access) {
  std::unique_ptr<engine::Table> ex;
  try {
    ex = engine::Table::open(path, engine::OpenMode::Shared, settings, nullptr);
  } catch (const engine::RtError&) {
    return std::nullopt;  // not a table this program can read
  }
  if (!ex) return std::nullopt;
  EmployeeFinder employees(mast);
  std::vector<DetailEntry> entries;
  for (ex->go_top(); !ex->eof(); ex->skip()) {
    if (ex->deleted()) continue;
    const Paycheck row = read_paycheck(*ex);
    if (!access.dept_ok(row.dept)) continue;
    entries.push_back(entry(row, employees.find(framework::trim_right(row.emp_no)), co));
  }
  sort_entries(entries);
  return entries;
}

// ---- the program ---------------------------------------------------------------------

namespace {

// What the detail query asks for.
struct DetailQuery {
  PayrollDates dates;
  std::string origin;      // "" or "TALLYVIEW"
  std::string department;  // the totals page's department entry
};

// Brings the query into a form the rest of the page can use without further checks on dates,
// filter or method. A date that cannot be read becomes empty, and an empty pay date later means
// that no export is looked for.
DetailQuery read_detail_query(const common::PageState& s, std::string_view queryString, int epoch) {
  DetailQuery q;
  auto date = [&](const char* name) {
    std::optional<std::string> d = normalize_date(s.query_value(name), epoch);
    return d ? *d : std::string();
  };
  q.dates.paydate = date("paydate");
  q.dates.enddate = date("periodend");
  q.dates.startdate = date("periodstart");
  q.dates.filter = std::string(framework::trim(s.query_value("frequency")));
  // The size is tested first, so filter[0] is never read from an empty text. A lower-case "w" or a
  // longer text such as "WB" falls back to "A".
  if (q.dates.filter.size() != 1 ||
      std::string_view("AWBSM").find(q.dates.filter[0]) == std::string_view::npos)
    q.dates.filter = "A";
  q.dates.method = common::entry_method(queryString);
  if (q.dates.method != "B" && q.dates.method != "C") q.dates.method = "A";
  q.dates.selection = "F";
  q.origin = std::string(framework::trim(s.query_value("origin")));
  q.department = std::string(framework::trim(s.query_value("department")));
  return q;
}

const char* const kStyle =
    "<STYLE type=\"text/css\">\r\n"
    "TABLE.detail {font-family:Tahoma, Arial; font-size:12px; margin-bottom:24px}\r\n"
    "TABLE.detail TH {color:#006699; text-align:left; font-weight:normal; border-bottom:1px solid #9fb6cf}\r\n"
    "TABLE.detail TD.emp {color:#8b0000; font-weight:bold; font-size:13px; padding-top:6px}\r\n"
    "TABLE.detail TD.num {font-family:'Courier New', monospace; white-space:pre; text-align:right}\r\n"
    "TABLE.detail TD.gap {width:30px}\r\n"
    "</STYLE>\r\n";

std::string dates_layer(const DetailQuery& q) {
  std::string dates;
  // The period end is left out when empty, while the pay date label is written in either case.
  if (!q.dates.enddate.empty()) dates += "Period End: " + html_text(q.dates.enddate) + "&nbsp;&nbsp;&nbsp;";
  dates += "Pay Date: " + html_text(q.dates.paydate);
  return common::layer("DetailDates", 460, 200, "<SPAN class=\"paydate\">" + dates + "</SPAN>");
}

std::string back_link(const ReviewFrame& f, const DetailQuery& q) {
  return picture_link(f, payroll_href(f, q.dates, "F"), "backpayr.jpg", "Back to payroll");
}

void write_warning_page(const ReviewFrame& f, const DetailQuery& q) {
  write_review_head(f, "Wagora WEB - Detail Report Warning!", "lineitemview.htm", "");
  const std::vector<std::string> lines = {
      "There are no Payroll data entered, or", ".RDY exporting file is missing!",
      "Please, enter Payroll data and tryu again.", "If the problem persists, contact Orlenta Tech Support"};
  std::string s =
      common::layer("DetailWarnFrame", 200, 190,
                    "<IMG SRC=\"" + html_attr(f.picture("TableWarning.gif")) + "\" BORDER=\"0\">");
  // The message lines stand 20 apart, at 260, 280, 300 and 320, above the menu and the back link
  // at 430. A longer list would run into them after a few more lines.
  for (size_t i = 0; i < lines.size(); ++i)
    s += common::layer("DetailWarn" + std::to_string(i + 1), 250, 260 + 20 * static_cast<int>(i),
                       "<SPAN class=\"review\"><B>" + html_text(lines[i]) + "</B></SPAN>", 2);
  s += common::layer("DetailWarnMenu", 250, 430, common::main_menu_form(f.ps), 2);
  s += common::layer("DetailWarnBack", 400, 430, back_link(f, q), 2);
  f.out.write(s);
  write_review_tail(f, false);
}

void write_report_page(const ReviewFrame& f, const DetailQuery& q, const std::vector<DetailEntry>& entries) {
  write_review_head(f, "Wagora WEB - Payroll Detailed Report", "lineitemview.htm", kStyle);
  f.out.write(common::layer("DetailTitle", 30, 190,
                            "<IMG SRC=\"" + html_attr(f.picture("det2label.gif")) + "\" BORDER=\"0\">") +
              dates_layer(q));
  std::string s =
      "<DIV STYLE=\"position:absolute; left:30px; top:250px; width:940px\" ID=\"DetailList\">\r\n";
  for (const DetailEntry& e : entries) {
    s += e.html;
    // Long reports go out in pieces of a little over 64 KB, so the whole page is not held in one
    // string. The DIV opened above stays open across these writes and is closed with the last
    // piece.
    if (s.size() > 64 * 1024) {
      f.out.write(s);
      s.clear();
    }
  }
  // A query without an origin ends in the main menu; any other origin gets the link back to the
  // payroll.
  s += q.origin.empty() ? common::main_menu_form(f.ps) : back_link(f, q);
  s += "<BR><IMG SRC=\"" + html_attr(f.picture("lastline.gif")) + "\" BORDER=\"0\">\r\n</DIV>\r\n";
  f.out.write(s);
  write_review_tail(f, false);
}

}  // namespace

// Runs the page in a fixed order: read the query, collect the rows, close the tables, write the
// page.
void LINEITEMVIEW() {
  framework::Process& p = framework::P();
  common::Session& s = common::session();
  engine::Workspace& ws = common::workspace();
  GridTables g(ws, common::work_areas());
  const Access access = session_access();
  const DetailQuery q =
      read_detail_query(s.state, p.VARARRAY[framework::slot::kQueryString], ws.settings.epoch);
  const Company co = g.company();

  // The export of the pay date, when there is one; a query without a pay date has none.
  std::optional<std::string> exported;
  // The file name depends on the user, the pay date and whether the method is C, so termination
  // checks have an export of their own.
  if (!q.dates.paydate.empty())
    exported = find_export(export_folder(ws.settings),
                           export_file_name(p.CUSERID, q.dates.paydate, q.dates.method == "C"));
  std::vector<DetailEntry> rows;
  if (exported) {
    std::optional<std::vector<DetailEntry>> read = export_rows(*exported, ws.settings, g.M(), co, access);
    if (!read)
      common::WARNSOMETHINGWRONG({"Cannot Open .RDY file!", s.state.hregister == "1" ? "REGIS\\" : "DEMO\\"},
                                 s.state.hcompany);
    rows = std::move(*read);
  } else {
    // The department entry matters on this path only; rows of an export are limited by the user's
    // access alone.
    rows = current_payroll_rows(g, co, department_number(q.department), access);
  }
  // The entries already hold their finished HTML, so the tables can be closed before the first
  // byte of the page is written.
  ws.close_all();

  ReviewFrame f{p.NHOUT, s.state, p.WYEAR, p.YUSERAGENT};
  if (rows.empty())
    write_warning_page(f, q);
  else
    write_report_page(f, q, rows);
}

// The sign-in function and the query format must be set before run_page, which gets LINEITEMVIEW
// as the body of the page.
int lineitemview_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "lineitemview";
  options.query = common::DETAIL_QUERY;
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { LINEITEMVIEW(); });
}

}  // namespace payroll
