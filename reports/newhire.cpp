/*
 * Lists the employees newly hired as of a chosen pay date, for sending to a state agency.
 * NEW_HIRES first collects the pay dates of the pay history; without a posted date from that list
 * it shows the setup page and stops. With one, new_hires walks the employees and keeps those
 * is_new_hire accepts, the first hire's tax state picks the agency, and the same company lines,
 * agency and hires go to the page tables and to draw_pdf. The helpers that change an index order
 * put the old one back, except for the employee table, which stays in name order.
 */
#include "reports/newhire.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "framework/escape.h"
#include "framework/text.h"

namespace reports {

using framework::html_attr;
using framework::html_text;

const ReportSpec NEW_HIRE_REPORT = {"28", "tallybook28", "New Hires Report", "REPORT_OF_NEW_EMPLOYEES"};

namespace {

std::string trimmed(std::string_view s) { return std::string(framework::trim(s)); }
std::string text(const engine::Table& t, const char* field) { return trimmed(t.get_string(field)); }
std::string cut(std::string s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }
// A text the page and the PDF show: a blank text is one blank.
std::string or_blank(std::string s) { return framework::trim(s).empty() ? std::string(" ") : s; }

// Parses the agency text once, on the first call, and keeps the map for the life of the process. A
// line is split at tabs, the last field being what follows the last tab. Resizing to six lets a
// short line pass: "XX", tab, "Name" gives two fields, and the other four become single blanks.
// Extra fields are dropped, and of two lines with the same key the later one counts.
const std::map<std::string, Agency>& agencies() {
  static const std::map<std::string, Agency> table = [] {
    std::map<std::string, Agency> m;
    std::istringstream in(NEWHIRE_AGENCIES);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      size_t at = 0;
      for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        f.push_back(line.substr(at, tab - at));
      f.push_back(line.substr(at));
      f.resize(6);
      m[f[0]] = {or_blank(f[1]), or_blank(f[2]), or_blank(f[3]), or_blank(f[4]), or_blank(f[5])};
    }
    return m;
  }();
  return table;
}

}  // namespace

// Matches the trimmed state exactly, letter case included. An unknown state gives an empty Agency
// rather than an error, so the report still comes out, with blank lines under "Mail This Form
// To:".
Agency agency_of(std::string_view state) {
  auto it = agencies().find(std::string(framework::trim(state)));
  return it == agencies().end() ? Agency{} : it->second;
}

// Returns the distinct pay dates in the order of the tag, oldest first, as the trimmed field
// texts. Without a "dates" tag the list is empty, which the caller reports as no payroll records.
std::vector<std::string> pay_dates(engine::Table& history, int epoch) {
  std::vector<std::string> dates;
  std::string order = history.order();
  if (history.set_order("dates")) {
    // The tag begins with the pay date as yyyymmdd: after each date the walk goes on at the
    // first key of a later day, one look into the index per pay date.
    for (history.go_top(); !history.eof();) {
      std::string d = text(history, "DATE");
      if (std::find(dates.begin(), dates.end(), d) == dates.end()) dates.push_back(d);
      engine::Date day = engine::Date::ctod(d, epoch);
      // There is no next day to jump to, so the walk steps one record; without the step it would
      // stay here for ever.
      if (day.blank()) {
        history.skip();
        continue;
      }
      // 03/15/24 sets the lower limit to 20240316 with no upper one, so go_top lands on the next
      // pay date or at the end.
      history.set_scope(engine::Value((day + 1).dtos()), std::nullopt);
      history.go_top();
    }
    history.clear_scope();
  }
  history.set_order(order);
  return dates;
}

// Turns "03/15/24" into "2403", so that months compare as text. The year is taken from characters
// 7 and 8, which fits a two-digit year; a text under eight characters gives an empty string.
std::string year_month(std::string_view mmddyy) {
  std::string_view s = framework::trim(mmddyy);
  return s.size() >= 8 ? std::string(s.substr(6, 2)) + std::string(s.substr(0, 2)) : std::string();
}

// A new hire was hired 0 to 61 days before the pay date and got the first paycheck in the pay
// date's month. Hired 01/20/24 and first paid 02/02/24, an employee counts on 02/16/24 (27 days,
// months 2402 and 2402) but not on 03/01/24: 41 days would pass, 2402 against 2403 does not. So a
// hire can appear on several pay dates of the first paid month. A blank date or no paycheck gives
// false.
bool is_new_hire(std::string_view hired, std::string_view first_pay, std::string_view pay, int epoch) {
  engine::Date h = engine::Date::ctod(hired, epoch), p = engine::Date::ctod(pay, epoch);
  if (h.blank() || p.blank() || first_pay.empty()) return false;
  long long days = p - h;
  if (days < 0 || days > 61) return false;
  std::string first = year_month(first_pay);
  return first >= year_month(hired) && first == year_month(pay);
}

