// The road from the grid to the bureau, run through the CGI harness in an installation
// laid out here on a generated data folder (company ABC, pay date 01/22/26): the grid
// creates and saves the paychecks, its submit button shows the confirmation, batchsend
// writes the export and empties the current payroll, tallyview shows the totals. Every
// export is read back with python3-dbfread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/workspace.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "payroll/paycalc.h"
#include "payroll/paycheck.h"
#include "payroll/picture.h"
#include "tests/harness/cgi_harness.h"
#include "tests/harness/file_modes.h"
#include "tests/payroll/grid_e2e.h"
#include "tests/payroll/read_export.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;
using proof::PageStateFields;

using test::read_back;
using test::ReadBack;

class Submit : public test::GridE2e {
 protected:
  Submit() : GridE2e("submit") {}
  static void SetUpTestSuite() { make_master("submit-data"); }
  static void TearDownTestSuite() { drop_master(); }

  std::string rdy(const std::string& name) const { return data() + "/" + name; }

  harness::CgiResult run(const std::string& program, const harness::CgiRequest& req,
                         std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
    harness::RunOptions o;
    o.time_limit = std::chrono::seconds(60);  // a paycheck held elsewhere costs two waits of 3 seconds
    o.env = std::move(env);
    harness::CgiResult r = test::run_in_site(root_, program, req, o);
    EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
    return r;
  }
  harness::CgiResult grid(const harness::CgiRequest& req) { return run(WAGESHEET_PROGRAM, req); }

  // The grid's submit button, then the confirmation's own form as a browser posts it.
  harness::CgiResult submit(const PageStateFields& f, const std::string& method,
                            std::string* confirmation = nullptr,
                            std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
    harness::CgiResult c = grid(post(f, "wagesheet", method, {{"batchsend.x", "7"}, {"batchsend.y", "3"}}));
    if (confirmation) *confirmation = c.body;
    EXPECT_TRUE(has(c, "<TITLE>Wagora WEB - Exporting the Payroll Data</TITLE>")) << c.body.substr(0, 3000);
    EXPECT_TRUE(has(c, "ACTION=\"batchsend.dll\""));
    return run(BATCHSEND_PROGRAM, post(f, "batchsend", method, {{"AllSave.x", "12"}, {"AllSave.y", "8"}}),
               env);
  }

  std::vector<Paycheck> rows(const std::string& code = "ABC") { return test::read_paychecks(data(), code); }
  std::string text_table() { return data() + "/ABC_TEXT.dbf"; }
  // Each paycheck's record in the export carries its pay date and amounts; returns the
  // paychecks' gross. A field the grid never filled stays blank, which every xBase reader
  // takes as 0.
  static Decimal expect_exported(const ReadBack& b, const std::vector<Paycheck>& paychecks) {
    Decimal gross;
    for (const Paycheck& p : paychecks) {
      const auto& e = b.of(p.emp_no);
      if (e.empty()) continue;
      EXPECT_EQ(e.at("DATE"), "01/22/26");
      for (auto [field, value] : {std::pair{"HOURS", p.hours},
                                  {"REGPAY", p.regpay},
                                  {"OTPAY", p.otpay},
                                  {"TIPS", p.tips},
                                  {"GROSS", p.gross}})
        EXPECT_EQ(e.at(field).empty() ? "0.00" : e.at(field), value.to_fixed(2)) << p.emp_no << " " << field;
      gross += p.gross;
    }
    return gross;
  }
  using GridE2e::has;
  static bool has(const std::string& body, const std::string& s) { return body.find(s) != std::string::npos; }

