// Pay stubs of one employee and pay date, from the tables to the stub work table and the
// PDFs.
//
//   statements::StubTables tables{det, mast, co, stco, prtax};   // open tables
//   auto stubs = statements::EMP1_LONG_STUB(tables, "0102", payDate);
//
//   statements::Report report;  ... FR3_LOAD(report, templatePath) ...
//   auto result = statements::MAKE_WAGELEAF(ws, tables, "0102", payDate,
//       [&](engine::Table& stub, int n) {
//         std::string path = ...;                        // the n-th PDF of the call
//         statements::export_stub_pdf(report, stub, path);
//         return link;                                   // "" when none was made
//       }, {.data_folder = netdir});
//
// The work table WAGELEAF_<EMP_NO>_<seconds>.DBF (seconds since midnight, five digits)
// lies in the data folder for the length of one call. It is created exclusively: a name
// another request holds is never reused; the call waits a fifth of a second and takes
// the time again until a free name comes up. Whatever happens during the call (an export
// that fails, an error of the tables, the end of the request), the table and an index
// file of the same name are closed and removed before the call returns or the failure
// passes on.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/date.h"
#include "engine/table.h"
#include "engine/workspace.h"
#include "statements/report.h"
#include "statements/stub_values.h"

namespace statements {

// The tables a pay stub is read from, open (shared) and positioned anywhere: the pay
// history <code>_DET, the master <code>_MAST, the company <code>_CO, its states
// <code>_STCO and the bureau's PRTAX. Each table's order and record are put back after
// the reads.
struct StubTables {
  engine::Table& det;
  engine::Table& mast;
  engine::Table& co;
  engine::Table& stco;
  engine::Table& program;
};

// The employee's paychecks of the pay date in the order of the history's tag
// SR_EMP_NO_ (employee, date, serial), and every live history row of the employee up to
// the pay date (tag EMP_NO_DAT). Without such a tag the rows are found in record order.
std::vector<Row> paychecks_of(engine::Table& det, std::string_view empNo, engine::Date payDate, int epoch);
std::vector<Row> history_of(engine::Table& det, std::string_view empNo, engine::Date payDate, int epoch);

// The 271 texts of each paycheck of the employee and pay date, in paycheck order.
std::vector<StubValues> EMP1_LONG_STUB(StubTables& tables, std::string_view empNo, engine::Date payDate,
                                       int epoch = 1990);

struct WageleafOptions {
  std::string data_folder;  // where the work table is made
  // The time of day the work table's name takes; the system clock when empty.
  std::function<std::time_t()> clock;
  // When set, a call that finds no paycheck adds no "No data found" line (a manager's
  // batch reports per employee through its own page).
  bool batch = false;
};

struct WageleafResult {
  // What the exporter returned for each paycheck, in paycheck order, empty ones left out.
  std::vector<std::string> links;
  // Lines to show: "No data for selected Employee<EMP_NO><YYYYMMDD>" when the employee
  // has no paycheck of the date, then, outside a batch, "No data found for the selected
  // Pay Period!".
  std::vector<std::string> messages;
  int paychecks = 0;
};

// Exports the work table's current record as the n-th stub (from 1); returns its link.
using StubExporter = std::function<std::string(engine::Table& stub, int n)>;

// Builds the work table of the employee's paychecks of the pay date (one record per
// paycheck, every paycheck of the date), exports each record in record order and
// deletes it, then closes and removes the table. Throws std::invalid_argument for an
// employee number that is not letters and digits; errors of the tables and of the
// exporter pass on, after the work table is gone.
WageleafResult MAKE_WAGELEAF(engine::Workspace& ws, StubTables& tables, std::string_view empNo,
                             engine::Date payDate, const StubExporter& exportStub,
                             const WageleafOptions& options);

// The work table's name for a time of day, "WAGELEAF_0102_04321.DBF".
std::string wageleaf_table_name(std::string_view empNo, std::time_t when);

// Writes the current record of the work table as one stub PDF through the template in
// `report` (bound as the data set "STUB" for the export), erasing a file of that name
// first.
void export_stub_pdf(Report& report, const engine::Table& stub, const std::string& path,
                     docout::PdfDocument::Options options = {});

}  // namespace statements
