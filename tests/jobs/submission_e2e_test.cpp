// Job cost's second half end to end on company ABC: the confirmation and the submission
// (the .RDY and .JOB files read back with python3-dbfread), the totals page over its work
// table, clearing one employee and all, and the job-cost report in its three orders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/table.h"
#include "framework/files.h"
#include "framework/text.h"
#include "tests/jobs/jobs_e2e.h"
#include "tests/payroll/read_export.h"

namespace jobs {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::Fields;
using test::JobCost;

class Submit : public JobCost {
 protected:
  Submit() : JobCost("jobsubmit") {}

  // A save that must go through.
  void enter(const std::string& emp_no, const std::vector<std::vector<std::string>>& lines) {
    EXPECT_EQ(test::notice_of(save(state("ADMIN"), emp_no, lines).body), "") << emp_no;
  }
  void deduction(const std::string& emp_no, int slot, const std::string& amount) {
    const std::string n = std::to_string(slot);
    press(state("ADMIN"), "AllSave", {{"ecurrent", emp_no}, {"Units" + n, amount}, {"dAmount" + n, "A"}});
  }
  // The payroll of the tests: 0101 on two jobs with tips, 0105 on one.
  void enter_payroll() {
    enter("0101",
          {line("(01) Regular Pay    ", "8", "30.25", "242.00"),
           line("(01) Regular Pay    ", "4", "30.25", "121.00", "(0002) Catering Orders"),
           line("(17) Cash Tips      ", "0", "0", "30.00"), line("(18) Charge Tips    ", "0", "0", "20.00")});
    enter("0105", {line("(02) Overtime       ", "2", "38.63", "77.26", "(0005) Wholesale Delivery")});
  }
  std::string file(const std::string& name) const { return data() + "/" + name; }
  bool exists(const std::string& name) const { return framework::find_file_nocase(data(), name).has_value(); }
  payroll::test::ReadBack read(const std::string& name, const std::string& source) const {
    return payroll::test::read_back(*framework::find_file_nocase(data(), name), file(source));
  }
};

TEST_F(Submit, TheJobCostPayrollGoesToTheBureauAsRdyAndJob) {
  enter_payroll();
  deduction("0101", 5, "25");
  harness::CgiResult c = press(state("ADMIN"), "jobcsubm");
  ASSERT_TRUE(has(c, "<TITLE>Wagora WEB - Exporting the Payroll Data</TITLE>")) << c.body.substr(0, 2000);
  EXPECT_TRUE(has(c, "Payroll Data: 01/22/26"));
  EXPECT_TRUE(has(c, "NAME=\"gosubmit\""));
  EXPECT_TRUE(has(c, "NAME=\"DontSubmit\""));
  // Department 2 (Kitchen) has no lines.
  EXPECT_TRUE(has(c, "Departments whithout Payroll data:"));
  EXPECT_TRUE(has(c, "<TD>Kitchen</TD>"));
  EXPECT_FALSE(has(c, "<TD>Sales</TD>"));
  const std::vector<JobLine> lines_before = lines();

  harness::CgiResult r = press(state("ADMIN"), "gosubmit");
  ASSERT_TRUE(has(r, "<TITLE>Wagora WEB - Exporting the Payroll Data</TITLE>")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "Submitted file: ABC_0122.RDY (2 paychecks)"));

