#include "reports/changes.h"

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "engine/table.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "payroll/picture.h"

namespace reports {

using framework::html_attr;
using framework::html_text;

const ReportSpec CHANGES_REPORT = {"24", "tallybook24", "Employee Changes", "CHANGES_EMPLOYEES",
                                   true, "myEmployee"};

namespace {

std::string trimmed(std::string_view s) { return std::string(framework::trim(s)); }
std::string text(const engine::Table& t, const char* field) { return trimmed(t.get_string(field)); }

std::string four(const engine::Decimal& d) { return d.str(4, 0); }

}  // namespace

std::vector<ChangeRow> change_rows(engine::Table& log, const std::string& employee, const engine::Date& first,
                                   const engine::Date& last, const std::function<bool(long long)>& dept_ok,
                                   bool& any) {
  std::vector<ChangeRow> rows;
  std::string order = log.order();
  if (employee.empty()) {
    log.set_order("datechg");
    log.set_scope(engine::Value(first.dtos()), engine::Value(last.dtos()));
  } else {
    std::string number = employee;
    number.resize(4, ' ');
    log.set_order("emp_no");
    log.set_scope(engine::Value(number + first.dtos()), engine::Value(number + last.dtos()));
  }
  any = false;
  for (log.go_top(); !log.eof(); log.skip()) {
    any = true;
    engine::Date d = log.get_date("DATECHG");
    if (d < first || d > last) continue;
    if (!employee.empty() && text(log, "EMP_NO") != employee) continue;
    engine::Decimal dept = log.get_number("DEPT");
    if (!dept_ok(dept.to_int())) continue;
    rows.push_back({text(log, "EMP_NO"), text(log, "NAME"), four(dept), text(log, "SSN"),
                    text(log, "USRNAME"), text(log, "WAGO_WEB"), text(log, "OLDVALUE"), text(log, "NEWVALUE"),
                    text(log, "DIFFER"), text(log, "DESCRIPT"), d});
  }
  log.clear_scope();
  log.set_order(order);
  return rows;
}

namespace {

struct Company {
  std::string title, address_line;
};

Company company_of() {
  Company c;
  if (engine::Table* co = common::workspace().find(common::work_areas().NCOMPANY)) {
    co->go_top();
    if (!co->eof()) {
      c.title = text(*co, "TITLE");
      c.address_line = c.title + ", " + text(*co, "ADDR") + ", " + text(*co, "CITY") + " " +
                       co->get_string("STATE") + co->get_string("ZIP");
    }
  }
  return c;
}

// The department's description, "" when the company has no such department.
std::string department_name(long long dept) {
  engine::Table* t = common::workspace().find(common::work_areas().NDEPARTMENT);
  if (!t) return {};
  std::string order = t->order();
  t->set_order("deptname");
  std::string name = t->seek(engine::Value(engine::Decimal(dept).str(4, 0))) ? text(*t, "DEPDESC") : "";
  t->set_order(order);
  return name;
}

void write_setup(Frame& f) {
  std::string today = long_date(engine::Date::today());
  SetupPage setup;
  setup.labels = common::layer("label", 300, 200, picture("TitleChgRep.jpg", "Employee changes"), 3) +
                 common::layer("frame", 180, 240, picture("tableB.jpg"), 1);
  setup.employee_left = 420;
  setup.employee_top = 290;
  setup.employee_style =
      "width:275px; border-radius:8px; background-color:#708090; color:white; font-weight:bold";
  auto label = [](std::string_view t) { return "<SPAN class=\"choice\">" + html_text(t) + "</SPAN>"; };
  setup.choices = common::layer("emplabel", 250, 293, label("Employee:"), 5) +
                  common::layer("fromlabel", 250, 333, label("From date:"), 5) +
                  common::layer("from", 420, 330, date_input("date18", today), 5) +
                  common::layer("tolabel", 250, 373, label("To date:"), 5) +
                  common::layer("to", 420, 370, date_input("date19", today), 5) +
                  common::layer("hired", 250, 410,
                                "<INPUT TYPE=\"checkbox\" NAME=\"allhired\"> " +
                                    picture("TitleHired.jpg", "Hired employees", "ALIGN=absmiddle"),
                                5);
  write_setup_page(setup);
}

std::string from_to(const engine::Date& first, const engine::Date& last) {
  return "From: " + long_date(first) + " To: " + long_date(last);
}

void draw_pdf(docout::PdfDocument& doc, const std::string& company_line, const std::string& range,
              const std::vector<ChangeRow>& rows) {
  using docout::Units;
  double row = 0;
  auto page_top = [&](bool again) {
    doc.new_page(letter_page('L'));
    doc.set_font("Times", 1, 14);
    doc.at_say("Employee Changes Report", 2, 20, Units::R, true);
    doc.at_say(company_line, 3, 20, Units::R, true);
    doc.at_say(range, 4, 20, Units::R, true);
    doc.set_font("Times", 1, 7);
    const std::pair<const char*, double> heads[] = {{"EMPNO", 1},
                                                    {"Employee Name", 10},
                                                    {"Dept", 35},
                                                    {"SSN", 45},
                                                    {"Username", 55},
                                                    {"P/W", 75},
                                                    {"Date", 82},
                                                    {"OLD value", 97},
                                                    {"NEW value", again ? 127.0 : 128.0},
                                                    {"Difference", again ? 157.0 : 158.0},
                                                    {"Description", 182}};
    for (const auto& [t, c] : heads) doc.at_say(t, 5, c, Units::R, true);
    doc.at_say(rule_text('=', 180), 6, 1, Units::R, true);
    doc.set_font("Times", 0, 7);
    row = 7;
  };
  page_top(false);
  for (const ChangeRow& r : rows) {
    const std::pair<std::string, double> cells[] = {{r.emp_no, 1},
                                                    {r.name, 10},
                                                    {r.dept, 35},
                                                    {r.ssn, 45},
                                                    {r.user, 55},
                                                    {r.source, 75},
                                                    {long_date(r.date), 82},
                                                    {r.old_value, 97},
                                                    {r.new_value, 127},
                                                    {r.difference, 157},
                                                    {r.description, 182}};
    for (const auto& [t, c] : cells)
      if (!t.empty()) doc.at_say(t, row, c, Units::R, true);
    ++row;
    if (row > 47) page_top(true);
  }
  ++row;
  doc.set_font("Times", 1, 7);
  doc.at_say(rule_text('=', 180), row, 1, Units::R, true);
}

std::string change_table(const std::vector<ChangeRow>& rows) {
  const char* heads[] = {"EMP_NO", "Employee NAME", "DEPT",      "SSN",        "Username",   "P/W",
                         "DATE",   "OLD Value",     "NEW Value", "Difference", "Description"};
  std::string s =
      "<TABLE ALIGN=\"center\" BORDER=2 BGCOLOR=\"lightgrey\"><TR><TD>\r\n"
      "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2 STYLE=\"font-family:Arial; font-size:9px\">\r\n<TR>";
  for (const char* h : heads) s += "<TD><FONT COLOR=\"#B40404\"><B>" + std::string(h) + "</B></FONT></TD>";
  s += "</TR>\r\n<TR><TD COLSPAN=11><HR></TD></TR>\r\n";
  auto cell = [](const std::string& t, bool dark = false) {
    return std::string("<TD") + (dark ? " BGCOLOR=\"darkgray\"" : "") + ">" +
           (t.empty() ? std::string("&nbsp;") : html_text(t)) + "</TD>";
  };
  for (const ChangeRow& r : rows)
    s += "<TR>" + cell(r.emp_no, true) + cell(r.name, true) + cell(r.dept) + cell(r.ssn) + cell(r.user) +
         cell(r.source) + cell(r.date.dtoc()) + cell(r.old_value) + cell(r.new_value) + cell(r.difference) +
         cell(r.description) + "</TR>\r\n";
  return s + "</TABLE>\r\n</TD></TR></TABLE>\r\n";
}

std::string hired_cards(const Frame& f, const engine::Date& first, const engine::Date& last) {
  engine::Workspace& ws = common::workspace();
  engine::Table& mast = ws[common::work_areas().NMASTER];
  std::string order = mast.order();
  mast.set_order("emp_no");
  std::string s = "<TABLE BORDER=1 WIDTH=\"800\" ALIGN=\"center\" BGCOLOR=\"#CCCCFF\">\r\n";
  const char* labels =
      "Emp_No<BR>NAME<BR>Address<BR>City<BR>State<BR>Zip<BR>Phone<BR>Date Hired<BR>Terminated<BR>Birth "
      "Date<BR>Email<BR>Title<BR>Department<BR>SSN<BR>Pay Period<BR>Pay Type<BR>PayRate<BR>Last Raised";
  for (mast.go_top(); !mast.eof(); mast.skip()) {
    if (f.employee && text(mast, "EMP_NO") != f.WHICHEMP) continue;
    long long dept = mast.get_number("DEPT").to_int();
    if (!f.department_ok(dept)) continue;
    engine::Date hired = engine::Date::ctod(mast.get_string("STARTDATE"), ws.settings.epoch);
    if (hired.blank() || hired < first || hired > last) continue;
    std::vector<std::string> values = {text(mast, "EMP_NO"), text(mast, "NAME"),  text(mast, "ADDRESS"),
                                       text(mast, "CITY"),   text(mast, "STATE"), text(mast, "ZIP"),
                                       text(mast, "PHONE")};
    std::string v;
    for (const std::string& x : values) v += html_text(x) + "<BR>";
    v += "<FONT COLOR=\"brown\"><B>" + html_text(text(mast, "STARTDATE")) + "</B></FONT><BR>";
    for (const std::string& x :
         {text(mast, "ENDDATE"), text(mast, "BIRTHDATE"), text(mast, "EMAIL"), text(mast, "TITLE"),
          department_name(dept), text(mast, "SSN"), text(mast, "PERIOD"), text(mast, "PAYTYPE"),
          trimmed(payroll::picture(mast.get_number("PAYRATE"), "####,###.##"))})
      v += html_text(x) + "<BR>";
    v += html_text(text(mast, "LASTRAISE"));
    s += "<TR><TD WIDTH=\"30%\" ALIGN=\"right\" STYLE=\"font-size:18px\"><FONT COLOR=\"#B40404\">" +
         std::string(labels) + "</FONT></TD><TD WIDTH=\"70%\" ALIGN=\"left\" STYLE=\"font-size:18px\">" + v +
         "</TD></TR>\r\n";
  }
  mast.set_order(order);
  return s + "</TABLE>\r\n";
}

}  // namespace

void EMPLOYEE_CHANGES(Frame& f) {
  // A date left out is today; one that is not a date shows the setup page again.
  engine::Date today = engine::Date::today();
  engine::Date first = f.CSTARTDATE.empty() ? today : f.start;
  engine::Date last = f.CENDDATE.empty() ? today : f.end;
  if (!f.go() || first.blank() || last.blank()) {
    write_setup(f);
    return;
  }

  engine::Table& log = common::workspace()[common::work_areas().NFILECHGS];
  bool any = false;
  std::vector<ChangeRow> rows = change_rows(
      log, f.WHICHEMP, first, last, [&](long long d) { return f.department_ok(d); }, any);
  if (!any) {
    std::vector<std::string> lines = {"No Data Found"};
    if (!f.WHICHEMP.empty()) lines.push_back("Selected Employee: " + f.WHICHNAME);
    no_data(lines);
  }

  const Company company = company_of();
  const std::string range = from_to(first, last);
  const bool hired = f.posted("allhired") == "on";
  ReportPage page(f);
  page.no_printable();
  page.choice("date18", long_date(first));
  page.choice("date19", long_date(last));
  if (hired) {
    page.title(
        "<TABLE ALIGN=\"center\" BORDER=0>\r\n<TR><TD ALIGN=\"center\"><B>Employe Changes Report</B></TD></TR>\r\n"
        "<TR><TD ALIGN=\"center\">" +
        html_text(company.title) + "</TD></TR>\r\n<TR><TD ALIGN=\"center\">" + html_text(range) +
        "</TD></TR>\r\n</TABLE>\r\n");
    page.put(hired_cards(f, first, last));
  } else {
    if (rows.empty()) {
      if (!f.WHICHEMP.empty())
        no_data_home({"No Data for Selected Employee:", "EMP_NO: " + f.WHICHEMP, "NAME= " + f.WHICHNAME, " ",
                      "Click Browse BACK and select another Employee",
                      "or click HOME button to start from the beggining"});
      no_data_home({"No Data found!", " ", "Click Browse BACK and make another selection",
                    "or click HOME button to start from the beggining"});
    }
    page.styles(
        ".TitleText {font-family:Arial; font-size:20pt; font-weight:bold; color:gray; border-top:2px solid black; "
        "border-bottom:2px solid black}\r\n"
        ".CompanyText {font-family:Arial; font-size:16pt; font-weight:bold}\r\n");
    page.title(title_block("Employee Changes Report", {company.title, range}));
    page.put(change_table(rows));
  }
  const std::string company_line = hired ? company.address_line : company.title;
  page.finish([&](docout::PdfDocument& doc) { draw_pdf(doc, company_line, range, rows); });
}

int tallybook24_main(int argc, char** argv) {
  return run_report(argc, argv, CHANGES_REPORT, EMPLOYEE_CHANGES);
}

}  // namespace reports
