#include "reports/standins.h"

#include "common/locking.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "framework/escape.h"
#include "framework/process.h"

namespace reports {

using framework::html_attr;
using framework::html_text;

const ReportSpec JOB_COST_SUMMARY = {"20", "tallybook20", "Job Cost Summary", "JOB_COST_SUMMARY"};
const ReportSpec JOB_COST_DETAIL = {"21", "tallybook21", "Job Cost Detail", "JOB_COST_DETAIL"};
const ReportSpec ACTIVE_EMPLOYEES = {"27", "tallybook27", "Active Employees", "ACTIVE_EMPLOYEES"};
// The fifth field is set for this spec alone; the other three leave it at its default.
const ReportSpec EMPLOYEE_PROFILE = {"29", "tallybook29", "Employee Profile", "EMPLOYEE_PROFILE", true};

// Closes the workspace's files before any output, since the page needs no data, then gathers the
// layers in one string and writes it after the head.
void STANDIN(Frame& f) {
  framework::Process& p = framework::P();
  common::workspace().close_all();
  write_inner_head("Wagora WEB Reports - " + std::string(f.spec.name), "",
                   ".standin {font-family:Tahoma; font-size:15px; font-weight:bold; color:#006699}\r\n");
  std::string s;
  s += common::layer("sorry", 290, 210, picture("sorry1.gif", "Sorry, this is not available"), 3);
  // The name passes through html_text because it lands inside markup.
  s += common::layer(
      "standin", 290, 290,
      "<SPAN class=\"standin\">" + html_text(std::string(f.spec.name)) +
          "</SPAN><BR><SPAN class=\"standin\">" +
          html_text("This report is prepared by your payroll service; it is not part of the web "
                    "portal.") +
          "</SPAN>",
      3);
  s += back_form("backtorep", common::layer("back", 430, 360, back_button(), 4)) + "\r\n";
  s += common::layer("lastline", 0, 420, picture("lastline.gif"), 2);
  // The container's closing text must follow the last layer.
  s += common::kContainerClose;
  p.NHOUT.write(s);
}

int tallybook20_main(int argc, char** argv) { return run_report(argc, argv, JOB_COST_SUMMARY, STANDIN); }
int tallybook21_main(int argc, char** argv) { return run_report(argc, argv, JOB_COST_DETAIL, STANDIN); }
int tallybook27_main(int argc, char** argv) { return run_report(argc, argv, ACTIVE_EMPLOYEES, STANDIN); }
int tallybook29_main(int argc, char** argv) { return run_report(argc, argv, EMPLOYEE_PROFILE, STANDIN); }

}  // namespace reports