  // Sets fields of the paycheck of `emp` (the first in employee-number order), as
  // another program would.
  void set_paycheck(const std::string& emp,
                    const std::vector<std::pair<std::string, engine::Value>>& fields) {
    ASSERT_TRUE(test::put_employee_fields(data(), "ABC_TEXT", emp, fields));
  }
  // Every pay amount, unit, rate and deduction of the paycheck 0, then `fields`.
  void reset_paycheck(const std::string& emp, std::vector<std::pair<std::string, engine::Value>> fields) {
    ASSERT_TRUE(test::reset_paycheck(data(), emp, fields));
  }
  Paycheck paycheck(const std::string& emp) {
    for (const Paycheck& p : rows())
      if (p.emp_no == emp) return p;
    ADD_FAILURE() << "no paycheck of " << emp;
    return {};
  }
  // A check's net from its own figures, with ABC's deduction kinds: 401K (1), MEDICAL (4)
  // and GARNISH (5) come off it; UNIFORM (2) is income, in the gross; GTL (3) is a memo.
  static Decimal net_of(const std::map<std::string, std::string>& e) {
    auto d = [&](const std::string& f) { return e.at(f).empty() ? Decimal() : *Decimal::parse(e.at(f)); };
    return d("GROSS") - d("DED1") - d("DED4") - d("DED5") - d("FICA") - d("MDCARE") - d("SDI") - d("US_WH") -
           d("ST_WH");
  }

  bool no_export_files() {
    for (const auto& e : fs::directory_iterator(data())) {
      std::string n = e.path().filename().string();
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (n.find(".RDY") != std::string::npos || n.find(".TMP") != std::string::npos) return false;
    }
    return true;
  }
};

TEST_F(Submit, APayrollEnteredThroughTheGridGoesToTheBureauExactly) {
  PageStateFields admin = state("ADMIN");
  grid(grid_get(admin, "B"));
  // Hours for one, none for two others, tips for a fourth.
  grid(post(admin, "wagesheet", "B",
            {{"refresh.x", "4"},
             {"Hours0101", "35"},
             {"HrsOT0101", "2"},
             {"Hours0103", "0"},
             {"HrsOT0103", "0"},
             {"Hours0106", "0"},
             {"HrsOT0106", "0"},
             {"Cash_Tips0105", "12.50"},
             {"Chrg_Tips0105", "7.25"}}));
  const std::vector<Paycheck> entered = rows();
  ASSERT_EQ(entered.size(), 6u);
  // ABC keeps job cost, so the confirmation's lists follow the job-cost lines: one line
  // of ROSA's (Kitchen) without pay. Her check is her 5.00 uniform allowance (an income
  // deduction) less her 50.00 garnishment; JANE's empty paycheck has no job line.
  {
    engine::Workspace ws;
    common::set_engine_defaults(ws);
    ws.settings.default_folder = data();
    engine::Table& j = ws[ws.open("ABC_JTMP")];
    ASSERT_TRUE(j.append_blank());
    for (auto [field, value] : {std::pair<const char*, engine::Value>{"DATE", "01/22/26"},
                                {"JOBID", Decimal(1)},
                                {"DEPT", Decimal(2)},
                                {"EMP_NO", "0103"},
                                {"NAME", "GARCIA, ROSA"}})
      j.put(field, value);
    j.unlock_all();
  }

  std::string confirmation;
  harness::CgiResult r = submit(admin, "B", &confirmation);
  EXPECT_TRUE(has(confirmation, "Submitting file: ABC_0122.RDY"));
  size_t zero = confirmation.find("NEGATIVE or ZERO AMOUNT checks");
  ASSERT_NE(zero, std::string::npos);
  const std::string listed = confirmation.substr(zero, confirmation.find("</TABLE>", zero) - zero);
  EXPECT_TRUE(has(listed,
                  "<TR><TD>GARCIA, ROSA</TD><TD>0103</TD><TD>CODE 2 Kitchen</TD>"
                  "<TD ALIGN=\"right\">        0.00</TD><TD ALIGN=\"right\">        0.00</TD>"
                  "<TD ALIGN=\"right\">       50.00</TD><TD ALIGN=\"right\">        5.00</TD>"
                  "<TD ALIGN=\"right\">      -45.00</TD></TR>"))
      << listed;
  EXPECT_FALSE(has(listed, "DOE (JR), JANE"));
  const std::string idle = confirmation.substr(0, zero);
  EXPECT_TRUE(has(idle, "Sales<BR>") && has(idle, "Delivery<BR>"));
  EXPECT_FALSE(has(idle, "Kitchen<BR>"));
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Submitted Payroll Totals</TITLE>")) << r.body.substr(0, 3000);

  // The current payroll is empty; the export holds exactly what was entered.
  EXPECT_TRUE(rows().empty());
  ReadBack b = read_back(rdy("ABC_0122.RDY"), text_table());
  EXPECT_EQ(b.fields, b.source);
  EXPECT_EQ(b.flag, 0);
  EXPECT_EQ(b.count, 6);
  EXPECT_EQ(b.read, 6);
  EXPECT_EQ(b.last, "1a");
  const Decimal gross = expect_exported(b, entered);
  EXPECT_EQ(b.of("0101").at("REGPAY"), "1058.75");  // 35 x 30.25
  EXPECT_EQ(b.of("0101").at("OTPAY"), "90.75");
  EXPECT_EQ(b.of("0105").at("TIPS"), "19.75");
  // The submitted totals are the export's.
  EXPECT_TRUE(has(r, gross.str(12, 2))) << gross.to_fixed(2);

  // The same pay date again: the paychecks are merged into the same file.
  grid(grid_get(admin, "B"));
  grid(post(admin, "wagesheet", "B", {{"refresh.x", "4"}, {"Hours0101", "20"}, {"HrsOT0101", "0"}}));
  const std::vector<Paycheck> again = rows();
  ASSERT_EQ(again.size(), 6u);
  r = submit(admin, "B", &confirmation);
  EXPECT_TRUE(has(confirmation, "Previous    1  Monthly paychecks")) << confirmation.substr(0, 4000);
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Submitted Payroll Totals</TITLE>"));
  b = read_back(rdy("ABC_0122.RDY"), text_table());
  EXPECT_EQ(b.fields, b.source);
  EXPECT_EQ(b.count, 6);  // every employee was there already: each record took the new pay
  EXPECT_EQ(b.read, 6);
  EXPECT_EQ(b.last, "1a");
  expect_exported(b, again);
  EXPECT_EQ(b.of("0101").at("HOURS"), "20.00");
  EXPECT_EQ(b.of("0101").at("REGPAY"), "605.00");
  EXPECT_EQ(b.of("0105").at("TIPS"), "0.00");  // the second payroll has no tips
  EXPECT_TRUE(rows().empty());
}

