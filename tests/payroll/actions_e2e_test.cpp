// The payroll's action programs run through the CGI harness in an installation laid out
// on a generated data folder (company ABC: departments 1, 2 and 15; ANNA may enter the
// payroll of department 1 only): the detailed report from the current payroll and from
// the export, the paycheck added, removed and the payroll cleared, the employee selection
// feeding a new payroll, and the deletion of an export file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/workspace.h"
#include "framework/text.h"
#include "payroll/paycheck.h"
#include "tests/harness/cgi_harness.h"
#include "tests/payroll/grid_e2e.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;
using proof::PageStateFields;
using Values = std::vector<std::pair<std::string, engine::Value>>;

Decimal D(const char* s) { return *Decimal::parse(s); }

class Actions : public test::GridE2e {
 protected:
  Actions() : GridE2e("actions") {}
  static void SetUpTestSuite() { make_master("actions-data"); }
  static void TearDownTestSuite() { drop_master(); }

  harness::CgiResult run(const std::string& program, const harness::CgiRequest& req) {
    harness::RunOptions o;
    o.time_limit = std::chrono::seconds(60);
    harness::CgiResult r = test::run_in_site(root_, program, req, o);
    EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
    return r;
  }
  harness::CgiResult grid(const harness::CgiRequest& req) { return run(WAGESHEET_PROGRAM, req); }
  // The line-layout payroll of 01/22/26, every employee of every frequency.
  void open_payroll(const PageStateFields& f) { grid(grid_get(f, "B")); }

  // The detailed report with the detail query of the totals page (`origin` "TALLYVIEW")
  // or of the submitted totals ("" and no department).
  harness::CgiResult report(const PageStateFields& f, const std::string& origin = "TALLYVIEW",
                            const std::string& department = "000 --All Departments--",
                            const std::string& method = "B") {
    harness::CgiRequest r;
    r.executable_path = "/exes/dlls26/lineitemview.dll";
    r.query = common::page_state_query(
        f, {"F", "01/22/26", "01/18/26", "01/12/26", "A", origin, department, method});
    return run(LINEITEMVIEW_PROGRAM, r);
  }
  // An action program's post as its dialog sends it.
  harness::CgiResult action(const std::string& program, const PageStateFields& f,
                            std::vector<harness::Field> more, bool confirm = true) {
    std::vector<harness::Field> fields = {{"hnewdel", "F"}};
    if (confirm)
      fields.insert(fields.end(), {{"AllSave.x", "14"}, {"AllSave.y", "6"}});
    else
      fields.insert(fields.end(), {{"AllDiscard.x", "9"}, {"AllDiscard.y", "4"}});
    fields.insert(fields.end(), more.begin(), more.end());
    const char* path = program == "checkappend" ? CHECKAPPEND_PROGRAM
                       : program == "checkdrop" ? CHECKDROP_PROGRAM
                       : program == "sheetwipe" ? SHEETWIPE_PROGRAM
                                                : BATCHDROP_PROGRAM;
    return run(path, post(f, program, "B", fields));
  }

  std::vector<Paycheck> rows() { return test::read_paychecks(data(), "ABC", true); }
  std::vector<Paycheck> rows_of(const std::string& emp) {
    std::vector<Paycheck> v;
    for (const Paycheck& p : rows())
      if (p.emp_no == emp) v.push_back(p);
    return v;
  }
  void set_paycheck(const std::string& emp, const Values& fields) {
    ASSERT_TRUE(test::put_employee_fields(data(), "ABC_TEXT", emp, fields));
  }
  // Every amount, unit and deduction of the first paycheck of `emp` 0, then `fields`.
  void reset_paycheck(const std::string& emp, Values fields) {
    fields.insert(fields.begin(), {"HOURS", engine::Value(Decimal())});
    ASSERT_TRUE(test::reset_paycheck(data(), emp, fields));
  }

