// The frame every report program runs in.
//
// A report is a program of its own, tallybook<id> (two-digit menu id), reached from the
// reports menu. Its main routine, beside the report's work, is one call, and the
// program's main (programs/tallybook<id>.cpp) calls that:
//
//   int tallybook25_main(int argc, char** argv) {
//     return run_report(argc, argv, kSpec, [](Frame& f) { ... });
//   }
//
// run_report runs the page skeleton (common/skeleton.h) with the reports right, the
// sign-in kinds the report serves (an employee's own sign-in only for the reports on the
// employee's board) and, once the proof has verified, the removal of the company's old
// report PDFs from the working folder. After the tables are open and the sign-in is
// checked it derives the frame's values (Frame) and hands over to the report.
//
// A report then shows its setup page (write_setup_page) or builds its report page
// (ReportPage): the title block and the report tables are collected, the workbook is made
// from them and the PDF is drawn, and only then is the page written, with its button row,
// the tables and the footer. A document that cannot be written (a read-only folder, a
// full disk) leaves the page as it is: the page says that the document could not be made,
// offers no link to it, and the cause goes to the error log.
//
// Documents are named only from the verified company code, the report date and the
// report's own id and title, never from posted text, and are linked as "./<name>?<page
// state>": the web server hands a document out only with a valid proof for the company
// whose code begins its name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/skeleton.h"
#include "docout/pdf.h"
#include "engine/date.h"

namespace reports {

// What a report program is.
struct ReportSpec {
  std::string_view id;                        // two-digit menu id: "25"
  std::string_view program;                   // "tallybook25"
  std::string_view name;                      // the setup page's title after "Wagora WEB Reports - "
  std::string_view file_title;                // the workbook's title part: "TERMINATED_EMPLOYEES"
  bool employee_board = false;                // on the board of an employee's own sign-in
  std::string_view employee_field = "myEmp";  // the posted employee choice
};

// The frame's values of one request (the names the report programs know them by).
struct Frame {
  ReportSpec spec;
  common::Page* page = nullptr;
  bool employee = false;  // an employee's own sign-in
  std::string company;    // the verified company code, upper case
  // The selected employee: a number, or blank for all employees; for an employee's own
  // sign-in always that employee's number. WHICHNAME is its stored name.
  std::string WHICHEMP, WHICHNAME;
  // The first and last date of a range as posted ("mm/dd/yyyy" read as month = 1-2,
  // day = 4-5, year = 7 to the end), and as dates (blank when not a valid date).
  std::string CSTARTDATE, CENDDATE;
  engine::Date start, end;
  std::string CPRESS;   // hPressed: "go" runs the report
  std::string LLAGAIN;  // lAgain: "T" is the printable re-post
  bool LLOCAL = false;  // verified bureau staff
  // The report date (latest pay date, or the report's own choice) and the file names.
  engine::Date RPTDATE;
  std::string pdf_name, workbook_name;