TEST_F(Submit, ATerminationCheckPayrollExportsToTheMFileWithItsTaxes) {
  PageStateFields admin = state("ADMIN");
  grid(grid_get(admin, "C"));
  grid(post(admin, "wagesheet", "C",
            {{"refresh.x", "1"},
             {"prevempl", "0101"},
             {"Hours", "10"},
             {"Payrate", "30.25"},
             {"RegPay", "1000.00"},
             {"TOTALGROSS", "1000.00"},
             {"TOTALNETO", "914.50"},
             {"FEDWT", "11.11"},
             {"STATEWT", "2.22"}}));
  Paycheck check;
  for (const Paycheck& p : rows())
    if (p.emp_no == "0101") check = p;
  ASSERT_EQ(check.forcheck, "X");

  std::string confirmation;
  harness::CgiResult r = submit(admin, "C", &confirmation);
  EXPECT_TRUE(has(confirmation, "Submitting file: ABC_0122M.RDY"));
  EXPECT_FALSE(has(confirmation, "NEGATIVE or ZERO"));  // no warning lists for termination checks
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Submitted Payroll Totals</TITLE>"));
  EXPECT_FALSE(has(r, "1000.00"));  // the totals of termination checks stay 0
  EXPECT_FALSE(fs::exists(rdy("ABC_0122.RDY")));

  ReadBack b = read_back(rdy("ABC_0122M.RDY"), text_table());
  EXPECT_EQ(b.fields, b.source);
  EXPECT_EQ(b.flag, 0);
  const auto& e = b.of("0101");
  EXPECT_EQ(e.at("FORCHECK"), "X");
  EXPECT_EQ(e.at("GROSS"), "1000.00");
  EXPECT_EQ(e.at("NETPAY"), check.netpay.to_fixed(2));  // the server's, not the posted 914.50
  EXPECT_EQ(e.at("MANUALPAY"), check.netpay.to_fixed(2));
  EXPECT_EQ(net_of(e), check.netpay);
  EXPECT_EQ(e.at("US_WH"), "11.11");
  EXPECT_EQ(e.at("ST_WH"), "2.22");
  EXPECT_EQ(e.at("FICA"), check.fica.to_fixed(2));
  EXPECT_EQ(e.at("MDCARE"), check.mdcare.to_fixed(2));
  EXPECT_EQ(e.at("SDI"), check.sdi.to_fixed(2));
  EXPECT_FALSE(check.fica.is_zero());
}

