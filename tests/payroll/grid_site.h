// The year-26 installation the payroll programs run in for the end-to-end tests and the
// benchmarks: the program folder exes/dlls26 with its INI files pointing at a data
// folder, the settings file with the signing secret, a signed-in page state, and the
// payroll table read back.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "engine/workspace.h"
#include "payroll/paycheck.h"
#include "tests/harness/cgi_harness.h"

namespace payroll::test {

// The signing secret of the installation's settings.
extern const std::string kSiteSecret;

// Lays out the program folder root/exes/dlls26 over the data folder `data` (version
// `version`) and the settings root/portal.conf; returns the program folder.
std::string lay_out_site(const harness::TempDir& root, const std::string& data, const std::string& version);

// `program` run as the web server runs it: in the program folder, with the settings
// (added behind what `o` already sets).
harness::CgiResult run_in_site(const harness::TempDir& root, const std::string& program,
                               const harness::CgiRequest& req, harness::RunOptions o = {});

// The page state of `user` signed in to company `code` (ABC, or XYZ), its proof issued
// at `issued`.
proof::PageStateFields signed_in(const std::string& user, const std::string& code, std::time_t issued);

// A workspace on the data folder with the pages' engine settings.
void use_data(engine::Workspace& ws, const std::string& data);

// Puts `fields` into the first record of `table` (ABC_MAST, ABC_TEXT…) whose EMP_NO is
// `emp`, under its lock, as another program would; false when there is none or it is
// locked.
bool put_employee_fields(const std::string& data, const std::string& table, const std::string& emp,
                         const std::vector<std::pair<std::string, engine::Value>>& fields);

// Every pay amount, unit, rate and deduction of the first paycheck of `emp` (in ABC_TEXT)
// 0, then `fields`; false when there is no such paycheck or it is locked.
bool reset_paycheck(const std::string& data, const std::string& emp,
                    const std::vector<std::pair<std::string, engine::Value>>& fields);

// Another program's hold on ABC's payroll while it lives (the desktop product's, say): a
// record lock on the first paycheck of `emp` (in employee-number order), or, for an empty
// `emp`, the lock of the whole table.
struct PayrollHolder {
  PayrollHolder(const std::string& data, const std::string& emp);
  ~PayrollHolder();
  engine::Workspace ws;
  engine::Table* t = nullptr;
  bool held = false;
};

// The paychecks of company `code` as its table holds them, in record order; with
// `missingIsEmpty`, none when the grid has not made the table yet.
std::vector<Paycheck> read_paychecks(const std::string& data, const std::string& code = "ABC",
                                     bool missingIsEmpty = false);

// The benchmarks' data folder root/data/DATA26: company ABC alone, with 1,000
// employees; returns the folder.
std::string generate_large_abc(const harness::TempDir& root);

// The employee numbers of ABC's active employees (neither terminated nor inactive), in
// number order.
std::vector<std::string> active_employees(const std::string& data);

// The keys (employee number and serial) of ABC's paychecks as the grid names its
// fields; none when the grid has not made the table yet.
std::vector<std::string> paycheck_keys(const std::string& data);

// A post of `program` ("wagesheet", "tallyview", "batchsend") as the grid's forms send it
// for ABC's line-layout payroll of 01/22/26: the page state of `user`, the grid's hidden
// fields with `records` rows, then `more`.
harness::CgiRequest grid_post(const proof::PageStateFields& user, const std::string& program, size_t records,
                              std::vector<harness::Field> more);

// Paychecks for the first active employees, through the grid's employee selection run with
// the program `wagesheet`, until there are `count` (the grid leaves out employees it may not
// pay on that date, so the selection goes on with the next ones). Returns how many there are.
size_t select_paychecks(const harness::TempDir& root, const std::string& data, const std::string& wagesheet,
                        const proof::PageStateFields& user, size_t count);

}  // namespace payroll::test