  payroll::test::ReadBack rdy = read("ABC_0122.RDY", "ABC_TEXT.dbf");
  EXPECT_EQ(rdy.fields, rdy.source);  // the current payroll's structure
  EXPECT_EQ(rdy.flag, 0);
  ASSERT_EQ(rdy.records.size(), 2u);
  const auto& baker = rdy.of("0101");
  EXPECT_EQ(baker.at("HOURS"), "12.00");
  EXPECT_EQ(baker.at("PAYRATE"), "30.250");
  EXPECT_EQ(baker.at("REGPAY"), "363.00");
  EXPECT_EQ(baker.at("CASH_TIPS"), "30.00");
  EXPECT_EQ(baker.at("CHRG_TIPS"), "20.00");
  EXPECT_EQ(baker.at("TIPS"), "50.00");
  EXPECT_EQ(baker.at("GROSS"), "413.00");  // the tips once
  EXPECT_EQ(baker.at("DED5"), "25.00");
  EXPECT_EQ(baker.at("DED4"), "45.00");  // MEDICAL, the standing deduction of the payroll row
  EXPECT_EQ(baker.at("SSNO"), "585-91-6192");
  EXPECT_EQ(baker.at("DATE"), "01/22/26");
  EXPECT_EQ(baker.at("PRD_END"), "01/18/26");
  EXPECT_EQ(baker.at("DEPT"), "1");
  EXPECT_EQ(baker.at("PAYTYPE"), "H");
  const auto& obrien = rdy.of("0105");
  EXPECT_EQ(obrien.at("HRSOT"), "2.00");
  EXPECT_EQ(obrien.at("OTPAY"), "77.26");
  EXPECT_EQ(obrien.at("GROSS"), "77.26");

  // The .JOB copy holds the lines as they were.
  payroll::test::ReadBack job = read("ABC_0122.JOB", "ABC_JTMP.dbf");
  EXPECT_EQ(job.fields, job.source);
  ASSERT_EQ(job.records.size(), lines_before.size());
  for (size_t i = 0; i < lines_before.size(); ++i) {
    EXPECT_EQ(job.records[i].at("EMP_NO"), lines_before[i].emp_no);
    EXPECT_EQ(job.records[i].at("RATE_TYPE"), lines_before[i].rate_type);
    EXPECT_EQ(Decimal::val(job.records[i].at("GROSS")), lines_before[i].gross);
    EXPECT_EQ(Decimal::val(job.records[i].at("JOBID")), lines_before[i].jobid);
  }
  // The job-cost payroll is empty.
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(rows().empty());
}

TEST_F(Submit, AnExportOfTheDateIsReplacedWhateverTheCaseOfItsName) {
  enter_payroll();
  press(state("ADMIN"), "gosubmit");
  fs::rename(file("ABC_0122.RDY"), file("abc_0122.rdy"));
  enter("0103", {line("(01) Regular Pay    ", "10", "29.50", "295.00")});
  harness::CgiResult r = press(state("ADMIN"), "gosubmit");
  ASSERT_TRUE(has(r, "Submitted file:")) << r.body.substr(0, 3000);
  std::vector<std::string> rdys;
  for (const auto& e : fs::directory_iterator(data()))
    if (framework::iequals(e.path().extension().string(), ".RDY"))
      rdys.push_back(e.path().filename().string());
  EXPECT_EQ(rdys, std::vector<std::string>{"abc_0122.rdy"});
  payroll::test::ReadBack rdy = read("abc_0122.rdy", "ABC_TEXT.dbf");
  ASSERT_EQ(rdy.records.size(), 1u);
  EXPECT_EQ(rdy.records[0].at("EMP_NO"), "0103");

  // A .JOB of another layout (an older one, say) is replaced by the lines' own.
  fs::remove(file("ABC_0122.JOB"));
  {
    engine::Workspace ws;
    payroll::test::use_data(ws, data());
    ws[ws.open("ABC_TEXT")].copy_structure(file("abc_0122.job"));
  }
  enter("0105", {line("(02) Overtime       ", "2", "38.63", "77.26", "(0005) Wholesale Delivery")});
  r = press(state("ADMIN"), "gosubmit");
  ASSERT_TRUE(has(r, "Submitted file:")) << r.body.substr(0, 3000);
  payroll::test::ReadBack job = read("abc_0122.job", "ABC_JTMP.dbf");
  EXPECT_EQ(job.fields, job.source);
  ASSERT_EQ(job.records.size(), 1u);
  EXPECT_EQ(job.records[0].at("EMP_NO"), "0105");
  EXPECT_EQ(Decimal::val(job.records[0].at("GROSS")), Decimal::val("77.26"));
}

