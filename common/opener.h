// Opening the data folder's tables: the portal's user and log tables, the bureau's
// customer and settings tables, and the tables of one client company.
//
//   std::string problem = common::OPEN_FILES();    // after the page state is read
//   if (problem != " ") ... DBFPROBLEM(problem) ...
//   engine::Table& mast = common::workspace()[common::work_areas().NMASTER];
//
// Every table of the set is opened shared under an alias of its own (its file name in
// upper case), its work area kept in the variable of the same name as the programs use
// it. On the way the opener creates the tables the portal owns when they are missing
// (weblog, webloclg, <code>_TEXT, <code>_JTMP), rebuilds a missing index file under an
// exclusive open, packs <code>_JTMP when no other request has it open (the pack is
// housekeeping: it waits briefly for the table and is otherwise left to a later request),
// and refuses a company whose settings table the desktop product holds. Nothing else is
// retried: the first failure closes every table and is returned as the text of the
// database-problem page.
//
// The desktop product holds <code>_CO by opening it exclusively; on this platform that
// is the table engine's exclusive hold (a write lock on the table's share byte), which
// a shared open is refused against. The bureau data tool can take the same hold
// ("portal-data hold").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/locking.h"
#include "engine/workspace.h"

namespace common {

// The work-area variables of the table set; an unused one is engine::Area().
struct WorkAreas {
  engine::Area NUSERS, NWEBLOG, NLOCALLOG, NPAYARCUST, NCOMPANY, N_TEXT, NMASTER, NDETAILS, NTAXES,
      NDEPARTMENT, NDEDUCTIONS, NJOBM, NJOBDTEMP, NJOBD, NJMDED, NPROGRAM, NSTATES, NWCID, NWCCO, NWCPD,
      NDRFT, NFILECHGS;
};

// One table of the set, in the order it is opened.
struct SetEntry {
  const char* table;                             // layout name: "webusers", "_MAST"
  engine::Area WorkAreas::*area;                 // where its work area is kept
  const char* variable;                          // that variable's name, "NUSERS"
  const char* active;                            // tag selected after the open, "" for record order
  bool created = false;                          // created by the portal when missing
  bool rebuilt = true;                           // a missing index file is rebuilt (when it has tags)
  bool portal_name = false;                      // failures name the table without extension
  bool full_path = false;                        // opened, and named in failures, by its full path
  bool lenient_index = false;                    // ".." after the indexing text; no index-missing check
  const char* refused = " Cannot open for use";  // text of a refused shared open
};

const std::vector<SetEntry>& table_set();

inline constexpr const char* PROBLEM_PREFIX = "PROBLEM WITH DATABASE:   ";
inline constexpr const char* DESKTOP_HOLDS =
    "Client files are in use by WAGORA program! Please, try again later.";

// The opener itself, on an explicit workspace and company. `companyCode` must be the
// verified three-character code (letters and digits); any other code opens no company
// table and fails as a missing settings table. Returns " " or the problem text; on
// failure every table of the workspace is closed and `areas` is cleared.
std::string open_files(engine::Workspace& ws, std::string_view companyCode, int mode, WorkAreas& areas);

// The trimmed NAME of the master record with this employee number (tag emp_no, the
// number matched exactly), "???" when there is none or the master is not open. The
// master's active tag and the selected work area are restored.
std::string get_name(engine::Workspace& ws, const WorkAreas& areas, std::string_view empNo);

// The report work table <code><suffix> (suffix "_r18", "_r26"): created when missing,
// opened exclusively and emptied. Its work-area number, or -1 when the exclusive open
// is refused.
int open_forpdf(engine::Workspace& ws, std::string_view companyCode, std::string_view suffix);

// True when another process holds the table file exclusively (the desktop product
// working on the company), or the file cannot be opened for reading and writing.
bool held_elsewhere(const std::string& path, const engine::Settings& settings);

// ---------------------------------------------------------------------------------
// The process-wide forms the page programs call.

// This process's table variables (its work areas are workspace(), locking.h).
WorkAreas& work_areas();

// open_files() for the page state's company (CUSERID); mode 1 stops after PAYARCUS;
// mode 2 opens only the company's settings and employee master, shared, and creates,
// rebuilds and packs nothing (an employee's sign-in, checked before any other table may
// be touched).
std::string OPEN_FILES(int mode = 0);
std::string GETNAME(std::string_view empNo);
int OPEN_FORPDF(std::string_view suffix);

}  // namespace common