  bool go() const { return CPRESS == "go"; }
  bool printable() const { return LLAGAIN == "T"; }
  // The posted value of a field ("" when absent).
  std::string posted(std::string_view name) const;
  // Names the documents after `date` (a report with its own date choice).
  void set_report_date(const engine::Date& date);
  // The department test of list and report programs; department "0000" always passes.
  bool department_ok(long long dept) const;
};

// The frame of the current process.
Frame& frame();

using ReportWork = std::function<void(Frame&)>;

// The whole report program; returns the exit code.
int run_report(int argc, char** argv, const ReportSpec& spec, const ReportWork& work);

// ---- names and dates ----

// "<CODE>_<YYYYMMDD>_R<id>.pdf" and "<CODE>_<YYYYMMDD>_R<id>_<TITLE>.XLSX"; the code
// upper-cased, the title with "_" for blanks.
std::string pdf_file_name(std::string_view code, const engine::Date& date, std::string_view id);
std::string workbook_file_name(std::string_view code, const engine::Date& date, std::string_view id,
                               std::string_view title);

// A posted report date: month = characters 1-2, day = 4-5, year = 7 to the end, all
// digits; a two-digit year is read with the epoch 1990. Blank when it is not a date.
engine::Date read_report_date(std::string_view text);
// "mm/dd/yyyy".
std::string long_date(const engine::Date& d);

// The latest pay date of the pay history (the last record in the order of its tag
// dates); blank when there is none.
engine::Date latest_pay_date(engine::Table& history);

// ---- the company's old documents ----

// Removes every regular file of `folder` whose name begins with `code` and ends in
// ".pdf" (both ignoring case). `code` must be three letters or digits; nothing is done
// otherwise. Returns how many were removed.
int delete_company_pdfs(const std::string& folder, std::string_view code);
// The same for the process's verified company in the working folder (before the tables
// are opened, once the proof has verified).
void DELETE_PDF();

// ---- pieces of report pages ----

// The link to a document of the working folder with the sign-in the server checks.
std::string document_href(std::string_view file_name);
// The hidden fields every report form carries: page state, employee sign-in state,
// report trio, hssn "000000000" and Emp_no "0000".
std::string state_fields();
// A form posting the hidden state to the reports menu around `placed` (its button), and
// the menu's button.
std::string back_form(std::string_view name, std::string_view placed);
std::string back_button();
// The company name of the page state as report pages show it: "_" and "'" as blanks,
// without the staff mark.
std::string company_name();
// "/htms/htms<yy>/" + name.
std::string picture_url(std::string_view name);
// An image of the year folder.
std::string picture(std::string_view name, std::string_view alt = {}, std::string_view extra = {});

// The title block: the title in the class TitleText, then each further line in the class
// CompanyText; for a selected employee "Selected Employee: " + name after the title.
std::string title_block(std::string_view title, const std::vector<std::string>& lines,
                        bool selected_employee = true);

// The report page footer (the maker's notice is the setting report_notice).
std::string report_footer(bool pdf_made);
inline constexpr std::string_view kNoticeKey = "report_notice";
inline constexpr std::string_view kDefaultNotice =
    "Wagora WEB Reports - Copyright Orlenta, Inc. All rights reserved.";

// The start of the reports' inner pages (setup pages, the menu, stand-ins): the title,
// `head` (scripts), the client line's style and `styles`, the body with `body_attrs`, the
// container, the banner with the client bar and the client line ("Client: " or "DEMO
// Client: " with the company name).
void write_inner_head(std::string_view title, std::string_view head, std::string_view styles,
                      std::string_view body_attrs = {});

// ---- the setup page ----

struct SetupPage {
  std::string labels;         // layers with the pictures naming the report and framing the choices
  std::string choices;        // the report's inputs, placed in layers
  bool employee_list = true;  // the employee select
  int employee_left = 517, employee_top = 256;
  std::string employee_style;  // extra style of the select
};

// The employee select `name` of the setup page: "___ ALL EMPLOYEES ___", then
// "<EMP_NO>  <NAME>" of every employee in name order that passes the department test;
// disabled and preselected for an employee's own sign-in. Nobody passing: the
// "Departments Problem" page (ends the program).
std::string employee_select(std::string_view name, std::string_view style = {});

// The setup page: scripts, title, banner, client line, the form posting to the program
// itself with the choices, the start button and the hidden state, and the back form.
void write_setup_page(const SetupPage& setup);

// A text input for a date with its pop-up calendar (the page's script, calendar_script).
std::string date_input(std::string_view name, std::string_view value, std::string_view form = "myform");
std::string calendar_script();

// ---- the report page ----

class ReportPage {
 public:
  explicit ReportPage(Frame& f) : frame_(f) {}

  // Styles of the page (inside <STYLE>), beside the title classes.
  void styles(std::string_view css) { styles_ += css; }
  // Attributes of <BODY> ("BACKGROUND=...").
  void body_attributes(std::string_view attrs) { body_ = attrs; }
  // The title block (see title_block).
  void title(std::string html) { title_ = std::move(html); }
  // Report tables: on the page and in the workbook.
  void put(std::string_view html) { tables_ += html; }
  // A choice the printable re-post sends again.
  void choice(std::string name, std::string value) {
    choices_.emplace_back(std::move(name), std::move(value));
  }
  // Leaves the printable button out of the button row.
  void no_printable() { printable_button_ = false; }

  using PdfDraw = std::function<void(docout::PdfDocument&)>;
  // Makes the workbook and the PDF (drawn by `draw` on an open document of 200 columns
  // without a repeating header), then writes the page. A document that cannot be written
  // is logged and left out of the page, which says so.
  void finish(const PdfDraw& draw);

  // What finish() made (for tests and benchmarks).
  bool pdf_made() const { return pdf_made_; }
  bool workbook_made() const { return workbook_made_; }

 private:
  std::string head() const;
  std::string button_row() const;

  Frame& frame_;
  std::string styles_, body_, title_, tables_;
  std::vector<std::pair<std::string, std::string>> choices_;
  bool printable_button_ = true;
  bool pdf_made_ = false, workbook_made_ = false;
};

// Writes the PDF `file` of the working folder: drawn into a private temporary file that
// is renamed into place when complete. Throws engine::RtError when it cannot be written.
void write_pdf(const std::string& file, const ReportPage::PdfDraw& draw);

// True when an error is a document that could not be created or written (a full disk, a
// folder without write permission), as the PDF writer and the workbook layer raise it.
bool document_write_error(const engine::RtError& e);

// ---- the pages that end a report early ----

// The something-wrong page with the back button to the reports menu; ends.
[[noreturn]] void no_data(const std::vector<std::string>& lines);
// The something-wrong page with the home link; ends.
[[noreturn]] void no_data_home(const std::vector<std::string>& lines);

// ---- PDF helpers ----

// A Letter page at 6 lines per inch, portrait ('P') or landscape ('L').
docout::PageSetup letter_page(char orientation);
// True when a line at `row` (plus the top-margin rows) would pass the page's last row.
bool past_last_row(const docout::PdfDocument& doc, double row);
// A line of `n` copies of `c`.
std::string rule_text(char c, size_t n);

}  // namespace reports