// The termination check of an employee whose pay is confidential: the page shows
// neither the pay rate nor the regular or vacation pay, so its own totals lack them; the
// server works the check out from the paycheck's amounts, and the export carries them.
TEST_F(Submit, AConfidentialEmployeesTerminationCheckIsWorkedOutOnTheServer) {
  PageStateFields admin = state("ADMIN");
  grid(grid_get(admin, "C"));
  // DOE (JR), JANE (0106) is paid 17.00 an hour, confidentially.
  reset_paycheck("0106", {{"HOURS", engine::Value(Decimal(80))},
                          {"PAYRATE", engine::Value(Decimal(17))},
                          {"REGPAY", engine::Value(Decimal(1360))},
                          {"VACRATE", engine::Value(Decimal(17))}});
  harness::CgiResult page = grid(post(admin, "wagesheet", "C", {{"hreperempl", "0106"}}));
  ASSERT_TRUE(has(page, "NAME=\"EmplName\" VALUE=\"DOE (JR), JANE\"")) << page.body.substr(0, 3000);
  for (const char* hidden :
       {"NAME=\"Payrate\"", "NAME=\"RegPay\"", "NAME=\"VacRate\"", "NAME=\"VacGross\"", "17.000", "1,360.00"})
    EXPECT_FALSE(has(page, hidden)) << hidden;
  EXPECT_TRUE(has(page, "NAME=\"hconfpay\" VALUE=\"1360.00\""));

  // What the page posts: hours and vacation hours, two deductions (the 401K and the GTL
  // memo), the withholding, and totals that lack the pay it does not show.
  grid(post(admin, "wagesheet", "C",
            {{"refresh.x", "1"},
             {"prevempl", "0106"},
             {"hreperempl", "0106"},
             {"Hours", "80"},
             {"VacUnits", "8"},
             {"Units1", "50.00"},
             {"Units3", "25.00"},
             {"TOTALGROSS", "0.00"},
             {"TOTALNETO", "-50.00"},
             {"FICAGross", "0.00"},
             {"MEDICAREGross", "0.00"},
             {"STATESDI", "0.00"},
             {"FEDWT", "100.00"},
             {"STATEWT", "20.00"}}));
  const Paycheck check = paycheck("0106");
  EXPECT_EQ(check.forcheck, "X");
  EXPECT_EQ(check.regpay, Decimal(1360));
  EXPECT_EQ(check.vac, Decimal(136));  // 8 hours at 17.00, worked out here
  EXPECT_EQ(check.gross, Decimal(1496));
  EXPECT_EQ(check.ded[3], Decimal(25));
  engine::Workspace ws;
  test::use_data(ws, data());
  engine::Table& co = ws[ws.open("ABC_CO")];
  co.go_top();
  const TerminationTaxes taxes =
      termination_taxes(check, find_employee(ws[ws.open("ABC_MAST")], "0106"), read_company(co));
  ws.close_all();
  EXPECT_EQ(check.fica, taxes.fica);
  EXPECT_GE(check.fica, *Decimal::parse("92.75"));  // at least 6.2% of 1,496.00
  // The memo amount is taxed but never taken off the check.
  const Decimal net = Decimal(1496) - check.ded[1] - check.fica - check.mdcare - check.sdi - Decimal(120);
  EXPECT_EQ(check.netpay, net);
  EXPECT_EQ(check.manualpay, net);

  // The totals page and the confirmation recompute it; the export carries it.
  run(TALLYVIEW_PROGRAM,
      post(admin, "tallyview", "C", {{"Department", "000 --All Departments--"}, {"refresh.x", "3"}}));
  harness::CgiResult r = submit(admin, "C");
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Submitted Payroll Totals</TITLE>")) << r.body.substr(0, 3000);
  ReadBack b = read_back(rdy("ABC_0122M.RDY"), text_table());
  const auto& e = b.of("0106");
  EXPECT_EQ(e.at("GROSS"), "1496.00");
  EXPECT_EQ(e.at("VAC"), "136.00");
  EXPECT_EQ(e.at("NETPAY"), net.to_fixed(2));
  EXPECT_EQ(e.at("MANUALPAY"), net.to_fixed(2));
  EXPECT_EQ(e.at("FICA"), check.fica.to_fixed(2));
  EXPECT_EQ(e.at("DED3"), "25.00");
  EXPECT_EQ(net_of(e), net);
}