  // The employee blocks of a report: from the first block to the end of the last.
  static std::string blocks(const harness::CgiResult& r) {
    size_t from = r.body.find("<TABLE class=\"detail\"");
    size_t to = r.body.rfind("</TABLE>");
    if (from == std::string::npos || to == std::string::npos) return "";
    return r.body.substr(from, to - from);
  }
  // The report's employee headings, in page order.
  static std::vector<std::string> headings(const harness::CgiResult& r) {
    static const std::regex re("<TD class=\"emp\" COLSPAN=\"9\">([^<]*)</TD>");
    std::vector<std::string> v;
    for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), re); it != std::sregex_iterator(); ++it)
      v.push_back((*it)[1]);
    return v;
  }
  // A line of a block as the page writes its cells.
  static std::string pay_line(const std::string& label, const std::string& units, const std::string& rate,
                              const std::string& amount) {
    return "<TD>" + label + "</TD><TD class=\"num\">" + units + "</TD><TD class=\"num\">" + rate +
           "</TD><TD class=\"num\">" + amount + "</TD>";
  }

  using GridE2e::has;
  static bool has(const std::string& text, const std::string& s) { return text.find(s) != std::string::npos; }

  // The hidden fields of the form named `name` on a page, posted to the grid as its
  // image button sends them.
  harness::CgiResult follow(const harness::CgiResult& page, const std::string& name) {
    harness::CgiRequest r;
    r.method = "POST";
    r.executable_path = "/exes/dlls26/wagesheet.dll";
    size_t from = page.body.find("NAME=\"" + name + "\"");
    EXPECT_NE(from, std::string::npos) << page.body.substr(0, 3000);
    const std::string form = page.body.substr(from, page.body.find("</FORM>", from) - from);
    static const std::regex hidden("<INPUT TYPE=\"hidden\" NAME=\"([^\"]*)\" VALUE=\"([^\"]*)\">");
    for (auto it = std::sregex_iterator(form.begin(), form.end(), hidden); it != std::sregex_iterator(); ++it)
      r.form.push_back({(*it)[1], (*it)[2]});
    r.form.push_back({"backpayr.x", "5"});
    r.form.push_back({"backpayr.y", "5"});
    return grid(r);
  }

  harness::CgiResult submit(const PageStateFields& f) {
    return run(BATCHSEND_PROGRAM, post(f, "batchsend", "B", {{"AllSave.x", "12"}, {"AllSave.y", "8"}}));
  }
};

// ---- the detailed report ---------------------------------------------------------------

TEST_F(Actions, TheDetailedReportOfThePayrollAndOfItsExportShowTheSameFigures) {
  PageStateFields admin = state("ADMIN");
  open_payroll(admin);
  grid(post(admin, "wagesheet", "B", {{"refresh.x", "4"}, {"Hours0101", "35"}, {"HrsOT0101", "2.5"}}));
  const std::vector<Paycheck> before = rows();

  harness::CgiResult current = report(admin);
  EXPECT_TRUE(has(current, "<TITLE>Wagora WEB - Payroll Detailed Report</TITLE>"))
      << current.body.substr(0, 3000);
  // By department, then name; the social security number masked.
  EXPECT_EQ(headings(current),
            (std::vector<std::string>{"BAKER, MARY ( XXX-XX-6192)", "SMITH, JOHN ( XXX-XX-9966)",
                                      "GARCIA, ROSA ( XXX-XX-6928)", "SMITH, JOHN ( XXX-XX-7162)",
                                      "DOE (JR), JANE ( XXX-XX-4813)", "O'BRIEN, PAT ( XXX-XX-2906)"}));
  EXPECT_FALSE(has(current, "585-91-6192"));
  // Hours at the master's rate, overtime at half as much again; a salary as it is.
  EXPECT_TRUE(has(current, pay_line("Regular Hours", "   35.00", "     30.25", "   1058.75")));
  EXPECT_TRUE(has(current, pay_line("OT Hours", "    2.50", "     45.38", "    113.44")));
  EXPECT_TRUE(has(current, pay_line("Salary", "    0.00", "   2876.92", "   2876.92")));
  // From the totals page: back to the payroll, no main menu.
  EXPECT_TRUE(has(current, "wagesheet.dll?"));
  EXPECT_FALSE(has(current, "Action=\"gatehouse.dll\""));

  // Looking at the report changes nothing in the payroll.
  const std::vector<Paycheck> after = rows();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].payrate, before[i].payrate);
    EXPECT_EQ(after[i].gross, before[i].gross);
    EXPECT_EQ(after[i].otrate, before[i].otrate);
  }

  harness::CgiResult submitted = submit(admin);
  ASSERT_TRUE(has(submitted, "Submitted Payroll Totals")) << submitted.body.substr(0, 3000);
  ASSERT_TRUE(rows().empty());
  // The submitted totals' link: the export of the pay date, to the main menu.
  harness::CgiResult exported = report(admin, "", "");
  EXPECT_TRUE(has(exported, "<TITLE>Wagora WEB - Payroll Detailed Report</TITLE>"))
      << exported.body.substr(0, 3000);
  EXPECT_EQ(blocks(exported), blocks(current));
  EXPECT_TRUE(has(exported, "Action=\"gatehouse.dll\""));
  // The export is read as it lies: no index file beside it, none left behind.
  for (const auto& e : fs::directory_iterator(data())) {
    std::string n = framework::ascii_upper(e.path().filename().string());
    EXPECT_EQ(n.find("ABC_0122.CDX"), std::string::npos);
  }
}