TEST_F(Submit, AnExportHeldByAnotherProgramChangesNothing) {
  enter_payroll();
  press(state("ADMIN"), "gosubmit");
  const std::string before = [&] {
    std::ifstream in(file("ABC_0122.RDY"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  enter_payroll();
  const std::vector<JobLine> lines_before = lines();
  const size_t rows_before = rows().size();
  engine::Workspace ws;
  std::unique_ptr<engine::Table> held =
      engine::Table::open(file("ABC_0122.RDY"), engine::OpenMode::Exclusive, ws.settings);
  ASSERT_TRUE(held);
  harness::CgiResult r = press(state("ADMIN"), "gosubmit");
  EXPECT_TRUE(has(r, "Cannot open .RDY file, please check and try again!")) << r.body.substr(0, 3000);
  held.reset();
  EXPECT_EQ(lines().size(), lines_before.size());
  EXPECT_EQ(rows().size(), rows_before);
  std::ifstream in(file("ABC_0122.RDY"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST_F(Submit, ASumTooLargeForItsFieldChangesNothing) {
  // Sick hours are stored as N 6,3: two lines of 60 hours do not fit.
  enter("0101", {line("(12) Sick Pay       ", "60", "30.25", "1815.00"),
                 line("(12) Sick Pay       ", "60", "30.25", "1815.00")});
  harness::CgiResult r = press(state("ADMIN"), "gosubmit");
  EXPECT_TRUE(has(r, "Submitting Operation Failed!")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "Nothing was submitted"));
  EXPECT_FALSE(exists("ABC_0122.RDY"));
  EXPECT_FALSE(exists("ABC_0122.JOB"));
  EXPECT_EQ(lines().size(), 2u);
  EXPECT_EQ(rows().size(), 1u);
  // The totals page names the employee it leaves out.
  r = press(state("ADMIN"), "printjt");
  EXPECT_TRUE(has(r, "Not in the totals, a sum too large for its field:"));
  EXPECT_TRUE(has(r, "BAKER, MARY (0101): SICKHRS")) << r.body.substr(0, 3000);
  // Lines posted with the submission that cannot be saved stop it.
  const auto admin = state("ADMIN");
  r = press(admin, "gosubmit",
            line_fields(entry_of(open(admin).body, "0101"),
                        {line("(01) Regular Pay    ", "1000", "1", "1000.00")}));
  EXPECT_TRUE(has(r, "Data NOT saved")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "line 1: the units must be below 1000"));
  EXPECT_TRUE(has(r, "Nothing was submitted, please try again."));
  EXPECT_FALSE(exists("ABC_0122.RDY"));
  EXPECT_EQ(lines().size(), 2u);
  // No lines: nothing to submit.
  press(state("ADMIN"), "OkClear");
  press(state("ADMIN"), "ClearOne", {{"oneempl", "0101"}});
  r = press(state("ADMIN"), "gosubmit");
  EXPECT_TRUE(has(r, "There is no job-cost payroll data to submit!"));
}

TEST_F(Submit, TheConfirmationListsAZeroOrNegativeCheck) {
  enter("0101", {line("(01) Regular Pay    ", "0", "0", "100.00")});
  deduction("0101", 5, "105");  // with the standing MEDICAL of 45.00: 150.00
  harness::CgiResult c = press(state("ADMIN"), "jobcsubm");
  EXPECT_TRUE(has(c, "Listed Employees will have NEGATIVE or ZERO AMOUNT checks!"));
  EXPECT_TRUE(has(c, "<TD>BAKER, MARY</TD><TD>0101</TD><TD>CODE 1 Sales</TD>"));
  EXPECT_TRUE(has(c, "-50.00</TD></TR>"));
  // The rows' gross is brought up to date (pay items of the row, the standing 40 hours).
  EXPECT_EQ(rows().at(0).gross, Decimal::val("1210.00"));
}

TEST_F(Submit, TheTotalsPageAddsUpTheJobCostPaychecks) {
  const std::string title = "<TITLE>Wagora WEB -  Payroll Totals (Job Costs)</TITLE>";
  harness::CgiResult r = press(state("ADMIN"), "printjt");
  ASSERT_TRUE(has(r, title)) << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r, "<PRE>        0.00</PRE>"));
  enter_payroll();
  deduction("0101", 3, "20");  // GTL, a memo slot: on this page it adds to the gross
  r = press(state("ADMIN"), "printjt");
  // 12 regular hours at the master's rate (363.00), the tips apart, overtime 77.26.
  EXPECT_TRUE(has(r, "Regular_Hours</TD><TD CLASS=\"tfigure\"><PRE>       12.00</PRE>")) << r.body;
  EXPECT_TRUE(has(r, "Regular_Pay</TD><TD CLASS=\"tfigure\"><PRE>      363.00</PRE>"));
  EXPECT_TRUE(has(r, "Cash Tips</TD><TD CLASS=\"tfigure\"><PRE>       30.00</PRE>"));
  EXPECT_FALSE(has(r, "Total Tips"));
  EXPECT_TRUE(has(r, "GTL</TD><TD CLASS=\"tfigure\"><PRE>       20.00</PRE>"));
  // Gross: 363.00 + overtime at the master's rate (2 x 38.625 = 77.25) + 50.00 tips +
  // 20.00 GTL ("M") + 5.00 UNIFORM ("I", O'BRIEN's standing one); MEDICAL ("D") is not added.
  EXPECT_TRUE(has(r, "<SPAN CLASS=\"tbig\"><PRE>      515.25</PRE>"));
  EXPECT_TRUE(has(r, "NAME=\"back1tojo\""));
  // The work table is gone, and the payroll row is unchanged.
  EXPECT_FALSE(exists("ABC_TTTT.dbf"));
  EXPECT_EQ(rows().at(0).ded[3], Decimal(20));

  // Held by another request: the database-problem page.
  {
    engine::Workspace ws;
    payroll::test::use_data(ws, data());
    ws[ws.open("ABC_TEXT")].copy_structure(file("ABC_TTTT.dbf"));
  }
  engine::Workspace ws;
  std::unique_ptr<engine::Table> held =
      engine::Table::open(file("ABC_TTTT.dbf"), engine::OpenMode::Exclusive, ws.settings);
  ASSERT_TRUE(held);
  r = press(state("ADMIN"), "printjt");
  EXPECT_TRUE(has(r, "Unable to open temporary database!"));
  held.reset();
  // A table left behind is taken over.
  r = press(state("ADMIN"), "printjt");
  EXPECT_TRUE(has(r, title));
  EXPECT_FALSE(exists("ABC_TTTT.dbf"));
}

TEST_F(Submit, ClearingOneEmployeeAndAll) {
  enter_payroll();
  harness::CgiResult r = press(state("ADMIN"), "goclear", {{"oneempl", "0105"}});
  ASSERT_TRUE(has(r, "<TITLE>Wagora WEB - Clearing Current Payroll Data</TITLE>"));
  EXPECT_TRUE(has(r, "(0105) O'BRIEN, PAT"));
  EXPECT_TRUE(has(r, "NAME=\"OkClear\""));
  r = press(state("ADMIN"), "ClearOne", {{"oneempl", "0105"}});
  EXPECT_TRUE(has(r, "Deleted: (0105) O'BRIEN, PAT"));
  EXPECT_TRUE(lines_of("0105").empty());
  EXPECT_EQ(lines_of("0101").size(), 4u);
  ASSERT_EQ(rows().size(), 1u);
  r = press(state("ADMIN"), "ClearOne", {{"oneempl", "0105"}});
  EXPECT_TRUE(has(r, "Nothing found to clear"));

  // Clear all: the lines keep department 0 until a report fills it in, and ADMIN's list
  // has no department 0: the row goes, the lines stay.
  r = press(state("ADMIN"), "OkClear");
  EXPECT_TRUE(has(r, "1 payroll row(s) and 0 job-cost line(s) cleared."));
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(lines().size(), 4u);
  press(state("ADMIN"), "lprintJ");
  r = press(state("ADMIN"), "OkClear");
  EXPECT_TRUE(has(r, "0 payroll row(s) and 4 job-cost line(s) cleared."));
  EXPECT_TRUE(lines().empty());
}

TEST_F(Submit, TheReportInItsThreeOrders) {
  enter_payroll();
  save(
      state("ADMIN"), "0103",
      {line("(01) Regular Pay    ", "0", "0", "0.00"), line("(01) Regular Pay    ", "5", "29.50", "147.50")});
  deduction("0101", 5, "25");
  // By job: BAKER in job 1 and job 2, with the deductions in both.
  harness::CgiResult r = press(state("ADMIN"), "lprintJ", {{"getSort", "1. Job ID"}});
  ASSERT_TRUE(has(r, "<TITLE>Orlenta, Inc - Deductions Data Report (Job Costs)</TITLE>"))
      << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r, "Sorted by JOB ID"));
  const std::string& b = r.body;
  EXPECT_LT(b.find("<B>Main Street Store</B>"), b.find("<B>Catering Orders</B>"));
  EXPECT_LT(b.find("<B>Catering Orders</B>"), b.find("<B>Wholesale Delivery</B>"));
  size_t garnish = 0;
  for (size_t at = b.find("<TD>GARNISH</TD>"); at != std::string::npos;
       at = b.find("<TD>GARNISH</TD>", at + 1))
    ++garnish;
  EXPECT_EQ(garnish, 3u);  // BAKER's in both of her jobs, GARCIA's standing one
  // GRAND: units 8 + 4 + 2 + 5 (the line of gross 0 is not listed), gross 242 + 121 + 30
  // + 20 + 77.26 + 147.50, deductions (45 + 25) twice, GARNISH and MEDICAL of GARCIA.
  EXPECT_TRUE(has(r, "<TD>GRAND Total</TD><TD ALIGN=\"right\">19.00</TD>"));
  EXPECT_TRUE(has(r, "<TD ALIGN=\"right\">637.76</TD>"));
  // The lines now carry their job's description and their employee's department.
  for (const JobLine& l : lines()) {
    EXPECT_FALSE(l.jobdesc.empty());
    EXPECT_NE(l.dept, Decimal());
  }
  r = press(state("ADMIN"), "lprintJ", {{"getSort", "2. Employee Name"}});
  EXPECT_TRUE(has(r, "Sorted by NAME"));
  EXPECT_TRUE(has(r, "<B>BAKER, MARY</B>"));
  EXPECT_TRUE(has(r, "<TD>0001</TD><TD>Main Street Store</TD>"));
  r = press(state("ADMIN"), "lprintJ", {{"getSort", "3. Department"}});
  EXPECT_TRUE(has(r, "Sorted by DEPARTMENT"));
  EXPECT_LT(r.body.find("<B>Sales</B>"), r.body.find("<B>Kitchen</B>"));
  EXPECT_LT(r.body.find("<B>Kitchen</B>"), r.body.find("<B>Delivery</B>"));
  // ANNA (department 1) sees only department 1's groups.
  r = press(state("ANNA"), "lprintJ", {{"getSort", "3. Department"}});
  EXPECT_TRUE(has(r, "<B>Sales</B>"));
  EXPECT_FALSE(has(r, "<B>Delivery</B>"));
}

}  // namespace
}  // namespace jobs
