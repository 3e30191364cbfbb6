/*
 * Builds one web page from a posted department choice: the choice becomes a row filter, the
 * paychecks it lets through are recomputed, stored and added up, and the result is written as
 * positioned layers. TALLYVIEW drives the work and tallyview_main runs it inside the common page
 * skeleton. The labels, the totals and the report are worked out before the workspace is closed,
 * and the writing half uses these results, not the tables.
 */
#include "payroll/tallyview.h"

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "framework/escape.h"
#include "framework/process.h"
#include "framework/text.h"
#include "payroll/review_page.h"

namespace payroll {

using framework::html_text;

namespace {

constexpr std::string_view kAllDepartments = "000 --All Departments--";

// The doubled backslashes put the two characters \n into the script, so the alert breaks its line;
// a real line break there would end the JavaScript string too early.
const char* const kWarnSave =
    "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
    "function WarnSave() {\r\n"
    "  alert(\"WARNING!\\nIn order to see all data in Totals Report,\\nthe data must be first SAVED on previous "
    "screen!\");\r\n"
    "}\r\n"
    "</SCRIPT>\r\n";

}  // namespace

std::string department_heading(std::string_view choice) {
  if (department_number(choice) == 0) {
    // Cuts off the first six characters and the two closing dashes: "000 --All Departments--"
    // gives "All Departments". The size checks keep substr from throwing on a shorter text, which
    // gives an empty rest.
    std::string_view rest = choice.size() > 6 ? choice.substr(6) : std::string_view();
    rest = rest.substr(0, rest.size() >= 2 ? rest.size() - 2 : 0);
    return "Sorted by Department: " + std::string(rest);
  }
  return "Sorted by Department: " + std::string(framework::trim(choice));
}

PayrollTotals tally_current_payroll(const GridTables& g, const Company& co, std::string_view method,
                                    const RowChoice& choice, SaveReport* report) {
  const TotalsPolicy p = totals_policy(TotalsKind::Tallyview, method);
  engine::Table& t = g.T();
  // Sets the order of the walk, and with it the order in which the report names paychecks.
  t.set_order("filetext");
  TotalsRun run = PREPARE_AND_TOTAL(g, co, p, choice);
  // Moves out the report alone, so run.totals is still whole for the return.
  if (report) *report = std::move(run.report);
  return run.totals;
}

std::string tally_notice(const SaveReport& r) {
  if (r.locked.empty()) return "";
  if (r.payroll_held)
    return std::string(kPayrollInUse) +
           " The paychecks were not brought up to date and are totalled as stored.";
  // A paycheck both passes missed is named once.
  return "In use by another user, totalled as stored without being brought up to date: " +
         names_once(r.locked) + ".";
}

void TALLYVIEW() {
  framework::Process& p = framework::P();
  common::Session& s = common::session();
  engine::Workspace& ws = common::workspace();
  GridTables g(ws, common::work_areas());
  // The row filter keeps a pointer to this object, so it has to outlive the tally below.
  const Access access = session_access();

  const PayrollDates dates = posted_dates(p.AFIELDARRAY, ws.settings.epoch);
  const std::string* posted = p.AFIELDARRAY.find("Department");
  // A missing field or the nil text falls back to the all-departments entry, which
  // department_number reads as 0, so no department filter is set.
  const std::string choice = posted && *posted != framework::kNil ? std::string(framework::trim(*posted))
                                                                  : std::string(kAllDepartments);

  const Company co = g.company();
  const TotalsLabels labels = PREP_SAYS(co);
  SaveReport passes;
  const PayrollTotals totals =
      tally_current_payroll(g, co, dates.method, tallyview_choice(choice, &access), &passes);
  ws.close_all();

  ReviewFrame f{p.NHOUT, s.state, p.WYEAR, p.YUSERAGENT};
  write_review_head(f, "Wagora WEB - Payroll Totals", "tallyview.htm", kWarnSave);
  std::string h;
  h += common::layer(
      "TotalsTitle", 30, 190,
      "<IMG SRC=\"" + framework::html_attr(f.picture("CurrentPayroll.gif")) + "\" BORDER=\"0\">");
  h += common::layer("TotalsDept", 30, 240,
                     "<SPAN class=\"review\"><FONT COLOR=\"red\"><B>" +
                         html_text(department_heading(choice)) + "</B></FONT></SPAN>");
  h += common::layer("TotalsDate", 520, 200,
                     "<SPAN class=\"paydate\">Pay Date: " + html_text(dates.paydate) + "</SPAN>");
  h += common::layer(
      "TotalsBack", 30, 265,
      picture_link(f, payroll_href(f, dates, dates.selection), "backpayr.jpg", "Back to payroll"));
  h += common::layer(
      "TotalsDetail", 200, 265,
      picture_link(f, detail_href(f, dates, "TALLYVIEW", choice), "ButDetailReport.gif", "Detailed report"));
  TotalsPageOptions o;
  o.year = f.year;
  o.top = 310;
  // The notice sits at 300, so the blocks move down from 310 to 350 to leave room for it.
  if (std::string notice = tally_notice(passes); !notice.empty()) {
    h += review_notice("TotalsNotice", 300, notice);
    o.top = 350;
  }
  f.out.write(h);
  f.out.write(totals_page_html(totals, labels, o));
  write_review_tail(f, false);
}

int tallyview_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "tallyview";
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { TALLYVIEW(); });
}

}  // namespace payroll