TEST_F(Actions, TheDetailedReportListsOnlyEmployeesWhoseFiguresDoNotSumToZero) {
  PageStateFields admin = state("ADMIN");
  open_payroll(admin);
  reset_paycheck("0101", {{"TIPS", D("40")}});
  reset_paycheck("0103", {});
  // A deduction and its refund sum to nothing.
  reset_paycheck("0105", {{"DED1", D("10")}, {"DED4", D("-10")}});
  harness::CgiResult r = report(admin);
  const std::vector<std::string> h = headings(r);
  EXPECT_EQ(std::count(h.begin(), h.end(), "BAKER, MARY ( XXX-XX-6192)"), 1);
  EXPECT_EQ(std::count(h.begin(), h.end(), "GARCIA, ROSA ( XXX-XX-6928)"), 0);
  EXPECT_EQ(std::count(h.begin(), h.end(), "O'BRIEN, PAT ( XXX-XX-2906)"), 0);
  // Tips alone: one line.
  std::string mary = blocks(r).substr(0, blocks(r).find("</TABLE>"));
  EXPECT_TRUE(has(mary, pay_line("TIPS", "    0.00", "      0.00", "     40.00"))) << mary;
  EXPECT_EQ(std::count(mary.begin(), mary.end(), '\n'), 4) << mary;  // heading, column names, one line

  // Units and a rate without their amount: brought up to date for the department chosen
  // only (an extra pay without a name of the company's is called by its number).
  set_paycheck("0101", {{"UNITS5", D("2")}, {"RATE5", D("10")}});
  const std::string pay5 = pay_line("PAY5", "    2.00", "     10.00", "     20.00");
  EXPECT_FALSE(has(report(admin), pay5));
  EXPECT_TRUE(has(report(admin, "TALLYVIEW", "1 Sales"), pay5));
  EXPECT_FALSE(has(report(admin, "TALLYVIEW", "2 Kitchen"), pay5));
  EXPECT_EQ(rows_of("0101")[0].pay[5], Decimal());
}