namespace {

// The new hires of a pay date, in name order.
std::vector<NewHire> new_hires(Frame& f, const std::string& pay) {
  engine::Workspace& ws = common::workspace();
  engine::Table& mast = ws[common::work_areas().NMASTER];
  engine::Table& det = ws[common::work_areas().NDETAILS];
  std::string det_order = det.order();
  det.set_order("dates9");
  mast.set_order("Names");
  const int name_width = mast.fields()[static_cast<size_t>(mast.field_index("NAME"))].len;
  std::vector<NewHire> v;
  for (mast.go_top(); !mast.eof(); mast.skip()) {
    std::string hired = text(mast, "STARTDATE");
    engine::Date h = engine::Date::ctod(hired, ws.settings.epoch),
                 p = engine::Date::ctod(pay, ws.settings.epoch);
    if (h.blank() || p - h < 0 || p - h > 61) continue;
    if (!f.department_ok(mast.get_number("DEPT").to_int())) continue;
    // The earliest paycheck: the pay history's key upper-cases the name, so the name is
    // looked up upper-cased too (a mixed-case name is found as well).
    std::string name = framework::ascii_upper(mast.get_string("NAME"));
    // The key has the name at full field width before the number; a trimmed name would put EMP_NO
    // in the wrong place and the seek would miss.
    name.resize(static_cast<size_t>(name_width), ' ');
    std::string first;
    if (det.seek(engine::Value(name + mast.get_string("EMP_NO")))) first = text(det, "DATE");
    if (!is_new_hire(hired, first, pay, ws.settings.epoch)) continue;
    v.push_back({text(mast, "SSN"), cut(mast.get_string("NAME"), 30), hired,
                 cut(mast.get_string("ADDRESS"), 25), text(mast, "CITY"), mast.get_string("STATE"),
                 mast.get_string("ZIP"), mast.get_string("REGIONLEVY")});
  }
  det.set_order(det_order);
  return v;
}

struct CompanyLines {
  std::string name, title, addr, city_line, phone, sui_id, fed_id;
};

// Gathers the sender's lines from the company record and, for the phone, from the customer table
// by company code. A table not open or a record not found leaves its lines empty.
CompanyLines company_lines(const Frame& f) {
  engine::Workspace& ws = common::workspace();
  CompanyLines c;
  if (engine::Table* co = ws.find(common::work_areas().NCOMPANY)) {
    co->go_top();
    if (!co->eof()) {
      c.name = cut(co->get_string("NAME"), 30);
      c.title = cut(co->get_string("TITLE"), 30);
      c.addr = cut(co->get_string("ADDR"), 30);
      c.city_line = text(*co, "CITY") + "  " + co->get_string("STATE") + "  " + co->get_string("ZIP");
      c.sui_id = text(*co, "SUI_ID");
      c.fed_id = text(*co, "FEDID");
    }
  }
  if (engine::Table* customers = ws.find(common::work_areas().NPAYARCUST)) {
    std::string order = customers->order();
    customers->set_order("payid");
    if (customers->seek(engine::Value(f.company))) c.phone = text(*customers, "PHONE");
    customers->set_order(order);
  }
  return c;
}

// Lists the dates newest first by walking them backwards, with the newest preselected. The option
// value is the date text itself, because NEW_HIRES compares the posted value with the list letter
// for letter.
void write_setup(const std::vector<std::string>& dates) {
  SetupPage setup;
  setup.employee_list = false;
  setup.labels = common::layer("label", 429, 213, picture("NewEmp2Label.jpg", "New employees"), 3) +
                 common::layer("frame", 326, 262, picture("tableA.gif"), 1);
  std::string options;
  for (auto it = dates.rbegin(); it != dates.rend(); ++it)
    options += "<OPTION VALUE=\"" + html_attr(*it) + "\"" + (it == dates.rbegin() ? " SELECTED" : "") + ">" +
               html_text(*it) + "</OPTION>\r\n";
  setup.choices =
      common::layer("paydates", 517, 286, "<SELECT NAME=\"RepDate\">\r\n" + options + "</SELECT>", 5) +
      common::layer("paydatelabel", 380, 289, "<SPAN class=\"choice\">Pay date:</SPAN>", 5);
  write_setup_page(setup);
}

std::string row4(std::string_view a, std::string_view b, std::string_view c, std::string_view d,
                 bool right_last = false) {
  return "<TR><TD>" + std::string(a) + "</TD><TD>" + std::string(b) + "</TD><TD>" + std::string(c) +
         "</TD><TD" + (right_last ? " ALIGN=\"right\"" : "") + ">" + std::string(d) + "</TD></TR>\r\n";
}

std::string company_block(const CompanyLines& c, const Agency& a, const std::string& pay) {
  auto line = [](std::string_view left, std::string_view right = {}) {
    return "<TR><TD COLSPAN=3>" + html_text(left) + "</TD><TD ALIGN=\"right\">" + html_text(right) +
           "</TD></TR>\r\n";
  };
  std::string spacer = "<TR><TD COLSPAN=4>&nbsp;</TD></TR>\r\n";
  std::string s = "<TABLE ALIGN=\"center\" WIDTH=\"800\" BORDER=0 CLASS=\"SubHeader\">\r\n";
  s += line(c.name, "+State Id: " + c.sui_id) + line(c.title, "+Fed Id: " + c.fed_id) + line(c.addr) +
       line(c.city_line, pay) + line(c.phone);
  s += spacer + spacer;
  s += line("Mail This Form To:") + line(a.name) + line(a.line1) + line(a.line2) + line(a.line3);
  if (!framework::trim(a.fax).empty()) s += spacer + spacer + line("Or fax to: " + a.fax);
  return s + "</TABLE>\r\n";
}

std::string hires_table(const std::vector<NewHire>& hires) {
  auto head = [](std::string_view t) { return "<FONT COLOR=\"brown\"><B>" + html_text(t) + "</B></FONT>"; };
  std::string rule = "<TR><TD COLSPAN=4><HR></TD></TR>\r\n";
  std::string s =
      "<TABLE ALIGN=\"center\" BORDER=2 BGCOLOR=\"lightgrey\" CELLPADDING=4><TR><TD>\r\n"
      "<TABLE ALIGN=\"center\" BORDER=0 WIDTH=\"800\" CLASS=\"normal\">\r\n" +
      rule;
  s += row4(head("SSN"), head("Last, First and Middle Initial  "), "", "");
  s += row4("", head("  Address, City  "), head("State, Zip"), head("Hire Date"), true);
  s += rule;
  for (const NewHire& h : hires) {
    s += "<TR CLASS=\"normal1\" BGCOLOR=\"lightgrey\"><TD>" + html_text(h.ssn) + "</TD><TD>" +
         html_text(h.name) + "</TD><TD></TD><TD ALIGN=\"right\">" + html_text(h.hired) + "</TD></TR>\r\n";
    s += "<TR CLASS=\"normal1\" BGCOLOR=\"lightgrey\"><TD></TD><TD>" + html_text(h.address + " " + h.city) +
         "</TD><TD>" + html_text(h.state + "   " + h.zip) + "</TD><TD></TD></TR>\r\n";
    s += rule;
  }
  return s + "</TABLE>\r\n</TD></TR></TABLE>\r\n";
}

// Draws with one row counter that say reads and that headings and next also move. say trims its
// text, so blanks at either end do not shift a column.
void draw_pdf(docout::PdfDocument& doc, const CompanyLines& c, const Agency& a, const std::string& pay,
              const std::vector<NewHire>& hires) {
  using docout::Units;
  const double columns[] = {1, 30, 130, 170};
  double row = 0;
  auto say = [&](std::string_view t, double column) {
    doc.at_say(framework::trim(t), row, column, Units::R, true);
  };
  // Leaves row two below the lower rule: started at 4 it draws to 7 and ends at 9, with the plain
  // font set for the hires.
  auto headings = [&] {
    doc.set_font("Times", 1, 11);
    say(rule_text('-', 150), 1);
    ++row;
    say("SSN", columns[0]);
    say("Last, First and Middle Initial", columns[1]);
    ++row;
    say(" ", columns[0]);
    say("Address, City", columns[1]);
    say("State, Zip", columns[2]);
    say("Hire Date", columns[3]);
    ++row;
    say(rule_text('-', 150), 1);
    row += 2;
    doc.set_font("Times", 0, 11);
  };
  // To be called before each row is drawn. The page can turn between the lines of one hire; the
  // new page has the headings but no title.
  auto next = [&] {
    if (past_last_row(doc, row)) {
      doc.new_page(letter_page('P'));
      row = 4;
      headings();
    }
  };

  doc.new_page(letter_page('P'));
  doc.set_font("Times", 1, 14);
  doc.center("Report of New Emplyees", 4, std::nullopt, Units::R, true);
  doc.center("Mail or Fax this form to your Designated State Agency", 5, std::nullopt, Units::R, true);
  row = 7;
  doc.set_font("Times", 1, 11);
  const std::pair<std::string, std::string> lines[] = {{c.name, "State Id: " + c.sui_id},
                                                       {c.title, "Fed Id: " + c.fed_id},
                                                       {c.addr, ""},
                                                       {c.city_line, pay},
                                                       {c.phone, ""}};
  for (const auto& [left, right] : lines) {
    say(left, 1);
    if (!right.empty()) say(right, 150);
    ++row;
  }
  row += 2;
  say("Mail This Form To:", 1);
  ++row;
  // A blank agency line still takes its row, so the headings start at row 21, or at 22 with a fax
  // line.
  for (const std::string& t : {a.name, a.line1, a.line2, a.line3}) {
    say(t, 1);
    ++row;
  }
  ++row;
  if (!framework::trim(a.fax).empty()) {
    say("Or fax to: " + a.fax, 1);
    ++row;
  }
  ++row;
  headings();
  for (const NewHire& h : hires) {
    next();
    say(h.ssn, columns[0]);
    say(h.name, columns[1]);
    say(h.hired, columns[3]);
    ++row;
    next();
    // The address may end in blanks, which say cannot remove once the city is joined on.
    say(trimmed(h.address) + " " + h.city, columns[1]);
    say(trimmed(h.state) + " " + trimmed(h.zip), columns[2]);
    ++row;
    next();
    say(rule_text('.', 200), 1);
    ++row;
  }
  ++row;
  next();
  // Set after next, since a page turn there ends with the plain font.
  doc.set_font("Times", 1, 11);
  say(rule_text('=', 88), 1);
}

}  // namespace

