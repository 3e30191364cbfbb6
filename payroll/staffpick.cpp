/*
 * Turns a posted form into a page of employees to tick, or into a notice with a way back when
 * nobody matches. STAFFPICK drives it: the posted fields become a SelectionRequest, the payroll
 * and employee tables become a list of Candidate values, and one of two page writers sends the
 * HTML. The tables are closed between the second and third step, so the page writers work from
 * copied strings and the session's state. The request's filter decides who is listed, while its
 * method changes the controls, the help text and the hidden field passed on.
 */
#include "payroll/staffpick.h"

#include <cctype>
#include <unordered_set>

#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "common/tables.h"
#include "framework/escape.h"
#include "framework/process.h"
#include "framework/text.h"
#include "payroll/grid_state.h"
#include "payroll/lineitemview.h"
#include "payroll/review_page.h"

namespace payroll {

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace {

// A field that was not posted, one holding kNil and a blank one all come back as an empty string,
// so callers need a single test for "nothing given".
std::string field(const framework::FieldList& f, std::string_view name) {
  const std::string* v = f.find(name);
  return !v || *v == framework::kNil ? std::string() : std::string(framework::trim(*v));
}

// A date as the grid takes it: "MM/DD/YY"; a text that is no date is passed on as it
// came, for the grid to refuse.
std::string date_text(const std::string& given, int epoch) {
  // The fallback returns the text as given, so the result can be something other than a date and
  // must not be parsed without a check.
  std::optional<std::string> d = normalize_date(given, epoch);
  return d ? *d : given;
}

}  // namespace

// The order of the steps matters: later tests overwrite earlier choices, so the previous-data
// request beats the frequency and eic beats cMethod.
SelectionRequest read_selection_request(const framework::FieldList& posted, int epoch) {
  SelectionRequest r;
  std::string work = field(posted, "hWorkDate");
  // hWorkDate wins whenever it reads as a date. If neither field does, cPayDate's text is the one
  // passed on, trimmed.
  if (!normalize_date(work, epoch)) work = field(posted, "cPayDate");
  r.paydate = date_text(work, epoch);
  r.enddate = date_text(field(posted, "cEndDate"), epoch);
  r.startdate = date_text(field(posted, "cStartDate"), epoch);

  const std::string period = field(posted, "payperiod");
  // Just the first letter counts, in either case: "bi-weekly" gives "B", and an empty field gives
  // "A". The filter is therefore one character long, which the switch on r.filter[0] relies on.
  r.filter = period.empty() ? "A" : std::string(1, framework::ascii_upper(period[0]));
  // An image button posts its click position as name.x, so a nonzero number here means that button
  // was pressed. This must come after the payperiod step, or the frequency would replace the "@".
  if (!Decimal::val(field(posted, "previous.x")).is_zero()) r.filter = "@";
  switch (r.filter[0]) {
    case 'W':
      r.caption = "Weekly";
      break;
    case 'B':
      r.caption = "Bi-Weekly";
      break;
    case 'S':
      r.caption = "Semi-Monthly";
      break;
    case 'M':
      r.caption = "Monthly";
      break;
    case '@':
      r.caption = "Previous data";
      break;
    // "A" has no case of its own and gets its caption here.
    default:
      r.caption = "All type of Periods";
  }

  // A recognised eic decides the method by itself; cMethod is read when eic is something else or
  // absent.
  const std::string eic = field(posted, "eic");
  if (eic == "notrec")
    r.method = "A";
  else if (eic == "isrec")
    r.method = "B";
  else if (eic == "termrec")
    r.method = "C";
  else
    r.method = field(posted, "cMethod");
  // Clamps the method to A, B or C, so an empty or unknown cMethod becomes A. The page writers
  // compare against "C" without further checks.
  if (r.method != "B" && r.method != "C") r.method = "A";
  return r;
}

// Works in two passes: the employee numbers of the payroll's paychecks go into a set, then one
// walk over the employee table builds the list. Each red mark then costs a set lookup instead of a
// search in the paycheck table.
std::vector<Candidate> selection_candidates(const GridTables& g, const Access& access,
                                            std::string_view filter) {
  // Who has a paycheck already.
  std::unordered_set<std::string> paid;
  {
    engine::Table& t = g.T();
    common::KeepPlace keep(t);
    // The order of this walk does not matter, because the numbers go into a set and duplicates
    // from extra paychecks collapse.
    t.set_order("");
    const int empNo = t.field_index("EMP_NO");
    // Without an EMP_NO column the set stays empty, and the employees are still listed, with no
    // mark.
    if (empNo >= 0)
      for (t.go_top(); !t.eof(); t.skip()) paid.insert(std::string(t.raw(static_cast<size_t>(empNo))));
  }

  std::vector<Candidate> out;
  engine::Table& m = g.M();
  common::KeepPlace keep(m);
  // The list keeps the order of this walk and is not sorted afterwards, so this index decides the
  // order on the page.
  m.set_order("active");
  const int fEmp = m.field_index("EMP_NO"), fName = m.field_index("NAME"), fSsn = m.field_index("SSN"),
            fPeriod = m.field_index("PERIOD"), fDept = m.field_index("DEPT");
  // Number, name and period are indispensable; without one of them the result is empty and the
  // caller shows the notice page. SSN and DEPT may be absent: the number is then blank, and a
  // default Decimal goes to the department check.
  if (fEmp < 0 || fName < 0 || fPeriod < 0) return out;
  auto raw = [&](int i) { return i < 0 ? std::string() : std::string(m.raw(static_cast<size_t>(i))); };
  for (m.go_top(); !m.eof(); m.skip()) {
    const std::string period(framework::trim_right(raw(fPeriod)));
    // Tested before the filter, so that "A" leaves these two periods out as well.
    if (period == "T" || period == "I") continue;
    // Trailing blanks are already gone from the period, so a stored "W " matches the filter "W".
    if (filter != "A" && period != filter) continue;
    if (!access.dept_ok(fDept < 0 ? Decimal() : m.get_number(static_cast<size_t>(fDept)))) continue;
    Candidate c;
    const std::string empNo = raw(fEmp);
    c.emp_no = std::string(framework::trim_right(empNo));
    c.name = std::string(framework::trim_right(raw(fName)));
    c.period = period;
    c.ssn = raw(fSsn);
    // Looks up the untrimmed number, because the set holds the raw column text of the paycheck
    // table. With "12  " in the set, the trimmed "12" would not be found, so both columns must pad
    // their numbers alike.
    c.has_paycheck = paid.count(empNo) > 0;
    out.push_back(std::move(c));
  }
  return out;
}

// ---- the page ----------------------------------------------------------------------------

namespace {

// The link functions return false so the browser does not follow the "#" and jump to the top.
// Checkifc returns true, which lets each tick stand.
const char* const kScripts =
    "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
    "function selectall(f) {\r\n"
    "  for (var i = 0; i < f.elements.length; i++)\r\n"
    "    if (f.elements[i].type == 'checkbox') f.elements[i].checked = true;\r\n"
    "  return false;\r\n"
    "}\r\n"
    "function deselectall(f) {\r\n"
    "  for (var i = 0; i < f.elements.length; i++)\r\n"
    "    if (f.elements[i].type == 'checkbox') f.elements[i].checked = false;\r\n"
    "  return false;\r\n"
    "}\r\n"
    "// One employee per payroll of termination checks is advised, not enforced.\r\n"
    "function Checkifc(f, cMeth) { return true; }\r\n"
    "</SCRIPT>\r\n"
    "<STYLE type=\"text/css\">\r\n"
    "TABLE.pick {font-family:Tahoma, Arial; font-size:12px}\r\n"
    "TABLE.pick TD {padding:1px 8px}\r\n"
    "A.pick {font-family:Tahoma, Arial; font-size:12px; font-weight:bold; color:#1f4e79}\r\n"
    ".caption {font-family:Verdana; font-size:16px; font-weight:bold; color:#8b0000}\r\n"
    ".nobody {font-family:Tahoma, Arial; font-size:14px; font-weight:bold}\r\n"
    "</STYLE>\r\n";

const char* const kHelpSeveral =
    "<h1>Selecting employees</h1><p>Tick the employees who get a paycheck in this payroll and press "
    "Accept. You may select all or some of them now and add others later.</p><p>A red check mark "
    "marks an employee whose hours or salary were already entered for this payroll: ticking that "
    "employee again adds a further paycheck.</p>";
const char* const kHelpOne =
    "<h1>Selecting the employee</h1><p>A payroll of termination checks is made for one employee: "
    "select only one employee and press Accept.</p>";

// Writes in three steps because the banner goes straight to f.out: the text collected so far has
// to be sent first, or the banner would land ahead of the HTML head.
void write_head(const ReviewFrame& f) {
  std::string s = "<HTML>\r\n<HEAD>\r\n<TITLE>Wagora WEB - Warning!</TITLE>\r\n" +
                  common::special_alert_text() + common::help_script(f.year, "choice.htm", "qanswer.htm") +
                  kScripts +
                  "<STYLE type=\"text/css\">\r\n"
                  ".client {font-family:Tahoma; font-size:15px; font-weight:bold; color:#ffffff}\r\n"
                  "</STYLE>\r\n"
                  "</HEAD>\r\n<BODY>\r\n" +
                  common::container_open(f.browser);
  f.out.write(s);
  common::write_banner(f.out, common::banner_input(f.ps.hregister, 1));
  f.out.write(common::layer("clientline", 30, 152,
                            "<SPAN class=\"client\">" + html_text(client_line(f)) + "</SPAN>", 6));
}

// Both the address and the alternative text are escaped here, so callers pass them plain.
std::string picture(const ReviewFrame& f, std::string_view name, std::string_view alt) {
  return "<IMG SRC=\"" + html_attr(f.picture(name)) + "\" BORDER=\"0\" ALT=\"" + html_attr(alt) + "\">";
}

// Select all (not for termination checks), accept, deselect all.
std::string controls(const ReviewFrame& f, const SelectionRequest& r) {
  // Used twice in the same form, above and below the list. The links address document.staffpick,
  // which must stay the form name given in write_list_page.
  std::string s = "<TABLE><TR>";
  if (r.method != "C")
    s +=
        "<TD><A class=\"pick\" HREF=\"#\" onClick=\"return selectall(document.staffpick);\">Select all</A></TD>";
  s +=
      "<TD>" + common::image_button("aaa", "ButAccept.gif", "Accept") +
      "</TD>"
      "<TD><A class=\"pick\" HREF=\"#\" onClick=\"return deselectall(document.staffpick);\">Deselect all</A></TD>"
      "</TR></TABLE>\r\n";
  return s;
}

void write_list_page(const ReviewFrame& f, const SelectionRequest& r, const std::vector<Candidate>& list) {
  write_head(f);
  // The text is escaped twice, once for each place it sits in: js_string for the quoted script
  // string here, then html_attr when the whole call goes into onClick. Dropping either would let a
  // quote end the string or the attribute early.
  std::string help =
      "Sexy.info('" + js_string(r.method == "C" ? kHelpOne : kHelpSeveral) + "'); return false;";
  std::string s = common::layer("PickTitle", 30, 190, picture(f, "SelectEmployees.gif", "Select employees"));
  s += common::layer("PickCaption", 480, 198,
                     "<SPAN class=\"caption\">" + html_text(framework::ascii_upper(r.caption)) + "</SPAN>");
  s += common::layer(
      "PickHelp", 900, 190,
      "<A HREF=\"#\" onClick=\"" + html_attr(help) + "\">" + picture(f, "Question.jpg", "Help") + "</A>");
  s += "<DIV STYLE=\"position:absolute; left:30px; top:240px; width:940px\" ID=\"PickList\">\r\n"
       "<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"staffpick\">\r\n" +
       controls(f, r) + "<TABLE class=\"pick\" CELLSPACING=\"0\">\r\n";
  const std::string click = "return Checkifc(document.staffpick, '" + js_string(r.method) + "');";
  for (const Candidate& c : list) {
    // The employee travels in the box's name, not its value: number 12 posts as "Emp12" with "on".
    // Browsers leave unticked boxes out of the post, so the receiver sees just the chosen ones.
    s += "<TR><TD><INPUT TYPE=\"checkbox\" NAME=\"" + html_attr("Emp" + c.emp_no) +
         "\" VALUE=\"on\" onClick=\"" + html_attr(click) + "\"></TD><TD>" + html_text(c.name) + "</TD><TD>" +
         html_text(c.period) + "</TD><TD>" + html_text(masked_ssn(c.ssn)) + "</TD><TD>" +
         (c.has_paycheck ? picture(f, "RedCheck.gif", "Already in the payroll") : std::string()) +
         "</TD></TR>\r\n";
    // Sends the page in pieces of a little over 64 KB, so a long list does not pile up in memory.
    // The check follows a complete row, and clearing the buffer after the write keeps rows from
    // being sent twice.
    if (s.size() > 64 * 1024) {
      f.out.write(s);
      s.clear();
    }
  }
  // The hidden fields carry the dates, filter and method as read_selection_request settled them,
  // not as they were posted. They must come before the closing form tag to be submitted with the
  // ticks.
  s += "</TABLE>\r\n" + controls(f, r) + common::hidden_field("hregister", f.ps.hregister) +
       common::hidden_field("haddendum", f.ps.haddendum) + common::hidden_field("hcompany", f.ps.hcompany) +
       common::hidden_field("hnewdel", "F") + common::hidden_field("hworkdate", r.paydate) +
       common::hidden_field("henddate", r.enddate) + common::hidden_field("hstartdate", r.startdate) +
       common::hidden_field("hfilter", r.filter) + common::hidden_field("hwchar", "w") +
       common::hidden_field("xxUname", f.ps.xxUname) + common::hidden_field("xxUpass", f.ps.xxUpass) +
       common::hidden_field("cMethod", r.method) + "\r\n</FORM>\r\n</DIV>\r\n";
  f.out.write(s);
  write_review_tail(f, false);
}

void write_nobody_page(const ReviewFrame& f, const SelectionRequest& r) {
  write_head(f);
  const std::vector<std::string> lines = {"No Employees in MASTER database,",
                                          "or the selected Pay Period is wrong!",
                                          "Please, check the Pay Period you selected!"};
  std::string s = common::layer("PickFrame", 200, 190, picture(f, "TableWarning.gif", "Warning"));
  // The three lines stand at 260, 280 and 300, above the button at 340. A fifth line would reach
  // 340 and cover it.
  for (size_t i = 0; i < lines.size(); ++i)
    s += common::layer("PickNobody" + std::to_string(i + 1), 250, 260 + 20 * static_cast<int>(i),
                       "<SPAN class=\"nobody\">" + html_text(lines[i]) + "</SPAN>", 2);
  // The way back is a form instead of a link, so that the session fields and the method return to
  // the chooser by POST.
  s += common::layer(
      "PickBack", 250, 340,
      "<FORM METHOD=\"POST\" ACTION=\"choice.dll\" NAME=\"choice\">\r\n" +
          common::image_button("back", "ButBackChoice.gif", "Back") + "\r\n" +
          common::hidden_field("hregister", f.ps.hregister) +
          common::hidden_field("haddendum", f.ps.haddendum) +
          common::hidden_field("hcompany", f.ps.hcompany) + common::hidden_field("hselworkers", "S") +
          common::hidden_field("xxUname", f.ps.xxUname) + common::hidden_field("xxUpass", f.ps.xxUpass) +
          common::hidden_field("cMethod", r.method) + "\r\n</FORM>\r\n",
      2);
  f.out.write(s);
  write_review_tail(f, false);
}

}  // namespace

void STAFFPICK() {
  framework::Process& p = framework::P();
  engine::Workspace& ws = common::workspace();
  GridTables g(ws, common::work_areas());
  const SelectionRequest r = read_selection_request(p.AFIELDARRAY, ws.settings.epoch);
  const std::vector<Candidate> list = selection_candidates(g, session_access(), r.filter);
  // Must follow selection_candidates, which walks the open tables. The candidates own their
  // strings, so the page can be written afterwards.
  ws.close_all();

  const ReviewFrame f{p.NHOUT, common::session().state, p.WYEAR, p.YUSERAGENT};
  if (list.empty())
    write_nobody_page(f, r);
  else
    write_list_page(f, r, list);
}

int staffpick_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "staffpick";
  options.signin.function = common::Function::Payroll;
  // The sign-in is set to the Payroll function before run_page receives the page's work as a
  // callback.
  return common::run_page(argc, argv, options, [](common::Page&) { STAFFPICK(); });
}

}  // namespace payroll