TEST_F(Actions, TheDetailedReportShowsOnlyTheUsersDepartmentsAndWarnsWhenThereIsNothing) {
  PageStateFields admin = state("ADMIN"), anna = state("ANNA");
  harness::CgiResult empty = report(admin);
  EXPECT_TRUE(has(empty, "<TITLE>Wagora WEB - Detail Report Warning!</TITLE>")) << empty.body.substr(0, 3000);
  for (const char* line : {"There are no Payroll data entered, or", ".RDY exporting file is missing!",
                           "Please, enter Payroll data and tryu again.",
                           "If the problem persists, contact Orlenta Tech Support"})
    EXPECT_TRUE(has(empty, line)) << line;

  open_payroll(admin);
  EXPECT_EQ(headings(report(anna)),
            (std::vector<std::string>{"BAKER, MARY ( XXX-XX-6192)", "SMITH, JOHN ( XXX-XX-9966)"}));
  submit(admin);
  EXPECT_EQ(headings(report(anna, "", "")),
            (std::vector<std::string>{"BAKER, MARY ( XXX-XX-6192)", "SMITH, JOHN ( XXX-XX-9966)"}));

  // An export another program holds exclusively cannot be read.
  engine::Workspace ws;
  test::use_data(ws, data());
  auto held =
      engine::Table::open(data() + "/ABC_0122.RDY", engine::OpenMode::Exclusive, ws.settings, nullptr);
  ASSERT_TRUE(held);
  harness::CgiResult r = report(admin, "", "");
  EXPECT_TRUE(has(r, "Cannot Open .RDY file!")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "REGIS\\"));
}

// ---- adding, removing, clearing ---------------------------------------------------------------

TEST_F(Actions, CheckappendAddsAPaycheckFromTheMasterWithItsOwnSerial) {
  PageStateFields admin = state("ADMIN");
  open_payroll(admin);
  harness::CgiResult r = action("checkappend", admin, {{"addWorker", "0101 - BAKER, MARY"}});
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Adding Employee to Payroll</TITLE>")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "(585-91-6192) BAKER, MARY"));
  EXPECT_TRUE(has(r, "no-cache"));
  EXPECT_TRUE(has(r, "ACTION=\"wagesheet.dll\""));
  EXPECT_TRUE(has(r, "NAME=\"hwchar\" VALUE=\" \""));
  // Back to the grid, which shows both of her paychecks.
  harness::CgiResult back = follow(r, "wagesheet");
  EXPECT_TRUE(has(back, "NAME=\"hrecords\" VALUE=\"7\"")) << back.body.substr(0, 3000);
  std::vector<Paycheck> mary = rows_of("0101");
  ASSERT_EQ(mary.size(), 2u);
  const Paycheck& added = mary[1];
  EXPECT_EQ(framework::trim_right(mary[0].myserial), "");
  EXPECT_EQ(added.myserial.size(), 23u);
  EXPECT_TRUE(added.myserial.substr(13) == "0000000007") << added.myserial;
  EXPECT_EQ(added.date, "01/22/26");
  EXPECT_EQ(added.prd_end, "01/18/26");
  EXPECT_EQ(added.dept, Decimal(1));
  EXPECT_EQ(added.hours, Decimal());
  EXPECT_EQ(added.regpay, Decimal());
  EXPECT_EQ(added.payrate, D("30.25"));
  EXPECT_EQ(added.otrate, D("45.375"));
  EXPECT_EQ(added.dtrate, D("60.5"));
  EXPECT_EQ(added.sickrate, D("30.25"));
  EXPECT_EQ(added.myfilter, "A");

  // A salaried employee: the salary is the regular pay; no hourly rates.
  action("checkappend", admin, {{"addWorker", "0102"}});
  const Paycheck john = rows_of("0102").back();
  EXPECT_EQ(john.regpay, D("2876.92"));
  EXPECT_EQ(john.salary, D("2876.92"));
  EXPECT_EQ(john.sickrate, Decimal());
  EXPECT_EQ(john.holrate, Decimal());

  // Cancelled: nothing added.
  const size_t n = rows().size();
  r = action("checkappend", admin, {{"addWorker", "0103"}}, false);
  EXPECT_TRUE(has(r, "Canceled on User request!"));
  EXPECT_EQ(rows().size(), n);
}