void NEW_HIRES(Frame& f) {
  engine::Table& det = common::workspace()[common::work_areas().NDETAILS];
  std::vector<std::string> dates = pay_dates(det, common::workspace().settings.epoch);
  if (dates.empty()) no_data({"No Payroll Records found!"});

  // Only a pay date of the list is a choice; anything else shows the setup page again.
  std::string pay = trimmed(f.posted("RepDate"));
  if (!f.go() || std::find(dates.begin(), dates.end(), pay) == dates.end()) {
    write_setup(dates);
    return;
  }
  f.set_report_date(engine::Date::ctod(pay, common::workspace().settings.epoch));

  std::vector<NewHire> hires = new_hires(f, pay);
  if (hires.empty()) no_data({"No Data for Report, date: " + pay});
  // One agency for the whole report, that of the first hire in name order; hires is not empty here
  // because no_data does not return.
  const Agency agency = agency_of(hires.front().tax_state);
  const CompanyLines company = company_lines(f);

  ReportPage page(f);
  page.body_attributes("BACKGROUND=\"" + html_attr(picture_url("pozadina.gif")) + "\"");
  page.styles(
      ".CompanyText {font-family:Arial; font-size:20pt; font-weight:bold; color:black}\r\n"
      ".SubHeader {font-family:Arial; font-size:16pt; font-weight:bold; color:black}\r\n"
      ".SubHeader1 {color:white}\r\n"
      ".normal {font-family:Arial; font-size:13pt}\r\n"
      ".normal1 {font-family:Arial; font-size:13pt; color:black}\r\n");
  page.title(
      "<TABLE ALIGN=\"center\" WIDTH=\"90%\" BORDER=0>\r\n"
      "<TR><TD CLASS=\"TitleText\" ALIGN=\"center\" COLSPAN=4>REPORT OF NEW EMPLOYEES</TD></TR>\r\n"
      "<TR><TD CLASS=\"CompanyText\" ALIGN=\"center\" COLSPAN=4>Mail or Fax this form to your Designated State "
      "Agency</TD></TR>\r\n"
      "<TR><TD CLASS=\"SubHeader1\">.</TD><TD CLASS=\"SubHeader1\">.</TD><TD CLASS=\"SubHeader1\">.</TD>"
      "<TD CLASS=\"SubHeader1\">.</TD></TR>\r\n</TABLE>\r\n<BR><BR>\r\n");
  page.choice("date18", f.CSTARTDATE);
  page.choice("date19", f.CENDDATE);
  // Without it the printable re-post would find no pay date in the list and end at the setup page.
  page.choice("RepDate", pay);
  page.put(company_block(company, agency, pay));
  page.put(hires_table(hires));
  page.finish([&](docout::PdfDocument& doc) { draw_pdf(doc, company, agency, pay, hires); });
}

int tallybook28_main(int argc, char** argv) { return run_report(argc, argv, NEW_HIRE_REPORT, NEW_HIRES); }

}  // namespace reports
