/*
 * Lays out an installation in a temporary folder, runs programs in it as a signed-in user and
 * reads or changes the payroll tables behind them. A test calls lay_out_site first, because
 * run_in_site takes its working folder and settings file from what that wrote, and signed_in
 * issues its proof with the key stored there. The table helpers bypass the programs: each opens
 * its own workspace on the data folder and drops it on return, so they see what is on disk at that
 * moment. PayrollHolder alone keeps its workspace, since its lock must outlast the call.
 */
#include "tests/payroll/grid_site.h"

#include <filesystem>
#include <fstream>

#include "common/scramble.h"
#include "common/skeleton.h"
#include "engine/error.h"
#include "proof/proof.h"
#include "tools/datatool/folder.h"

namespace payroll::test {

namespace fs = std::filesystem;

// One constant serves both sides: lay_out_site writes it to portal.conf and signed_in makes its
// key from it, so proofs issued here match the site's secret.
const std::string kSiteSecret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

namespace {

void put_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

std::string lay_out_site(const harness::TempDir& root, const std::string& data, const std::string& version) {
  const std::string exes = root.file("exes/dlls26");
  fs::create_directories(exes);
  put_file(exes + "/PATH.INI", "[PATHS]\r\ndbfpath=" + data + "\r\n");
  put_file(exes + "/PATHDEMO.INI", "[PATHS]\r\ndbfpath=" + data + "\r\n");
  put_file(exes + "/VERSION.INI", "[VERSION]\r\nversion=" + version + "\r\n");
  put_file(root.file("portal.conf"), "secret = " + kSiteSecret + "\n");
  return exes;
}

// The options are taken by value, so the caller's copy stays unchanged; its working folder is
// overridden, while its environment entries are kept and the settings path added after them.
harness::CgiResult run_in_site(const harness::TempDir& root, const std::string& program,
                               const harness::CgiRequest& req, harness::RunOptions o) {
  o.working_dir = root.file("exes/dlls26");
  o.env.push_back({"PORTAL_SETTINGS", root.file("portal.conf")});
  return harness::run_cgi(program, req, o);
}

// The proof is issued last because its claims are taken from the fields filled in above it; a
// field changed afterwards is no longer the one the proof was made from. The caller picks the
// issue time, so a test can present an older proof.
proof::PageStateFields signed_in(const std::string& user, const std::string& code, std::time_t issued) {
  proof::PageStateFields f;
  f.xxUname = common::WEBENCRYPT(user);
  f.hregister = "1";
  f.haddendum = code;
  f.hcompany = code == "ABC" ? "ACME_BAKERY_COMPANY" : "XYLO_YARD_WORKS";
  f.xxUpass = proof::issue_proof(*proof::ProofKey::from_hex(kSiteSecret),
                                 proof::claims_of(f, proof::SigninKind::Employer, proof::ProofStage::Full,
                                                  "26", proof::Moment::from_seconds(issued)));
  return f;
}

void use_data(engine::Workspace& ws, const std::string& data) {
  common::set_engine_defaults(ws);
  ws.settings.default_folder = data;
}

// Returns false, with nothing written, when the employee is not found or the record cannot be
// locked.
bool put_employee_fields(const std::string& data, const std::string& table, const std::string& emp,
                         const std::vector<std::pair<std::string, engine::Value>>& fields) {
  engine::Workspace ws;
  use_data(ws, data);
  engine::Table& t = ws[ws.open(table)];
  t.set_order("emp_no");
  if (!t.seek(engine::Value(emp), true) || !t.lock_record()) return false;
  for (const auto& [name, value] : fields) t.put(name, value);
  t.unlock_all();
  return true;
}

// Zeroes the listed amounts, then applies the caller's fields. Fields in neither list, such as
// HOURS and PAYRATE, keep their values.
bool reset_paycheck(const std::string& data, const std::string& emp,
                    const std::vector<std::pair<std::string, engine::Value>>& fields) {
  std::vector<std::pair<std::string, engine::Value>> all;
  for (const char* n : {"REGPAY",    "HRSOT",    "OTRATE", "OTPAY",     "HRSDT",     "DTRATE", "DTPAY",
                        "UNITS_OTH", "RATE_OTH", "OTHER",  "CASH_TIPS", "CHRG_TIPS", "TIPS",   "MEALS",
                        "NONCASH",   "SICKHRS",  "SICK",   "VACHRS",    "VAC",       "HOLHRS", "HOLPAY"})
    all.push_back({n, engine::Value(Decimal())});
  for (int n = 3; n <= 8; ++n)
    for (const char* f : {"UNITS", "RATE", "PAY"})
      all.push_back({f + std::to_string(n), engine::Value(Decimal())});
  for (int n = 1; n <= kSlots; ++n) all.push_back({"DED" + std::to_string(n), engine::Value(Decimal())});
  // These must come after the zeros, as the fields are put in order: a caller's HRSOT of 2 is
  // first written as 0, then as 2.
  all.insert(all.end(), fields.begin(), fields.end());
  return put_employee_fields(data, "ABC_TEXT", emp, all);
}

// A refused lock or an unknown employee does not throw; it leaves held false, which the caller has
// to check.
PayrollHolder::PayrollHolder(const std::string& data, const std::string& emp) {
  use_data(ws, data);
  t = &ws[ws.open("ABC_TEXT")];
  if (emp.empty()) {
    held = t->lock_file();
  } else {
    t->set_order("emp_no");
    held = t->seek(engine::Value(emp), true) && t->lock_record();
  }
}

PayrollHolder::~PayrollHolder() {
  if (t) t->unlock_all();
}

// With missingIsEmpty, a table not yet created counts as no paychecks; without it, the open is
// attempted regardless.
std::vector<Paycheck> read_paychecks(const std::string& data, const std::string& code, bool missingIsEmpty) {
  engine::Workspace ws;
  use_data(ws, data);
  std::vector<Paycheck> v;
  if (missingIsEmpty && ws.find_table(code + "_TEXT").empty()) return v;
  engine::Table& t = ws[ws.open(code + "_TEXT")];
  for (t.go_top(); !t.eof(); t.skip()) v.push_back(read_paycheck(t));
  return v;
}

std::string generate_large_abc(const harness::TempDir& root) {
  const std::string data = root.file("data/DATA26");
  datatool::Options o;
  o.year = "26";
  o.employees = 1000;
  o.companies = {"ABC"};
  datatool::create_folder(data, o);
  return data;
}

std::vector<std::string> active_employees(const std::string& data) {
  engine::Workspace ws;
  use_data(ws, data);
  engine::Table& mast = ws[ws.open("ABC_MAST")];
  mast.set_order("emp_no");
  std::vector<std::string> v;
  for (mast.go_top(); !mast.eof(); mast.skip()) {
    const std::string period = mast.get_string("PERIOD");
    if (period != "T" && period != "I") v.push_back(mast.get_string("EMP_NO"));
  }
  return v;
}

std::vector<std::string> paycheck_keys(const std::string& data) {
  engine::Workspace ws;
  use_data(ws, data);
  std::vector<std::string> v;
  engine::Area a;
  try {
    a = ws.open("ABC_TEXT");
  } catch (const engine::RtError&) {
    return v;  // the grid has not made the table yet
  }
  engine::Table& t = ws[a];
  for (t.go_top(); !t.eof(); t.skip()) {
    std::string k = t.get_string("EMP_NO") + t.get_string("MYSERIAL");
    // Trailing blanks are cut from the joined key only, so 0101 with a blank serial gives 0101,
    // and an entirely blank key gives an empty string.
    v.push_back(k.substr(0, k.find_last_not_of(' ') + 1));
  }
  return v;
}

harness::CgiRequest grid_post(const proof::PageStateFields& user, const std::string& program, size_t records,
                              std::vector<harness::Field> more) {
  harness::CgiRequest r;
  r.method = "POST";
  r.executable_path = "/exes/dlls26/" + program + ".dll";
  r.form = {{"xxUname", user.xxUname},
            {"xxUpass", user.xxUpass},
            {"hregister", "1"},
            {"haddendum", "ABC"},
            {"hcompany", user.hcompany},
            {"hfilter", "A"},
            {"hworkdate", "01/22/26"},
            {"henddate", "01/18/26"},
            {"hstartdate", "01/12/26"},
            {"cMethod", "B"},
            {"hrecords", std::to_string(records)}};
  r.form.insert(r.form.end(), more.begin(), more.end());
  return r;
}

// Returns the number of paychecks actually present, which is below count when the active employees
// run out first.
size_t select_paychecks(const harness::TempDir& root, const std::string& data, const std::string& wagesheet,
                        const proof::PageStateFields& user, size_t count) {
  const std::vector<std::string> active = active_employees(data);
  for (size_t next = 0; paycheck_keys(data).size() < count && next < active.size();) {
    harness::CgiRequest select = grid_post(user, "wagesheet", count, {{"hwchar", "w"}});
    // Each round posts only the shortfall and never offers an employee twice. With count 5 and 2
    // paychecks present it ticks 3 names; if only 2 of them get a paycheck, the next round ticks 1
    // more. The loop condition has just found fewer than count, which keeps this unsigned
    // subtraction from wrapping.
    for (size_t want = count - paycheck_keys(data).size(); want > 0 && next < active.size(); --want)
      select.form.push_back({"Emp" + active[next++], "on"});
    run_in_site(root, wagesheet, select);
  }
  return paycheck_keys(data).size();
}

}  // namespace payroll::test