TEST_F(Actions, CheckappendRefusesAnotherDepartmentAHeldPayrollAndAnEmptyOne) {
  PageStateFields admin = state("ADMIN"), anna = state("ANNA");
  harness::CgiResult r = action("checkappend", admin, {{"addWorker", "0101"}});
  EXPECT_TRUE(has(r, "Database problem, please try again..."));
  EXPECT_TRUE(rows().empty());

  open_payroll(admin);
  const size_t n = rows().size();
  // ANNA's forged post of an employee of department 2.
  r = action("checkappend", anna, {{"addWorker", "0103 - GARCIA, ROSA"}});
  EXPECT_TRUE(has(r, "Database problem, please try again...")) << r.body.substr(0, 3000);
  EXPECT_EQ(rows().size(), n);
  // An employee the master does not have.
  r = action("checkappend", admin, {{"addWorker", "0999"}});
  EXPECT_TRUE(has(r, "Database problem, please try again..."));
  {
    std::unique_ptr<test::PayrollHolder> h = hold("");
    r = action("checkappend", admin, {{"addWorker", "0101"}});
    EXPECT_TRUE(has(r, "The payroll is in use by another program.")) << r.body.substr(0, 3000);
  }
  EXPECT_EQ(rows().size(), n);
}

TEST_F(Actions, CheckdropRemovesExactlyThePaycheckOfItsKey) {
  PageStateFields admin = state("ADMIN"), anna = state("ANNA");
  open_payroll(admin);
  action("checkappend", admin, {{"addWorker", "0101"}});
  std::vector<Paycheck> mary = rows_of("0101");
  ASSERT_EQ(mary.size(), 2u);

  // The second paycheck goes, the first stays.
  harness::CgiResult r = action("checkdrop", admin, {{"hssn", mary[1].trimmed_key()}});
  EXPECT_TRUE(has(r, "<TITLE>Orlenta, Inc - Delete Employee from Payroll Data</TITLE>"))
      << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "NAME=\"hnewdel\" VALUE=\"X\""));
  EXPECT_FALSE(has(r, "NOT removed"));
  EXPECT_TRUE(has(follow(r, "wagesheet"), "NAME=\"hrecords\" VALUE=\"6\""));
  mary = rows_of("0101");
  ASSERT_EQ(mary.size(), 1u);
  EXPECT_EQ(framework::trim_right(mary[0].myserial), "");

  // Another department's paycheck, a held one, a key that names none: nothing goes.
  r = action("checkdrop", anna, {{"hssn", "0103"}});
  EXPECT_TRUE(has(r, "Not removed")) << r.body.substr(0, 3000);
  EXPECT_EQ(rows_of("0103").size(), 1u);
  {
    std::unique_ptr<test::PayrollHolder> h = hold("0101");
    r = action("checkdrop", admin, {{"hssn", "0101"}});
    EXPECT_TRUE(has(r, "Another user is working on BAKER, MARY (0101)")) << r.body.substr(0, 3000);
  }
  EXPECT_EQ(rows_of("0101").size(), 1u);
  r = action("checkdrop", admin, {{"hssn", "0101" + std::string("20260101000010000000099")}});
  EXPECT_TRUE(has(r, "no longer in the payroll"));
  // Cancelled.
  action("checkdrop", admin, {{"hssn", "0101"}}, false);
  EXPECT_EQ(rows_of("0101").size(), 1u);
  // The paycheck without a serial, by its employee number alone.
  action("checkdrop", admin, {{"hssn", "0101"}});
  EXPECT_TRUE(rows_of("0101").empty());
}

TEST_F(Actions, SheetwipeClearsWhatTheUserMaySeeAndLeavesAHeldPaycheck) {
  PageStateFields admin = state("ADMIN"), anna = state("ANNA");
  open_payroll(admin);
  harness::CgiResult r = action("sheetwipe", anna, {}, false);
  EXPECT_TRUE(has(r, "Canceled on User request!"));
  EXPECT_EQ(rows().size(), 6u);

  // ANNA's departments only.
  r = action("sheetwipe", anna, {});
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB  - Updating the Cleared Payroll Data</TITLE>"))
      << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "Pay Date: 01/22/26"));
  EXPECT_TRUE(has(r, "2 paycheck(s) cleared."));
  EXPECT_TRUE(has(r, "Action=\"gatehouse.dll\""));
  std::vector<Paycheck> left = rows();
  ASSERT_EQ(left.size(), 4u);
  for (const Paycheck& p : left) EXPECT_NE(p.dept, Decimal(1)) << p.emp_no;

  // A paycheck another user holds stays; the others go.
  std::unique_ptr<test::PayrollHolder> h = hold("0103");
  r = action("sheetwipe", admin, {});
  EXPECT_TRUE(has(r, "3 paycheck(s) cleared.")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "In use by another user, NOT cleared: GARCIA, ROSA (0103)."));
  left = rows();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].emp_no, "0103");
}