// A hand-written check is recomputed with every paycheck by the totals, the confirmation
// and the export: holiday pay added after its save is in the gross the bureau gets, and
// its taxes and net follow.
TEST_F(Submit, AHandWrittenCheckIsRecomputedWithItsLaterPay) {
  PageStateFields admin = state("ADMIN");
  grid(grid_get(admin, "C"));
  reset_paycheck("0101", {});
  grid(post(admin, "wagesheet", "C",
            {{"refresh.x", "1"},
             {"prevempl", "0101"},
             {"hreperempl", "0101"},
             {"Hours", "10"},
             {"Payrate", "30.25"},
             {"RegPay", "302.50"},
             {"vacUnits", "8"},
             {"VacRate", "30.25"},
             {"VacGross", "242.00"},
             {"TOTALGROSS", "544.50"},
             {"FEDWT", "10.00"}}));
  ASSERT_EQ(paycheck("0101").gross, *Decimal::parse("544.50"));
  // Holiday pay through the other-pay dialog of the line layout.
  grid(post(admin, "wagesheet", "B",
            {{"fromwhere", "sidewage"},
             {"emp", "0101"},
             {"empserial", "0101"},
             {"Units14", "8"},
             {"Rate14", "30.25"}}));
  ASSERT_EQ(paycheck("0101").holpay, *Decimal::parse("242.00"));

  harness::CgiResult totals =
      run(TALLYVIEW_PROGRAM,
          post(admin, "tallyview", "C", {{"Department", "000 --All Departments--"}, {"refresh.x", "3"}}));
  EXPECT_EQ(paycheck("0101").gross, *Decimal::parse("786.50"));  // the totals' gross pass
  EXPECT_TRUE(has(totals, "<TITLE>Wagora WEB - Payroll Totals</TITLE>"));
  submit(admin, "C");
  ReadBack b = read_back(rdy("ABC_0122M.RDY"), text_table());
  const auto& e = b.of("0101");
  EXPECT_EQ(e.at("GROSS"), "786.50");
  EXPECT_EQ(e.at("HOLPAY"), "242.00");
  EXPECT_EQ(e.at("FICA"), "48.76");  // 6.2% of 786.50
  EXPECT_EQ(net_of(e), *Decimal::parse(e.at("NETPAY")));
  EXPECT_EQ(e.at("NETPAY"), "709.26");  // 786.50 - 48.76 - 11.40 - 7.08 - 10.00
}

