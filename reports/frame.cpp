/*
 * Runs a report program from the request to the finished page and builds the pieces that its pages
 * share. run_report fills the process's Frame from the sign-in and the posted fields, then hands
 * it to the report's work function. That function can write a setup page or fill a ReportPage,
 * whose finish makes the workbook and the PDF before it writes HTML, so that links appear only for
 * documents that were made. Many helpers read the Frame through frame() instead of taking it as an
 * argument, so they depend on run_report having filled it.
 */
#include "reports/frame.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/webusers.h"
#include "docout/xlsx_export.h"
#include "engine/error.h"
#include "engine/table.h"
#include "framework/errorsys.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"

namespace reports {

using framework::html_attr;
using framework::html_text;

Frame& frame() { return framework::P().part<Frame>(); }

// A field that was not posted and one that holds kNil both read as "", so callers cannot tell them
// from an empty field.
std::string Frame::posted(std::string_view name) const {
  const std::string* v = framework::P().AFIELDARRAY.find(name);
  return !v || *v == framework::kNil ? std::string() : *v;
}

// Both file names are built from company and spec, so these must be set first. Calling this again
// with another date changes both names together, which keeps the links and the files in step.
void Frame::set_report_date(const engine::Date& date) {
  RPTDATE = date.blank() ? engine::Date::today() : date;
  pdf_name = pdf_file_name(company, RPTDATE, spec.id);
  workbook_name = workbook_file_name(company, RPTDATE, spec.id, spec.file_title);
}

// Department 0 passes for every user without a call to DEPT_OK, which decides on all other
// numbers.
bool Frame::department_ok(long long dept) const { return dept == 0 || common::DEPT_OK(dept); }

namespace {

std::string trimmed(std::string_view s) { return std::string(framework::trim(s)); }

// An empty string fails, and so do signs and blanks. read_report_date relies on this before it
// calls std::stoi, which throws when it finds no number.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The frame's values, once the tables are open and the sign-in verified.
void derive(Frame& f, common::Page& page) {
  framework::Process& p = framework::P();
  f.page = &page;
  f.employee = page.signin.kind == proof::SigninKind::Employee;
  f.company = framework::ascii_upper(p.CUSERID);
  f.LLOCAL = common::session().LLOCAL;
  f.CPRESS = trimmed(f.posted("hPressed"));
  f.LLAGAIN = trimmed(f.posted("lAgain"));

  if (f.employee) {
    // The sign-in decides here, and a posted employee field is ignored.
    f.WHICHEMP = page.signin.subject;
  } else {
    std::string choice = f.posted(f.spec.employee_field);
    // The list posts the number, two blanks and the name, so "12  NAME" is cut to "12  " and
    // trimmed to "12". The entry for all employees begins with "___" and gives "", as does a field
    // that was not posted. An empty WHICHEMP therefore means that no single employee is chosen.
    f.WHICHEMP = choice.compare(0, 3, "___") == 0 ? std::string() : trimmed(choice.substr(0, 4));
  }
  f.WHICHNAME = f.WHICHEMP.empty() ? std::string() : common::GETNAME(f.WHICHEMP);

  f.CSTARTDATE = trimmed(f.posted("date18"));
  f.CENDDATE = trimmed(f.posted("date19"));
  // Text that read_report_date refuses gives a blank date, so the report's work must expect blank
  // start and end values. The trimmed text stays in CSTARTDATE and CENDDATE.
  f.start = read_report_date(f.CSTARTDATE);
  f.end = read_report_date(f.CENDDATE);

  // Stays blank when the table is not open or has no rows; set_report_date then takes today.
  engine::Date latest;
  if (engine::Table* det = common::workspace().find(common::work_areas().NDETAILS))
    latest = latest_pay_date(*det);
  f.set_report_date(latest);
}

}  // namespace

int run_report(int argc, char** argv, const ReportSpec& spec, const ReportWork& work) {
  // A string_view need not end in a zero byte, so the program name is copied into a string that
  // lives until run_page returns.
  std::string name(spec.program);
  common::PageOptions o;
  o.name = name.c_str();
  // Employee sign-ins are accepted only for reports whose spec sets employee_board.
  o.signin.kinds = common::WEB_KINDS | (spec.employee_board ? common::EMPLOYEE_KIND : 0u);
  o.signin.function = common::Function::Reports;
  // Clears the company's earlier PDFs before this run makes its own. Workbooks stay, since only
  // names ending in .pdf match.
  o.before_open = [] { DELETE_PDF(); };
  return common::run_page(argc, argv, o, [&](common::Page& page) {
    Frame& f = frame();
    // The spec must be in the Frame before derive runs, because derive reads the employee field
    // from it and builds the document names with its id and file title.
    f.spec = spec;
    derive(f, page);
    work(f);
  });
}

// ---- names and dates ----

namespace {

// A blank date also gives eight characters, so the date part of a file name keeps its width.
std::string ymd(const engine::Date& d) { return d.blank() ? std::string("00000000") : d.dtos(); }

}  // namespace

// Code "abc", 15 March 2024 and id "25" give "ABC_20240315_R25.pdf". The same company, date and
// report give the same name again, so a later run replaces the file. delete_company_pdfs finds
// files by the leading code and the .pdf ending, so a change to either must be made there too.
std::string pdf_file_name(std::string_view code, const engine::Date& date, std::string_view id) {
  return framework::ascii_upper(code) + "_" + ymd(date) + "_R" + std::string(id) + ".pdf";
}

// Adds the title to the parts used for the PDF: with the title "Inactive Employees" and id "26",
// code "abc" and 15 March 2024 give "ABC_20240315_R26_INACTIVE_EMPLOYEES.XLSX".
std::string workbook_file_name(std::string_view code, const engine::Date& date, std::string_view id,
                               std::string_view title) {
  std::string t = framework::ascii_upper(title);
  for (char& c : t)
    if (c == ' ') c = '_';
  return framework::ascii_upper(code) + "_" + ymd(date) + "_R" + std::string(id) + "_" + t + ".XLSX";
}

engine::Date read_report_date(std::string_view text) {
  std::string_view s = framework::trim(text);
  // The length test comes first so that s[2] and s[5] exist. Month and day need two digits each:
  // "03/15/2024" and "03/15/24" pass, while "3/15/2024" fails because s[2] is a digit.
  if (s.size() < 8 || s[2] != '/' || s[5] != '/') return {};
  std::string_view mm = s.substr(0, 2), dd = s.substr(3, 2), yy = s.substr(6);
  if (!all_digits(mm) || !all_digits(dd) || !all_digits(yy) || (yy.size() != 2 && yy.size() != 4)) return {};
  int year = std::stoi(std::string(yy));
  // Two-digit years from 90 up belong to the 1900s and the rest to the 2000s: 90 becomes 1990 and
  // 89 becomes 2089.
  if (yy.size() == 2) year += year >= 90 ? 1900 : 2000;
  return engine::Date::from_ymd(year, std::stoi(std::string(mm)), std::stoi(std::string(dd)));
}

// A blank date keeps the ten-character shape of mm/dd/yyyy, with blanks in place of the digits.
std::string long_date(const engine::Date& d) {
  if (d.blank()) return "  /  /    ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month(), d.day(), d.year());
  return buf;
}

// Takes the date of the last row in the order "dates". If that order cannot be set or the table is
// empty, the result is blank. The caller's order is put back afterwards, but not its current row.
engine::Date latest_pay_date(engine::Table& history) {
  std::string order = history.order();
  engine::Date d;
  if (history.set_order("dates")) {
    history.go_bottom();
    if (!history.eof()) d = engine::Date::ctod(history.get_string("DATE"), 1990);
  }
  history.set_order(order);
  return d;
}

// ---- the company's old documents ----

int delete_company_pdfs(const std::string& folder, std::string_view code) {
  // The code serves as a name prefix below, and an empty prefix would match every PDF in the
  // folder, so a code that fails the check removes nothing.
  if (!proof::valid_company_code(code)) return 0;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    // The name must have room for the code and for ".pdf" without overlap: with a three-character
    // code, names shorter than seven characters are skipped. This also keeps the substr calls
    // below inside the name.
    if (name.size() < code.size() + 4) continue;
    if (!framework::iequals(name.substr(0, code.size()), code)) continue;
    if (!framework::iequals(name.substr(name.size() - 4), ".pdf")) continue;
    std::string path = (folder.empty() ? std::string(".") : folder) + "/" + std::string(name);
    struct stat st {};
    // Only the company's own files: never what a link points at.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A file that cannot be removed is passed over without an error; the result counts only those
    // that are gone.
    if (unlink(path.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

void DELETE_PDF() { delete_company_pdfs(".", framework::P().CUSERID); }

// ---- pieces of report pages ----

namespace {

// The employee's report trio: company code, employee number, proof.
struct Trio {
  std::string id, user, pass;
};

// On an employee's board the values come from the verified sign-in and the process, otherwise from
// the session's page state.
Trio trio() {
  const Frame& f = frame();
  if (f.employee && f.page) return {f.company, f.page->signin.subject, framework::P().XUPASS};
  const common::PageState& st = common::session().state;
  return {st.xUserID, st.xUser, st.xUserPass};
}

}  // namespace

// A plain link posts no form fields, so the sign-in state travels in the query. The result is not
// yet escaped for HTML; callers put it through html_attr.
std::string document_href(std::string_view file_name) {
  const Frame& f = frame();
  const common::PageState& st = common::session().state;
  std::string query;
  if (f.employee && f.page) {
    // An employee's link carries the sign-in id in the name field and the employee's
    // proof in the proof field.
    query = proof::make_query(
        {f.company + f.page->signin.subject, framework::P().XUPASS, "1", f.company, st.hcompany});
  } else {
    query = common::page_state_query(st);
  }
  return "./" + framework::url_component(file_name) + "?" + query;
}

// The forms built here include these fields because the next request knows the session only from
// what is posted with it. The fields hssn and Emp_no go out with fixed zeros and never hold an
// employee's numbers.
std::string state_fields() {
  const common::PageState& st = common::session().state;
  Trio t = trio();
  return common::page_state_hidden_fields(st) + common::employee_hidden_fields(st) +
         common::hidden_field("xUserID", t.id) + common::hidden_field("xUser", t.user) +
         common::hidden_field("xUserPass", t.pass) + common::hidden_field("hssn", "000000000") +
         common::hidden_field("Emp_no", "0000");
}

// Turns the stored name into display text: one trailing "*" is dropped, and underscores and
// apostrophes become blanks, so "NORTH_SIDE*" gives "NORTH SIDE".
std::string company_name() {
  std::string s = common::session().state.hcompany;
  if (!s.empty() && s.back() == '*') s.pop_back();
  for (char& c : s)
    if (c == '_' || c == '\'') c = ' ';
  return trimmed(s);
}

std::string picture_url(std::string_view name) {
  return common::picture_folder(common::page_year()) + std::string(name);
}

// The alt text is escaped, but extra is appended as it stands and must be finished attribute
// markup. An empty alt leaves the attribute out.
std::string picture(std::string_view name, std::string_view alt, std::string_view extra) {
  std::string s = "<IMG SRC=\"" + html_attr(picture_url(name)) + "\" BORDER=0";
  if (!alt.empty()) s += " ALT=\"" + html_attr(alt) + "\"";
  if (!extra.empty()) {
    s += ' ';
    s += extra;
  }
  return s + ">";
}

// name and placed go in unescaped, so callers pass fixed names and finished HTML. The form has no
// submit control of its own; placed has to bring one, such as back_button().
std::string back_form(std::string_view name, std::string_view placed) {
  return "<FORM Name=\"" + std::string(name) + "\" Method=\"POST\" Action=\"catalogdesk.dll\">" +
         std::string(placed) + state_fields() + "</FORM>";
}

std::string back_button() {
  return "<INPUT TYPE=\"image\" NAME=\"backtorep\" SRC=\"" + html_attr(picture_url("backtorep.gif")) +
         "\" ALT=\"Back to reports\">";
}

// Title and lines are escaped here, so callers pass plain text. The employee line needs both the
// flag and a chosen employee.
std::string title_block(std::string_view title, const std::vector<std::string>& lines,
                        bool selected_employee) {
  const Frame& f = frame();
  std::string s =
      "<TABLE ALIGN=\"center\" WIDTH=\"90%\" BORDER=0>\r\n<TR><TD CLASS=\"TitleText\" ALIGN=\"center\">" +
      html_text(title) + "</TD></TR>\r\n";
  if (selected_employee && !f.WHICHEMP.empty())
    s += "<TR><TD ALIGN=\"center\"><B>Selected Employee: " + html_text(f.WHICHNAME) + "</B></TD></TR>\r\n";
  for (const std::string& line : lines)
    s += "<TR><TD CLASS=\"CompanyText\" ALIGN=\"center\">" + html_text(line) + "</TD></TR>\r\n";
  return s + "</TABLE>\r\n";
}

std::string report_footer(bool pdf_made) {
  const Frame& f = frame();
  std::string s =
      "<STYLE type=\"text/css\">\r\n"
      ".FooterText {font-family:Arial; font-size:8pt; font-weight:bold; text-align:center; "
      "background-color:#C0C0C0; border-top:1px solid black; border-bottom:1px solid black}\r\n"
      "</STYLE>\r\n"
      "<TABLE ALIGN=\"center\" BORDER=0 CELLPADDING=4>\r\n<TR><TD ALIGN=\"center\">";
  // Without a PDF the table cell stays but is empty, so the back button keeps its column.
  if (pdf_made)
    s += "<A HREF=\"" + html_attr(document_href(f.pdf_name)) + "\">" + picture("acro1.gif", "PDF") + "</A>";
  s += "</TD><TD ALIGN=\"center\">" + back_form("footerback", back_button()) +
       "</TD></TR>\r\n"
       "<TR><TD COLSPAN=2>&nbsp;</TD></TR>\r\n<TR><TD COLSPAN=2>&nbsp;</TD></TR>\r\n"
       "<TR><TD COLSPAN=2 CLASS=\"FooterText\">" +
       html_text(framework::setting(kNoticeKey, kDefaultNotice)) + "</TD></TR>\r\n</TABLE>\r\n";
  return s;
}

// ---- the setup page ----

std::string employee_select(std::string_view name, std::string_view style) {
  const Frame& f = frame();
  engine::Table& mast = common::workspace()[common::work_areas().NMASTER];
  std::string order = mast.order();
  // The master table is shared with the rest of the program, so its order is changed only for this
  // loop and put back before the warning below.
  mast.set_order("Names");
  std::string options;
  int listed = 0;
  if (!f.employee)
    options = "<OPTION VALUE=\"___ ALL EMPLOYEES ___\" SELECTED>___ ALL EMPLOYEES ___</OPTION>\r\n";
  for (mast.go_top(); !mast.eof(); mast.skip()) {
    std::string number = trimmed(mast.get_string("EMP_NO"));
    // An employee's own sign-in sees only the employee's own entry.
    if (f.employee && number != f.WHICHEMP) continue;
    if (!f.department_ok(mast.get_number("DEPT").to_int())) continue;
    // Serves as both value and caption. derive reads the number back from the first four
    // characters, so the number must stay in front with the blanks after it.
    std::string text = number + "  " + trimmed(mast.get_string("NAME"));
    options += "<OPTION VALUE=\"" + html_attr(text) + "\"" + (f.employee ? " SELECTED" : "") + ">" +
               html_text(text) + "</OPTION>\r\n";
    ++listed;
  }
  mast.set_order(order);
  // Counts employees only; the entry for all employees does not make an otherwise empty list count
  // as filled.
  if (listed == 0)
    common::WARNSOMETHINGWRONG({"According to the setup which Departments this user can use",
                                "the program detected there are no Employees available to process!", " ",
                                "Please, contact your Administrator"},
                               "Departments Problem");
  std::string s = "<SELECT NAME=\"" + html_attr(name) + "\"";
  if (!style.empty()) s += " STYLE=\"" + html_attr(style) + "\"";
  // Browsers do not post a disabled list. Nothing is lost by that, because derive takes an
  // employee's number from the sign-in.
  if (f.employee) s += " DISABLED";
  return s + ">\r\n" + options + "</SELECT>";
}

// The names pass through js_string for the script and the whole call through html_attr for the
// attribute; without both, a quote in a name would end the handler early. form must be the name of
// the form that holds the field, and the page must include calendar_script.
std::string date_input(std::string_view name, std::string_view value, std::string_view form) {
  std::string field =
      "document.forms['" + framework::js_string(form) + "'].elements['" + framework::js_string(name) + "']";
  return "<INPUT TYPE=\"text\" NAME=\"" + html_attr(name) + "\" SIZE=10 MAXLENGTH=10 VALUE=\"" +
         html_attr(value) + "\"><INPUT TYPE=\"button\" NAME=\"cal_" + html_attr(name) +
         "\" VALUE=\"...\" onClick=\"" + html_attr("ShowCalendar(" + field + ", this)") + "\">";
}

// In calDraw, day 0 of the next month is the last day of this one. The first weekday gives the
// number of empty cells: a month that starts on Wednesday has first = 3, so the first row ends
// after day 4, as 3 + 4 is 7. The test d < last avoids an empty row at the end. calRead opens the
// current month unless the field holds mm/dd/yyyy, and calPick writes that same form, which
// read_report_date accepts. A second click on the same button closes the box.
std::string calendar_script() {
  // A small month calendar under the button that opened it; a click on a day writes the
  // date into the field as mm/dd/yyyy.
  return "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
         "var calField = null, calMonth = null;\r\n"
         "function calPad(n) { return (n < 10 ? '0' : '') + n; }\r\n"
         "function calRead(v) {\r\n"
         "  var m = /^(\\d\\d)\\/(\\d\\d)\\/(\\d{4})$/.exec(v);\r\n"
         "  return m ? new Date(+m[3], +m[1] - 1, 1) : new Date();\r\n"
         "}\r\n"
         "function calDraw() {\r\n"
         "  var box = document.getElementById('calendar');\r\n"
         "  var y = calMonth.getFullYear(), m = calMonth.getMonth();\r\n"
         "  var names = ['January','February','March','April','May','June','July','August','September',"
         "'October','November','December'];\r\n"
         "  var h = '<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2 STYLE=\"background:#ffffff; font:11px Arial\">';\r\n"
         "  h += '<TR><TD><A HREF=\"javascript:calMove(-1)\">&lt;</A></TD><TD COLSPAN=5 ALIGN=center><B>' + names[m] + "
         "' ' + y + '</B></TD><TD><A HREF=\"javascript:calMove(1)\">&gt;</A></TD></TR><TR>';\r\n"
         "  var days = ['Su','Mo','Tu','We','Th','Fr','Sa'];\r\n"
         "  for (var i = 0; i < 7; i++) h += '<TD><B>' + days[i] + '</B></TD>';\r\n"
         "  h += '</TR><TR>';\r\n"
         "  var first = new Date(y, m, 1).getDay(), last = new Date(y, m + 1, 0).getDate();\r\n"
         "  for (var i = 0; i < first; i++) h += '<TD></TD>';\r\n"
         "  for (var d = 1; d <= last; d++) {\r\n"
         "    h += '<TD ALIGN=right><A HREF=\"javascript:calPick(' + d + ')\">' + d + '</A></TD>';\r\n"
         "    if ((first + d) % 7 == 0 && d < last) h += '</TR><TR>';\r\n"
         "  }\r\n"
         "  box.innerHTML = h + '</TR></TABLE>';\r\n"
         "}\r\n"
         "function ShowCalendar(field, button) {\r\n"
         "  var box = document.getElementById('calendar');\r\n"
         "  if (!box) { box = document.createElement('DIV'); box.id = 'calendar'; "
         "box.style.position = 'absolute'; box.style.zIndex = 50; document.body.appendChild(box); }\r\n"
         "  if (calField == field && box.style.display != 'none') { box.style.display = 'none'; return; }\r\n"
         "  calField = field; calMonth = calRead(field.value);\r\n"
         "  var r = button.getBoundingClientRect();\r\n"
         "  box.style.left = (r.left + window.scrollX) + 'px'; box.style.top = (r.bottom + window.scrollY) + 'px';\r\n"
         "  box.style.display = 'block'; calDraw();\r\n"
         "}\r\n"
         "function calMove(n) { calMonth = new Date(calMonth.getFullYear(), calMonth.getMonth() + n, 1); calDraw(); }\r\n"
         "function calPick(d) {\r\n"
         "  calField.value = calPad(calMonth.getMonth() + 1) + '/' + calPad(d) + '/' + calMonth.getFullYear();\r\n"
         "  document.getElementById('calendar').style.display = 'none';\r\n"
         "}\r\n"
         "</SCRIPT>\r\n";
}

// Writes the page down to an opened container, which the caller must close with kContainerClose as
// write_setup_page does. Only the title and the client line are escaped; head, styles and
// body_attrs must be finished markup.
void write_inner_head(std::string_view title, std::string_view head, std::string_view styles,
                      std::string_view body_attrs) {
  framework::Process& p = framework::P();
  std::string client = (p.LREGISTER == "0" ? "DEMO Client: " : "Client: ") +
                       common::company_display(common::session().state.hcompany);
  p.NHOUT.write("<HTML>\r\n<HEAD>\r\n<TITLE>" + html_text(title) + "</TITLE>\r\n" + std::string(head) +
                "<STYLE type=\"text/css\">\r\n"
                ".client {font-family:Tahoma; font-size:15px; font-weight:bold; color:#ffffff}\r\n" +
                std::string(styles) + "</STYLE>\r\n</HEAD>\r\n<BODY" +
                (body_attrs.empty() ? "" : " " + std::string(body_attrs)) + ">\r\n" +
                common::container_open(p.YUSERAGENT));
  common::WRITE_BANNER(p.LREGISTER, 1);
  p.NHOUT.write(
      common::layer("client", 30, 150, "<SPAN class=\"client\">" + html_text(client) + "</SPAN>", 6));
}

// Builds the page in which the user makes the choices for a report. The form posts back to the
// report's own program, and labels and choices from the setup go in as finished HTML.
void write_setup_page(const SetupPage& setup) {
  framework::Process& p = framework::P();
  const Frame& f = frame();
  std::string program(f.spec.program);
  write_inner_head(
      "Wagora WEB Reports - " + std::string(f.spec.name),
      common::help_script(common::page_year(), program + ".htm", "qanswer.htm") + calendar_script(),
      ".choice {font-family:Arial; font-size:13px; font-weight:bold}\r\n");
  std::string s;
  s += setup.labels;
  s += "<FORM Name=\"myform\" Method=\"POST\" Action=\"" + html_attr(program + ".dll") + "\">\r\n";
  if (setup.employee_list)
    s += common::layer("employees", setup.employee_left, setup.employee_top,
                       employee_select(f.spec.employee_field, setup.employee_style), 5);
  s += setup.choices;
  s += common::layer("start", 430, 470,
                     "<INPUT TYPE=\"image\" NAME=\"startreport\" SRC=\"" +
                         html_attr(picture_url("StartReport.gif")) + "\" ALT=\"Start report\">",
                     5);
  // hPressed arrives in CPRESS on the next request, so the report's work can tell a submitted form
  // from a first visit.
  s += state_fields() + common::hidden_field("hPressed", "go") + "\r\n</FORM>\r\n";
  // Written after the first form is closed, because HTML forms cannot be nested.
  s += back_form("backform", common::layer("back", 600, 470, back_button(), 5)) + "\r\n";
  s += common::layer("lastline", 0, 640, picture("lastline.gif"), 2);
  s += common::kContainerClose;
  p.NHOUT.write(s);
}

// ---- the report page ----

std::string ReportPage::head() const {
  // styles_ follows the built-in rules, so a report can override them with a rule of the same
  // selector. The DIV opened here is closed at the end of finish.
  return "<HTML>\r\n<HEAD>\r\n<TITLE>Wagora WEB Reports - " + html_text(frame_.spec.name) +
         "</TITLE>\r\n"
         "<STYLE type=\"text/css\">\r\n"
         ".TitleText {font-family:Arial; font-size:26pt; font-weight:bold; text-align:center; color:gray}\r\n"
         ".CompanyText {font-family:Arial; font-size:24pt; font-weight:bold}\r\n"
         ".DocNote {font-family:Arial; font-size:11pt; font-weight:bold; color:#B40404}\r\n" +
         styles_ + "</STYLE>\r\n</HEAD>\r\n<BODY" + (body_.empty() ? "" : " " + body_) +
         ">\r\n<DIV ALIGN=\"center\">\r\n";
}

// Reads pdf_made_ and workbook_made_, so it gives the right links only after finish has tried both
// documents.
std::string ReportPage::button_row() const {
  const Frame& f = frame_;
  std::string s = "<TABLE ALIGN=\"center\" BORDER=0 CELLPADDING=6>\r\n<TR>\r\n";
  s += "<TD>" + back_form("backtorep", back_button()) + "</TD>\r\n";
  s += "<TD>";
  if (pdf_made_)
    s += "<A HREF=\"" + html_attr(document_href(f.pdf_name)) + "\">" + picture("acro1.gif", "PDF") + "</A>";
  s += "</TD>\r\n<TD>";
  if (workbook_made_)
    s += "<A HREF=\"" + html_attr(document_href(f.workbook_name)) + "\" TARGET=\"_blank\">Download XLS</A>";
  s += "</TD>\r\n";
  if (printable_button_) {
    // Posts the same request again with PDFprint added. The choices have to be repeated as hidden
    // fields, or the printable list would be made for other values than the page shown.
    s += "<TD><FORM Name=\"myform\" Method=\"POST\" Action=\"" +
         html_attr(std::string(f.spec.program) + ".dll") + "\">" + state_fields() +
         common::hidden_field("PDFprint", "go") + common::hidden_field("hPressed", f.CPRESS);
    for (const auto& [name, value] : choices_) s += common::hidden_field(name, value);
    // An employee's own sign-in re-posts the employee, whatever was posted.
    std::string chosen = f.employee ? f.WHICHEMP + "  " + f.WHICHNAME : f.posted(f.spec.employee_field);
    s += common::hidden_field(f.spec.employee_field, chosen) + common::hidden_field("lAgain", "T") +
         "<INPUT TYPE=\"image\" NAME=\"printable\" SRC=\"" + html_attr(picture_url("printable.gif")) +
         "\" ALT=\"Printable list\"></FORM></TD>\r\n";
  }
  return s + "</TR>\r\n</TABLE>\r\n";
}

// Separates failures to create or write a file, which the page can survive, from other errors,
// which finish throws on.
bool document_write_error(const engine::RtError& e) {
  return e.component == "BASE" && (e.genCode == engine::EG_CREATE || e.genCode == engine::EG_WRITE);
}

namespace {

// Logs a document that was not made; the page goes on without it.
void log_document_failure(std::string_view what, const std::string& file, const engine::RtError& e) {
  framework::LOGERROR(std::string(what) + " " + file + " of " + std::string(frame().spec.program) +
                      " could not be written; the report page was shown without it.\r\n" +
                      framework::error_message(e, {}));
}

}  // namespace

void write_pdf(const std::string& file, const ReportPage::PdfDraw& draw) {
  // A name of its own for this process, hidden and not a document name, so that nobody
  // downloads or removes the file while it grows.
  std::string temp = "." + file + "." + std::to_string(::getpid()) + ".tmp";
  {
    // The inner block ends the document's life before the rename, so the file gets its final name
    // only when it is complete. For "ABC_20240315_R25.pdf" and process 4321 the temporary name is
    // ".ABC_20240315_R25.pdf.4321.tmp"; file must therefore be a bare name without a folder.
    docout::PdfDocument doc;
    doc.open(temp, 200);
    doc.edit_on_header();
    doc.edit_off_header();
    doc.close_header();
    draw(doc);
    doc.close();
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    // Saved first, because unlink may change errno.
    int err = errno;
    unlink(temp.c_str());
    // Component and code are those that document_write_error accepts, so finish logs this failure
    // and still shows the page.
    throw engine::RtError("BASE", engine::EG_CREATE, 0, "Create error", file, "PDFCLOSE", err);
  }
}

void ReportPage::finish(const PdfDraw& draw) {
  using Clock = std::chrono::steady_clock;
  // The workbook is made from the title and the tables alone, without the buttons, the notes and
  // the footer.
  const std::string captured = title_ + tables_;
  Clock::time_point t0 = Clock::now();
  try {
    docout::export_workbook(std::string_view(captured), frame_.workbook_name);
    // Reached only when the export did not throw, so the flag stays unset after a failure and the
    // page offers no link.
    workbook_made_ = true;
  } catch (const engine::RtError& e) {
    if (!document_write_error(e)) throw;
    log_document_failure("The workbook", frame_.workbook_name, e);
  }
  Clock::time_point t1 = Clock::now();
  // Tried even when the workbook failed; each document has its own handler and its own flag.
  try {
    write_pdf(frame_.pdf_name, draw);
    pdf_made_ = true;
  } catch (const engine::RtError& e) {
    if (!document_write_error(e)) throw;
    log_document_failure("The PDF", frame_.pdf_name, e);
  }
  Clock::time_point t2 = Clock::now();
  auto ms = [](Clock::duration d) {
    return std::to_string(std::chrono::duration<double, std::milli>(d).count());
  };
  // What the documents cost, for the reports benchmark (setting debug).
  framework::DEBUGSTRING(std::string(frame_.spec.program) + ": workbook " + ms(t1 - t0) + " ms, pdf " +
                         ms(t2 - t1) + " ms");

  framework::OutputPage& out = framework::P().NHOUT;
  out.write(head());
  out.write(title_);
  // The printable version leaves out the buttons here and the footer below, but still shows a note
  // about a document that failed.
  if (!frame_.printable()) out.write(button_row());
  std::string note;
  if (!pdf_made_) note += "The PDF document of this report could not be made.";
  if (!workbook_made_)
    note += std::string(note.empty() ? "" : " ") + "The Excel workbook of this report could not be made.";
  if (!note.empty())
    out.write("<P CLASS=\"DocNote\" ALIGN=\"center\">" + html_text(note) +
              " Please report the problem to your payroll service.</P>\r\n");
  out.write(tables_);
  if (!frame_.printable()) out.write(report_footer(pdf_made_));
  out.write("</DIV>\r\n");
}

// ---- the pages that end a report early ----

void no_data(const std::vector<std::string>& lines) {
  // Asks for the warning page with the back option set, unlike no_data_home, which makes the plain
  // call.
  common::warn_something_wrong(lines, common::session().state.hcompany, common::WarnOptions{.back = true});
}

void no_data_home(const std::vector<std::string>& lines) {
  common::WARNSOMETHINGWRONG(lines, common::session().state.hcompany);
}

// ---- PDF helpers ----

docout::PageSetup letter_page(char orientation) {
  // At six lines per inch, the 11-inch side of a letter sheet has 66 lines.
  docout::PageSetup s;
  s.paper = "LETTER";
  s.orientation = orientation;
  s.lines_per_inch = 6;
  return s;
}

bool past_last_row(const docout::PdfDocument& doc, double row) {
  // Rows are counted from below the top margin, so the margin is added before comparing. With a
  // margin of 3 rows and a last row of 60, row 57 still fits and row 58 does not.
  return row + doc.top_margin_rows() > doc.last_row();
}

// The parentheses matter: with braces, the string would be made of the two values as characters
// instead of n copies of c.
std::string rule_text(char c, size_t n) { return std::string(n, c); }

}  // namespace reports