// ---- the employee selection ------------------------------------------------------------------

TEST_F(Actions, StaffpickListsTheFrequencysEmployeesAndFeedsANewPayroll) {
  PageStateFields admin = state("ADMIN"), anna = state("ANNA");
  auto pick = [&](const PageStateFields& f, std::vector<harness::Field> more) {
    harness::CgiRequest r;
    r.method = "POST";
    r.executable_path = "/exes/dlls26/staffpick.dll";
    r.form = {{"xxUname", f.xxUname},     {"xxUpass", f.xxUpass},   {"hregister", "1"},
              {"haddendum", f.haddendum}, {"hcompany", f.hcompany}, {"hselworkers", "A"},
              {"cPayDate", "01/22/2026"}, {"cEndDate", "01/18/26"}, {"cStartDate", "01/12/26"},
              {"cMethod", "B"},           {"choose.x", "0"}};
    r.form.insert(r.form.end(), more.begin(), more.end());
    return run(STAFFPICK_PROGRAM, r);
  };
  harness::CgiResult r = pick(admin, {{"payperiod", "w"}, {"pick.x", "3"}});
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Warning!</TITLE>")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "WEEKLY"));
  EXPECT_TRUE(has(r, "NAME=\"Emp0101\" VALUE=\"on\""));
  EXPECT_TRUE(has(r, "NAME=\"Emp0105\" VALUE=\"on\""));
  EXPECT_FALSE(has(r, "NAME=\"Emp0103\""));  // semi-monthly
  EXPECT_FALSE(has(r, "NAME=\"Emp0107\""));  // terminated
  EXPECT_TRUE(has(r, "XXX-XX-6192"));
  EXPECT_FALSE(has(r, "585-91-6192"));
  EXPECT_TRUE(has(r, "NAME=\"hworkdate\" VALUE=\"01/22/26\""));
  EXPECT_TRUE(has(r, "NAME=\"hwchar\" VALUE=\"w\""));
  EXPECT_TRUE(has(r, "NAME=\"hfilter\" VALUE=\"W\""));
  EXPECT_TRUE(has(r, "return selectall(document.staffpick)"));
  EXPECT_FALSE(has(r, "RedCheck.gif"));

  // The form as a browser posts it with one box ticked: the grid gives that employee a
  // paycheck with its serial.
  harness::CgiRequest accept;
  accept.method = "POST";
  accept.executable_path = "/exes/dlls26/wagesheet.dll";
  static const std::regex hidden("<INPUT TYPE=\"hidden\" NAME=\"([^\"]*)\" VALUE=\"([^\"]*)\">");
  for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), hidden); it != std::sregex_iterator();
       ++it)
    accept.form.push_back({(*it)[1], (*it)[2]});
  accept.form.push_back({"Emp0101", "on"});
  accept.form.push_back({"aaa.x", "7"});
  accept.form.push_back({"aaa.y", "7"});
  harness::CgiResult g = grid(accept);
  EXPECT_TRUE(has(g, "BAKER, MARY")) << g.body.substr(0, 3000);
  std::vector<Paycheck> v = rows();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].emp_no, "0101");
  EXPECT_EQ(v[0].myserial.size(), 23u);
  EXPECT_EQ(v[0].date, "01/22/26");

  // Now she is marked; ANNA sees her department's employees only.
  r = pick(anna, {{"payperiod", "A"}});
  EXPECT_TRUE(has(r, "RedCheck.gif"));
  EXPECT_TRUE(has(r, "NAME=\"Emp0101\""));
  EXPECT_TRUE(has(r, "NAME=\"Emp0102\""));
  EXPECT_FALSE(has(r, "NAME=\"Emp0105\""));
  // Termination checks: no select-all, the help speaks of one employee.
  r = pick(admin, {{"payperiod", "A"}, {"eic", "termrec"}});
  EXPECT_FALSE(has(r, "return selectall(document.staffpick)"));
  EXPECT_TRUE(has(r, "select only one employee"));
  EXPECT_TRUE(has(r, "NAME=\"cMethod\" VALUE=\"C\""));
  // The previous data: nobody, and back to the chooser.
  r = pick(admin, {{"payperiod", "W"}, {"previous.x", "4"}});
  EXPECT_TRUE(has(r, "No Employees in MASTER database,")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "ACTION=\"choice.dll\""));
  EXPECT_TRUE(has(r, "NAME=\"hselworkers\" VALUE=\"S\""));
}