// The paychecks, their indexes, the export and everything else the road writes are the
// owner's and the installation group's only, whatever mode mask the programs were started
// with.
TEST_F(Submit, EveryFileTheRoadCreatesIsForTheOwnerAndTheGroupOnly) {
  const harness::FileSet before = harness::files_under(root_.path());
  const mode_t was = ::umask(0);
  PageStateFields admin = state("ADMIN");
  grid(grid_get(admin, "B"));
  grid(post(admin, "wagesheet", "B", {{"refresh.x", "4"}, {"Hours0101", "35"}}));
  harness::CgiResult r = submit(admin, "B");
  ::umask(was);
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Submitted Payroll Totals</TITLE>")) << r.body.substr(0, 3000);
  const std::map<std::string, mode_t> made = harness::made_since(before, root_.path());
  bool exported = false;
  for (const auto& [path, mode] : made) {
    EXPECT_TRUE(harness::owner_and_group_only(mode)) << path << " " << std::oct << mode;
    exported = exported || path.ends_with(".RDY");
  }
  EXPECT_TRUE(exported) << made.size() << " files made";
}

TEST_F(Submit, AnExportThatCannotBeWrittenLeavesTheCurrentPayrollUntouched) {
  PageStateFields admin = state("ADMIN");
  grid(grid_get(admin, "B"));
  grid(post(admin, "wagesheet", "B", {{"refresh.x", "4"}, {"Hours0101", "35"}}));
  // The confirmation itself refreshes the gross; what must stay is what batchsend meets.
  grid(post(admin, "wagesheet", "B", {{"batchsend.x", "7"}}));
  const std::vector<Paycheck> entered = rows();

  harness::CgiResult r = run(BATCHSEND_PRELOADABLE, post(admin, "batchsend", "B", {{"AllSave.x", "12"}}),
                             {{"LD_PRELOAD", std::string(FAIL_EXPORT_SHIM)}});
  EXPECT_TRUE(has(r, "Submitting Operation Failed!")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "RDY file is: ABC_0122.RDY, Data file is: ABC_TEXT.DBF"));
  EXPECT_TRUE(no_export_files());
  std::vector<Paycheck> after = rows();
  ASSERT_EQ(after.size(), entered.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].regpay, entered[i].regpay);
    EXPECT_EQ(after[i].gross, entered[i].gross);
    EXPECT_EQ(after[i].otrate, entered[i].otrate);
    EXPECT_EQ(after[i].payrate, entered[i].payrate);
  }
}

TEST_F(Submit, APaycheckInUseStaysInThePayrollAndEveryOtherGoes) {
  PageStateFields admin = state("ADMIN");
  grid(grid_get(admin, "B"));
  grid(post(admin, "wagesheet", "B", {{"refresh.x", "4"}, {"Hours0101", "35"}, {"Cash_Tips0105", "12.50"}}));
  grid(post(admin, "wagesheet", "B", {{"batchsend.x", "7"}}));  // the confirmation's gross
  Paycheck held;
  for (const Paycheck& p : rows())
    if (p.emp_no == "0105") held = p;

  // Another process holds PAT's paycheck while the payroll is submitted.
  harness::CgiResult r;
  {
    engine::Workspace other;
    common::set_engine_defaults(other);
    other.settings.default_folder = data();
    engine::Table& t = other[other.open("ABC_TEXT")];
    t.set_order("emp_no");
    ASSERT_TRUE(t.seek(engine::Value("0105"), true));
    ASSERT_TRUE(t.lock_record());
    r = run(BATCHSEND_PROGRAM, post(admin, "batchsend", "B", {{"AllSave.x", "12"}}));
    t.unlock_all();
  }
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Submitted Payroll Totals</TITLE>")) << r.body.substr(0, 3000);
  EXPECT_TRUE(
      has(r, "1 paycheck(s) were in use by another user and are still in the current payroll: O'BRIEN, PAT"));
  ReadBack b = read_back(rdy("ABC_0122.RDY"), text_table());
  EXPECT_EQ(b.count, 5);
  EXPECT_EQ(b.read, 5);
  for (const auto& rec : b.records) EXPECT_NE(rec.at("EMP_NO"), "0105");
  // Exactly the paycheck that was not exported is left, as it was.
  std::vector<Paycheck> left = rows();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].emp_no, "0105");
  EXPECT_EQ(left[0].myserial, held.myserial);
  EXPECT_EQ(left[0].tips, held.tips);
  EXPECT_EQ(left[0].gross, held.gross);

  // Submitted again, it joins the others in the export.
  r = run(BATCHSEND_PROGRAM, post(admin, "batchsend", "B", {{"AllSave.x", "12"}}));
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Submitted Payroll Totals</TITLE>"));
  b = read_back(rdy("ABC_0122.RDY"), text_table());
  EXPECT_EQ(b.count, 6);
  EXPECT_EQ(b.of("0105").at("TIPS"), "12.50");
  EXPECT_TRUE(rows().empty());
}

