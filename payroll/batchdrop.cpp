/*
 * Handles one request to delete a payroll export and answers with a page telling how it went.
 * Control runs from batchdrop_main through the page skeleton into BATCHDROP, which checks rights,
 * reads the posted name, has erase_export do the removal and then builds the page from its
 * EraseOutcome. The user, settings and posted fields come from the shared process, session and
 * workspace objects. The erase comes before any page output, so the page reports a finished
 * result.
 */
#include "payroll/batchdrop.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "framework/errorsys.h"
#include "framework/escape.h"
#include "framework/process.h"
#include "framework/text.h"
#include "payroll/batchsend.h"
#include "payroll/exportfile.h"
#include "payroll/review_page.h"

namespace payroll {

using framework::html_attr;
using framework::html_text;

EraseOutcome erase_export(const std::string& folder, std::string_view code, std::string_view posted) {
  const std::optional<std::string> name = canonical_export_name(posted, code);
  if (!name) return EraseOutcome::NotAnExport;
  // The path found can differ in letter case from the canonical name (abc_0115.rdy on disk for
  // ABC_0115.RDY), so the unlink must use this path and not folder plus name.
  const std::optional<std::string> path = find_export(folder, *name);
  if (!path) return EraseOutcome::NoFile;
  if (::unlink(path->c_str()) != 0) {
    framework::LOGERROR("batchdrop: cannot remove " + *name + ": " + std::strerror(errno));
    return errno == ENOENT ? EraseOutcome::NoFile : EraseOutcome::Failed;
  }
  return EraseOutcome::Erased;
}

void BATCHDROP() {
  framework::Process& p = framework::P();
  common::Session& s = common::session();
  engine::Workspace& ws = common::workspace();
  GridTables g(ws, common::work_areas());
  // Nothing returns after this call, so the erase below relies on WARNSOMETHINGWRONG ending the
  // request. The check reads the department table and so has to precede close_all.
  if (!session_access().may_submit(company_departments(g)))
    common::WARNSOMETHINGWRONG({"You do not have rights to delete the exported Payroll file!"},
                               s.state.hcompany);
  const std::string folder = export_folder(ws.settings);
  ws.close_all();

  const std::string* posted = p.AFIELDARRAY.find("rdyfile");
  // A missing field and the kNil marker both become an empty name, which erase_export turns down
  // as NotAnExport.
  const std::string given = posted && *posted != framework::kNil ? *posted : std::string();
  const EraseOutcome outcome = erase_export(folder, p.CUSERID, given);

  const ReviewFrame f{p.NHOUT, s.state, p.WYEAR, p.YUSERAGENT};
  write_review_head(f, "Wagora WEB  - Deleting the Exported File", "batchsend.htm", "");
  std::string h =
      common::layer("DropExport", 200, 200,
                    "<IMG SRC=\"" + html_attr(f.picture("DeletedExport.gif")) + "\" BORDER=\"0\">", 2);
  // Shows the name as posted, trimmed and upper-cased, whatever the outcome. Escaping comes last,
  // since upper-casing afterwards would alter the entities too.
  h += common::layer("DropExportName", 640, 215,
                     "<SPAN class=\"paydate\"><FONT COLOR=\"red\">" +
                         html_text(framework::ascii_upper(framework::trim(given))) + "</FONT></SPAN>",
                     2);
  std::string notice;
  switch (outcome) {
    case EraseOutcome::Erased:
      break;
    case EraseOutcome::NotAnExport:
      notice = "Nothing was deleted: this is not the name of an export file of your company.";
      break;
    case EraseOutcome::NoFile:
      notice = "Nothing was deleted: there is no such export file.";
      break;
    case EraseOutcome::Failed:
      notice = "The export file could NOT be deleted. Please try again, or contact your Administrator.";
      break;
  }
  // The menu sits at 290, or at 330 when a notice takes that place; a successful erase leaves the
  // notice empty.
  int top = 290;
  if (!notice.empty()) {
    h += review_notice("DropExportNotice", top, notice);
    top += 40;
  }
  h += common::layer("DropExportMenu", 200, top, common::main_menu_form(f.ps), 2);
  f.out.write(h);
  write_review_tail(f, false);
}

// Sign-in asks only for the Payroll function; the stricter right to submit is checked inside
// BATCHDROP.
int batchdrop_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "batchdrop";
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { BATCHDROP(); });
}

}  // namespace payroll
