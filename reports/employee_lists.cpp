/*
 * Produces the terminated and the inactive list with one routine, STATUS_LIST, steered by two
 * constant specs. It walks the employee master once and collects the matching rows in memory. The
 * HTML table is then built from those rows, and draw_pdf draws the same rows when
 * ReportPage::finish calls it, so page and PDF cannot differ in content. The two main routines
 * only pass their spec to run_report, which has filled the Frame by the time STATUS_LIST runs.
 */
#include "reports/employee_lists.h"

#include "common/locking.h"
#include "common/opener.h"
#include "engine/table.h"
#include "framework/escape.h"
#include "framework/text.h"

namespace reports {

using framework::html_text;

// The values are given by position, so their order must follow StatusListSpec. The extern
// declaration in the header makes this constant visible to other files.
const StatusListSpec TERMINATED_LIST = {{"25", "tallybook25", "Terminated Employees", "TERMINATED_EMPLOYEES"},
                                        'T',
                                        "Terminated Employees Report",
                                        "PERIOD",
                                        true,
                                        ""};

const StatusListSpec INACTIVE_LIST = {{"26", "tallybook26", "Inactive Employees", "INACTIVE_EMPLOYEES"},
                                      'I',
                                      "Inactive Employees Report",
                                      "STATUS",
                                      false,
                                      "_r26"};

namespace {

std::string text(const engine::Table& t, const char* field) {
  return std::string(framework::trim(t.get_string(field)));
}

// The content goes in as it stands, so callers pass it through html_text first; heading_cell
// escapes its own label.
std::string cell(std::string_view content, bool centred = false) {
  return std::string("<TD") + (centred ? " ALIGN=\"center\"" : "") + ">" + std::string(content) + "</TD>";
}

std::string heading_cell(std::string_view label) {
  return "<TD><FONT COLOR=\"brown\"><B>" + html_text(label) + "</B></FONT></TD>";
}

void draw_pdf(docout::PdfDocument& doc, const StatusListSpec& spec, const std::vector<StatusRow>& rows) {
  const std::string company = company_name();
  const double columns[] = {1, 20, 70, 95, 115};
  const std::string_view heads[] = {"Empl. #", "Employee Name", spec.heading, "Hired", "Terminated"};
  double row = 0;
  // Starts a page with its headings and sets row to 7, just below the rule on row 6. It also goes
  // back to the plain font, which the data rows rely on.
  auto page_top = [&] {
    doc.new_page(letter_page('P'));
    doc.set_font("Times", 1, 14);
    doc.at_say(spec.title, 2, 40, docout::Units::R, true);
    doc.at_say(company, 3, 1, docout::Units::R, true);
    doc.set_font("Times", 1, 12);
    for (int i = 0; i < 5; ++i) doc.at_say(heads[i], 5, columns[i], docout::Units::R, true);
    doc.at_say(rule_text('=', 80), 6, 1, docout::Units::R, true);
    doc.set_font("Times", 0, 12);
    row = 7;
  };
  page_top();
  for (const StatusRow& r : rows) {
    // Tested before the row is drawn, so a full page leads to a new one with headings. The closing
    // rule below gets the same test.
    if (past_last_row(doc, row)) page_top();
    const std::string* values[] = {&r.emp_no, &r.name, &r.period, &r.hired, &r.ended};
    for (int i = 0; i < 5; ++i) doc.at_say(*values[i], row, columns[i], docout::Units::R, true);
    ++row;
  }
  if (past_last_row(doc, row)) page_top();
  doc.set_font("Times", 1, 12);
  doc.at_say(rule_text('=', 80), row, 1, docout::Units::R, true);
}

}  // namespace

void STATUS_LIST(Frame& f, const StatusListSpec& spec) {
  engine::Workspace& ws = common::workspace();
  if (!spec.work_table.empty()) common::OPEN_FORPDF(spec.work_table);

  engine::Table& mast = ws[common::work_areas().NMASTER];
  mast.set_order("Names");
  int passing = 0;
  std::vector<StatusRow> rows;
  for (mast.go_top(); !mast.eof(); mast.skip()) {
    if (!f.department_ok(mast.get_number("DEPT").to_int())) continue;
    // Counts employees of any status. If some pass the department test but none has the status,
    // the report still appears, with headings and no rows.
    ++passing;
    std::string period = mast.get_string("PERIOD");
    // The empty test must come first, because the next one reads the first character.
    if (period.empty() || period[0] != spec.status) continue;
    rows.push_back({text(mast, "EMP_NO"), text(mast, "NAME"), text(mast, "PERIOD"), text(mast, "STARTDATE"),
                    text(mast, "ENDDATE")});
  }
  if (passing == 0) no_data_home({"No Employee Data Found!"});

  ReportPage page(f);
  page.title(title_block(spec.title, {engine::Date::today().dtoc(), company_name()}, false));
  std::string t =
      "<TABLE ALIGN=\"center\" BORDER=2 BGCOLOR=\"lightgrey\" CELLPADDING=4><TR><TD>\r\n"
      "<TABLE ALIGN=\"center\" BORDER=0 CELLSPACING=2 CELLPADDING=2 WIDTH=\"700\" BGCOLOR=\"white\">\r\n"
      "<TR><TD COLSPAN=5><HR></TD></TR>\r\n<TR>" +
      heading_cell("Empl. #") + heading_cell("Employee Name") + heading_cell(spec.heading) +
      heading_cell("Hired") + heading_cell("Terminated") + "</TR>\r\n<TR><TD COLSPAN=5><HR></TD></TR>\r\n";
  for (const StatusRow& r : rows)
    t += "<TR>" + cell(html_text(r.emp_no)) + cell(html_text(r.name)) +
         cell(html_text(r.period), spec.centred) + cell(html_text(r.hired)) +
         cell(html_text(r.ended), spec.centred) + "</TR>\r\n";
  t += "</TABLE>\r\n</TD></TR></TABLE>\r\n";
  page.put(t);
  page.finish([&](docout::PdfDocument& doc) { draw_pdf(doc, spec, rows); });
}

int tallybook25_main(int argc, char** argv) {
  return run_report(argc, argv, TERMINATED_LIST.report, [](Frame& f) { STATUS_LIST(f, TERMINATED_LIST); });
}

int tallybook26_main(int argc, char** argv) {
  return run_report(argc, argv, INACTIVE_LIST.report, [](Frame& f) { STATUS_LIST(f, INACTIVE_LIST); });
}

}  // namespace reports