// When nothing could be exported because another process holds the paychecks, the page
// says which and why instead of a bare failure.
TEST_F(Submit, APaycheckInUseIsNamedEvenWhenNothingCouldBeSubmitted) {
  PageStateFields admin = state("ADMIN");
  // The monthly payroll: one paycheck.
  grid(get(common::page_state_query(admin, {"F", "01/22/26", "01/18/26", "01/12/26", "M", "F", "B"})));
  ASSERT_EQ(rows().size(), 1u);
  const Paycheck only = rows()[0];
  harness::CgiResult r;
  {
    engine::Workspace other;
    common::set_engine_defaults(other);
    other.settings.default_folder = data();
    engine::Table& t = other[other.open("ABC_TEXT")];
    t.go_top();
    ASSERT_TRUE(t.lock_record());
    r = run(BATCHSEND_PROGRAM, post(admin, "batchsend", "B", {{"AllSave.x", "12"}}));
    t.unlock_all();
  }
  EXPECT_TRUE(has(r, "Submitting Operation Failed!")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "1 paycheck(s) were in use by another user and are still in the current payroll: " +
                         framework::html_text(framework::trim_right(only.name))))
      << r.body.substr(0, 3000);
  EXPECT_TRUE(no_export_files());
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].gross, only.gross);
}

// XYZ keeps neither departments nor job cost: the confirmation lists the paychecks
// themselves.
TEST_F(Submit, AnOrdinaryCompanysConfirmationListsItsOwnPaychecks) {
  PageStateFields admin = state("ADMIN", "XYZ");
  grid(grid_get(admin, "B"));
  grid(post(admin, "wagesheet", "B", {{"refresh.x", "4"}, {"Hours0103", "0"}, {"HrsOT0103", "0"}}));
  {
    engine::Workspace ws;
    common::set_engine_defaults(ws);
    ws.settings.default_folder = data();
    engine::Table& t = ws[ws.open("XYZ_TEXT")];
    t.set_order("emp_no");
    ASSERT_TRUE(t.seek(engine::Value("0105"), true));
    ASSERT_TRUE(t.lock_record());
    t.put("SSNO", engine::Value("   -  -    "));
    t.unlock_all();
    // Tips of 40.00 and a deduction of 60.00, without hours: a check of -20.00.
    ASSERT_TRUE(t.seek(engine::Value("0103"), true));
    ASSERT_TRUE(t.lock_record());
    t.put("CASH_TIPS", engine::Value(Decimal(40)));
    t.put("TIPS", engine::Value(Decimal(40)));
    t.put("DED1", engine::Value(Decimal(60)));
    t.unlock_all();
  }
  std::string confirmation = grid(post(admin, "wagesheet", "B", {{"batchsend.x", "7"}})).body;
  EXPECT_TRUE(has(confirmation, "Submitting file: XYZ_0122.RDY"));
  EXPECT_FALSE(has(confirmation, "Departments which do not have Payroll data:"));

  const size_t zero = confirmation.find("NEGATIVE or ZERO AMOUNT checks");
  ASSERT_NE(zero, std::string::npos) << confirmation;
  const std::string listed = confirmation.substr(zero, confirmation.find("</TABLE>", zero) - zero);
  int entries = 0;
  for (const Paycheck& p : rows("XYZ")) {  // as the confirmation left their gross, tips in it
    Decimal deductions;
    for (int n = 1; n <= kSlots; ++n) deductions += p.ded[n];  // no income slots at XYZ
    const Decimal check = p.gross - deductions;
    if (p.emp_no == "0103") {
      EXPECT_EQ(p.gross, Decimal(40));
      EXPECT_EQ(check, Decimal(-20));
    }
    const std::string row =
        "<TR><TD>" + std::string(framework::trim_right(p.name)) + "</TD><TD>" + p.emp_no + "</TD><TD>  </TD>";
    EXPECT_EQ(has(listed, row), check.sign() <= 0) << p.emp_no << " " << check.to_fixed(2);
    if (check.sign() > 0) continue;
    ++entries;
    EXPECT_TRUE(has(listed, "<TD ALIGN=\"right\">" + picture(check, "#,###,###.##") + "</TD></TR>"));
  }
  EXPECT_GE(entries, 1);  // 0103

  const size_t ssn = confirmation.find("Employees with invalid or missing SSN:");
  ASSERT_NE(ssn, std::string::npos);
  EXPECT_EQ(confirmation.substr(ssn, confirmation.find("</P>", ssn) - ssn),
            "Employees with invalid or missing SSN:</B><BR>\r\nO'NEIL, KATE<BR>\r\n");
}