// ---- deleting an export ------------------------------------------------------------------------

TEST_F(Actions, BatchdropErasesOnlyAnExportOfTheCompanyByTheNameItBuilds) {
  PageStateFields admin = state("ADMIN"), anna = state("ANNA");
  auto put = [&](const std::string& path) { std::ofstream(path) << "x"; };
  for (const char* n :
       {"ABC_0615.RDY", "ABC_0615M.RDY", "XYZ_0615.RDY", "ABC_0615.RDY.bak", "ABC_0615.JOB", "ABC_061.RDY"})
    put(data() + "/" + n);
  put(root_.file("data") + "/ABC_0616.RDY");
  fs::create_symlink(root_.file("data") + "/ABC_0616.RDY", data() + "/ABC_0617.RDY");

  for (const char* name :
       {"XYZ_0615.RDY", "../ABC_0616.RDY", "ABC_0615.RDY.bak", "ABC_0615.JOB", "ABC_061.RDY", "ABC_0617.RDY",
        "ABC_0618.RDY", "/ABC_0615.RDY", "ABC_0615.RDY/", ""}) {
    harness::CgiResult r = action("batchdrop", admin, {{"rdyfile", name}});
    EXPECT_TRUE(has(r, "<TITLE>Wagora WEB  - Deleting the Exported File</TITLE>"))
        << name << r.body.substr(0, 2000);
    EXPECT_TRUE(has(r, "Nothing was deleted")) << name;
  }
  for (const char* n : {"ABC_0615.RDY", "ABC_0615M.RDY", "XYZ_0615.RDY", "ABC_0615.RDY.bak", "ABC_0615.JOB",
                        "ABC_061.RDY", "ABC_0617.RDY"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(data() + "/" + n))) << n;
  EXPECT_TRUE(fs::exists(root_.file("data") + "/ABC_0616.RDY"));

  // A user who may not submit the whole payroll may not delete its export.
  harness::CgiResult r = action("batchdrop", anna, {{"rdyfile", "ABC_0615.RDY"}});
  EXPECT_TRUE(has(r, "You do not have rights to delete the exported Payroll file!"))
      << r.body.substr(0, 2000);
  EXPECT_TRUE(fs::exists(data() + "/ABC_0615.RDY"));

  r = action("batchdrop", admin, {{"rdyfile", " abc_0615m.rdy "}});
  EXPECT_TRUE(has(r, "ABC_0615M.RDY"));
  EXPECT_FALSE(has(r, "Nothing was deleted"));
  EXPECT_FALSE(fs::exists(data() + "/ABC_0615M.RDY"));
  r = action("batchdrop", admin, {{"rdyfile", "ABC_0615.RDY"}});
  EXPECT_FALSE(fs::exists(data() + "/ABC_0615.RDY"));
  EXPECT_TRUE(fs::exists(data() + "/ABC_0615.JOB"));
}

}  // namespace
}  // namespace payroll