TEST_F(Submit, ADepartmentLimitedUserCannotSubmitByAForgedPost) {
  grid(grid_get(state("ADMIN"), "B"));  // every department's paychecks
  const size_t n = rows().size();

  // ANNA may enter department 1 only: her grid offers no submit, and a post made anyway
  // is refused before anything is written.
  harness::CgiResult r = run(BATCHSEND_PROGRAM, post(state("ANNA"), "batchsend", "B", {{"AllSave.x", "12"}}));
  EXPECT_TRUE(has(r, "You do not have rights to submit the Payroll data!")) << r.body.substr(0, 3000);
  EXPECT_EQ(rows().size(), n);
  EXPECT_TRUE(no_export_files());

  // Reports only: no payroll at all.
  r = run(BATCHSEND_PROGRAM, post(state("REPORTS"), "batchsend", "B", {{"AllSave.x", "12"}}));
  EXPECT_TRUE(has(r, "WRONG IDENTIFICATION"));
  EXPECT_EQ(rows().size(), n);
  EXPECT_TRUE(no_export_files());
}

TEST_F(Submit, TheTotalsPageCountsTheDepartmentsTheUserMaySee) {
  grid(grid_get(state("ADMIN"), "B"));
  auto totals = [&](const std::string& user, const std::string& choice) {
    return run(TALLYVIEW_PROGRAM,
               post(state(user), "tallyview", "B", {{"Department", choice}, {"refresh.x", "3"}}));
  };
  // The page's gross is the sum of the paychecks as the passes left them.
  auto gross = [&](bool sales_only) {
    Decimal sum;
    for (const Paycheck& p : rows())
      if (!sales_only || p.dept == Decimal(1)) sum += p.gross;
    return sum.str(12, 2);
  };

  harness::CgiResult r = totals("ADMIN", "000 --All Departments--");
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Payroll Totals</TITLE>"));
  EXPECT_TRUE(has(r, "Sorted by Department: All Departments"));
  EXPECT_TRUE(has(r, "lineitemview.dll?"));
  EXPECT_TRUE(has(r, "wagesheet.dll?"));
  const std::string all = gross(false), sales = gross(true);
  ASSERT_NE(all, sales);
  EXPECT_TRUE(has(r, all)) << all << r.body.substr(0, 3000);

  r = totals("ADMIN", "1 Sales");
  EXPECT_TRUE(has(r, "Sorted by Department: 1 Sales"));
  EXPECT_TRUE(has(r, sales));
  EXPECT_FALSE(has(r, all));

  // ANNA (department 1 only) asks for every department and gets hers.
  r = totals("ANNA", "000 --All Departments--");
  EXPECT_TRUE(has(r, sales));
  EXPECT_FALSE(has(r, all));
}

}  // namespace
}  // namespace payroll
