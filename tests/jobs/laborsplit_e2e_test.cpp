// laborsplit end to end on company ABC (departments 1, 2 and 15; jobs 1, 2 and 5, and
// job 6 without a description): the chooser's way in, the entry page and its lists, the
// lines saved, moving between employees, the salaried employees, the deductions, the job
// definitions, and the refusals: a line held by another program, an employee of a
// department the user may not see, a number too large for its field or not a number, the
// clear and submit gate.
#include <gtest/gtest.h>

#include "common/scramble.h"
#include "engine/table.h"
#include "framework/files.h"
#include "tests/jobs/jobs_e2e.h"

namespace jobs {
namespace {

using test::contains;
using test::Fields;
using test::JobCost;
using test::kPayDate;
using test::notice_of;

class Laborsplit : public JobCost {
 protected:
};

TEST_F(Laborsplit, TheChooserOpensJobCostForACompanyThatPaysByJob) {
  harness::CgiRequest r;
  r.method = "POST";
  r.executable_path = "/exes/dlls26/Choice.dll";
  proof::PageStateFields f = state("ADMIN");
  r.form = {{"xxUname", f.xxUname}, {"xxUpass", f.xxUpass},   {"hregister", "1"},
            {"haddendum", "ABC"},   {"hcompany", f.hcompany}, {"hselworkers", "A"}};
  harness::CgiResult page = payroll::test::run_in_site(root_, CHOICE_PROGRAM, r);
  EXPECT_TRUE(has(page, "<OPTION VALUE=\"J\" SELECTED>Job cost"));
  const Fields chosen = {{"cPayDate", kPayDate}, {"cEndDate", "01/18/26"}, {"cStartDate", "01/12/26"},
                         {"payperiod", "A"},     {"cMethod", "J"},         {"choose.x", "5"}};
  r.form.insert(r.form.end(), chosen.begin(), chosen.end());
  page = payroll::test::run_in_site(root_, CHOICE_PROGRAM, r);
  EXPECT_TRUE(has(page, "URL=laborsplit.dll?")) << page.body.substr(0, 3000);
  // A company without job cost is not offered it, and a forged choice opens the grid.
  f = state("ADMIN", "XYZ");
  for (auto& fld : r.form) {
    if (fld.name == "xxUpass") fld.value = f.xxUpass;
    if (fld.name == "haddendum") fld.value = "XYZ";
    if (fld.name == "hcompany") fld.value = f.hcompany;
  }
  page = payroll::test::run_in_site(root_, CHOICE_PROGRAM, r);
  EXPECT_TRUE(has(page, "URL=wagesheet.dll?"));
}

TEST_F(Laborsplit, TheEntryPageListsTheEmployeesJobsAndKinds) {
  harness::CgiResult r = open(state("ADMIN"));
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Job Cost Payroll</TITLE>"));
  EXPECT_TRUE(has(r, "Pay Date: 01/22/26"));
  // Active employees in department order, the first selected; 0107 (T) and 0108 (I) out.
  EXPECT_TRUE(has(r,
                  "<OPTION VALUE=\"Dep-0001  BAKER, MARY___________________(0101) Prd-W  Hrly-Pay "
                  "(.........)\" SELECTED>"));
  EXPECT_TRUE(has(r, "Dep-0015  DOE (JR), JANE________________(0106) Prd-B  Hrly-Pay (.........)"));
  EXPECT_FALSE(has(r, "(0107)"));
  EXPECT_FALSE(has(r, "(0108)"));
  EXPECT_LT(r.body.find("(0104)"), r.body.find("(0106)"));
  // Jobs with a description; kinds of a company with tips and meals.
  EXPECT_TRUE(has(r, "<OPTION VALUE=\"(0005) Wholesale Delivery\">"));
  EXPECT_FALSE(has(r, "(0006)"));
  EXPECT_TRUE(has(r, "(17) Cash Tips      "));
  EXPECT_TRUE(has(r, "(11) Meals          "));
  // One default line: 40 hours at the rate, gross 0; the employee's defaults for the script.
  EXPECT_TRUE(has(r, "NAME=\"nCol2_1\" VALUE=\"40.00\""));
  EXPECT_TRUE(has(r, "NAME=\"nCol3_1\" VALUE=\"30.25\""));
  EXPECT_TRUE(has(r, "NAME=\"nCol4_1\" VALUE=\"0.00\""));
  EXPECT_TRUE(has(r, "NAME=\"lines\" VALUE=\"1\""));
  EXPECT_TRUE(has(r, "NAME=\"ecurrent\" VALUE=\"0101\""));
  EXPECT_LT(r.body.find("(0103)"), r.body.find("(0106)"));
  // Name order; a date with a four-digit year is carried as mm/dd/yy.
  r = run(post(state("ADMIN"), {{"getEsort", "2. Employee Name"}, {"cPayDate", "01/22/2026"}}));
  EXPECT_LT(r.body.find("(0106)"), r.body.find("(0103)"));
  EXPECT_TRUE(has(r, "NAME=\"cPayDate\" VALUE=\"01/22/26\""));
  EXPECT_TRUE(has(r, "<OPTION VALUE=\"2. Employee Name\" SELECTED>"));
  // A pay date that is no date changes nothing and says so.
  r = run(post(state("ADMIN"), {{"cPayDate", "13/45/26"}, {"jobcwrite.x", "3"}}));
  EXPECT_TRUE(has(r, "is not a date!")) << r.body;
}

TEST_F(Laborsplit, SavedLinesReplaceTheEmployeesLinesAndAddThePayrollRow) {
  const proof::PageStateFields admin = state("ADMIN");
  harness::CgiResult r =
      save(admin, "0101",
           {line("(01) Regular Pay    ", "8", "15.50", "124.00"),
            line("(01) Regular Pay    ", "8", "15.50", "130.00", "(0002) Catering Orders"),
            line("(10) Tips           ", "3", "4", "25.00"),
            line("(02) Overtime       ", "2", "45.375", "0.00")});  // no gross: an empty line
  EXPECT_EQ(notice_of(r.body), "");
  std::vector<JobLine> l = lines_of("0101");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].units, Decimal(8));
  EXPECT_EQ(l[0].rate, Decimal::val("15.50"));
  EXPECT_EQ(l[0].gross, Decimal(124));
  EXPECT_EQ(l[0].jobid, Decimal(1));
  EXPECT_EQ(l[0].jobdesc, "Main Street Store");
  EXPECT_EQ(l[0].paydescr, "Regular Pa");
  EXPECT_EQ(l[0].rate_type, "01");
  EXPECT_EQ(l[0].name, "BAKER, MARY");
  EXPECT_EQ(l[0].date, kPayDate);
  EXPECT_EQ(l[0].prd_end, "01/18/26");
  EXPECT_EQ(l[0].prd_bgn, "01/12/26");
  EXPECT_EQ(l[0].wcrate, Decimal::val("0.35"));  // class 8810 of the employee, the company uses workers' comp
  EXPECT_EQ(l[1].units, Decimal());
  EXPECT_EQ(l[1].rate, Decimal());
  EXPECT_EQ(l[1].gross, Decimal(130));
  EXPECT_EQ(l[1].jobid, Decimal(2));
  EXPECT_EQ(l[2].tips, Decimal(25));
  EXPECT_EQ(l[2].units, Decimal());
  // The page shows them again, and the employee as processed.
  EXPECT_TRUE(has(r, "NAME=\"nCol4_2\" VALUE=\"130.00\""));
  EXPECT_TRUE(has(r, "(0101) Prd-W  Hrly-Pay (processed)")) << r.body.substr(r.body.find("getSSN"), 600);
  EXPECT_TRUE(has(r, "<SPAN id=\"grosstotal\">279.00</SPAN>"));
  // The payroll row with the master's standing items, once.
  std::vector<payroll::Paycheck> p = rows();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].emp_no, "0101");
  EXPECT_EQ(p[0].date, kPayDate);
  EXPECT_EQ(p[0].hours, Decimal(40));
  EXPECT_EQ(p[0].regpay, Decimal::val("1210.00"));

  // Saving again leaves one set of lines and one row; "add line" saves and adds a line.
  r = save(admin, "0101", {line("(01) Regular Pay    ", "10", "15.50", "155.00")}, "jobcnewr");
  l = lines_of("0101");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].gross, Decimal(155));
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_TRUE(has(r, "NAME=\"lines\" VALUE=\"2\""));
  EXPECT_TRUE(has(r, "NAME=\"nCol2_2\" VALUE=\"40.00\""));
  // Moving on does not save what the page holds.
  r = press(admin, "snext",
            {{"getSSN", entry_of(r.body, "0101")},
             {"lines", "1"},
             {"nCol1_1", "(01) Regular Pay    "},
             {"nCol4_1", "999.00"},
             {"nCol5_1", "(0001) Main Street Store"}});
  EXPECT_EQ(lines_of("0101")[0].gross, Decimal(155));
  EXPECT_TRUE(has(r, "NAME=\"ecurrent\" VALUE=\"0102\""));
  // A salaried employee's page: the note, and the salary on the default line.
  EXPECT_TRUE(has(r, "SALARIED Employee (UNITS and RATES Blocked!)"));
  EXPECT_TRUE(has(r, "NAME=\"nCol4_1\" VALUE=\"2876.92\""));
}

TEST_F(Laborsplit, AtEitherEndOfTheListMovingStays) {
  harness::CgiResult first = open(state("ADMIN"));
  harness::CgiResult r = press(state("ADMIN"), "sprev", {{"getSSN", entry_of(first.body, "0101")}});
  EXPECT_TRUE(has(r, "NAME=\"ecurrent\" VALUE=\"0101\""));
  r = press(state("ADMIN"), "snext", {{"getSSN", entry_of(first.body, "0105")}});
  EXPECT_TRUE(has(r, "NAME=\"ecurrent\" VALUE=\"0105\""));
}

TEST_F(Laborsplit, ASaveThatCannotGoThroughChangesNothingAndKeepsWhatWasTyped) {
  const proof::PageStateFields admin = state("ADMIN");
  save(admin, "0105", {line("(01) Regular Pay    ", "8", "15", "120.00")});
  const std::vector<JobLine> before = lines();
  struct Case {
    const char* what;
    std::vector<std::string> bad;
    const char* says;
  } cases[] = {
      {"units of 1000", line("(01) Regular Pay    ", "1000", "1", "1000.00"),
       "line 2: the units must be below 1000"},
      {"a rate too large", line("(02) Overtime       ", "1", "1000000", "1000000.00"),
       "line 2: a number is too large for its field: RATE"},
      {"a gross too large", line("(09) Other Pay      ", "", "", "123456789.00"),
       "line 2: a number is too large for its field: GROSS"},
      {"a job of no definition", line("(01) Regular Pay    ", "1", "1", "1.00", "(0006) "),
       "line 2: the job is not"},
      {"a kind the page did not offer", line("(99) Bonus           ", "1", "1", "1.00"),
       "line 2: the pay kind"},
      {"units that are not a number", line("(01) Regular Pay    ", "1e2", "15", "120.00"),
       "line 2: not a number: units"},
      {"a gross of two points", line("(01) Regular Pay    ", "8", "15", "12.345.6"),
       "line 2: not a number: gross"},
  };
  for (const Case& c : cases) {
    harness::CgiResult r = save(admin, "0105", {line("(01) Regular Pay    ", "9", "15", "135.00"), c.bad});
    EXPECT_TRUE(contains(notice_of(r.body), "Nothing was saved:")) << c.what;
    EXPECT_TRUE(contains(notice_of(r.body), c.says)) << c.what << ": " << notice_of(r.body);
    EXPECT_TRUE(has(r, "NAME=\"nCol4_1\" VALUE=\"135.00\"")) << c.what;
    EXPECT_TRUE(has(r, "NAME=\"nCol4_2\" VALUE=\"" + c.bad[3] + "\"")) << c.what;
    EXPECT_EQ(lines().size(), before.size()) << c.what;
    EXPECT_EQ(lines_of("0105").at(0).gross, Decimal(120)) << c.what;
  }
}

TEST_F(Laborsplit, ALineHeldByAnotherProgramLeavesTheLinesAsTheyWere) {
  const proof::PageStateFields admin = state("ADMIN");
  save(admin, "0101",
       {line("(01) Regular Pay    ", "8", "15", "120.00"),
        line("(02) Overtime       ", "2", "22.50", "45.00")});
  // Another program holds the second line (the request's pack of the table waits for it
  // briefly and leaves the pack to a later request).
  std::optional<std::string> path = framework::find_file_nocase(data(), "ABC_JTMP.dbf");
  ASSERT_TRUE(path);
  engine::Workspace ws;
  payroll::test::use_data(ws, data());
  std::unique_ptr<engine::Table> other = engine::Table::open(*path, engine::OpenMode::Shared, ws.settings);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->lock_record(lines_of("0101").at(1).recno));

  harness::CgiResult r = save(admin, "0101", {line("(01) Regular Pay    ", "9", "15", "135.00")});
  EXPECT_TRUE(contains(notice_of(r.body), "in use by another program")) << notice_of(r.body);
  EXPECT_TRUE(has(r, "NAME=\"nCol4_1\" VALUE=\"135.00\""));
  std::vector<JobLine> l = lines_of("0101");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].gross, Decimal(120));
  EXPECT_EQ(l[1].gross, Decimal(45));
  // The first line's lock was given back.
  EXPECT_TRUE(other->lock_record(l[0].recno));
  other->unlock_all();
  other.reset();

  r = save(admin, "0101", {line("(01) Regular Pay    ", "9", "15", "135.00")});
  EXPECT_EQ(notice_of(r.body), "");
  l = lines_of("0101");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].gross, Decimal(135));
}

TEST_F(Laborsplit, APayrollRowHeldByAnotherProgramKeepsItsDeductions) {
  const proof::PageStateFields admin = state("ADMIN");
  save(admin, "0101", {line("(01) Regular Pay    ", "8", "15", "120.00")});
  std::optional<std::string> path = framework::find_file_nocase(data(), "ABC_TEXT.dbf");
  ASSERT_TRUE(path);
  engine::Workspace ws;
  payroll::test::use_data(ws, data());
  std::unique_ptr<engine::Table> text = engine::Table::open(*path, engine::OpenMode::Shared, ws.settings);
  ASSERT_TRUE(text);
  ASSERT_TRUE(text->lock_record(1));
  harness::CgiResult r = press(admin, "AllSave", {{"ecurrent", "0101"}, {"Units5", "60"}, {"dAmount5", "A"}});
  EXPECT_TRUE(contains(notice_of(r.body), "in use by another program")) << notice_of(r.body);
  EXPECT_EQ(rows().at(0).ded[5], Decimal());
}

TEST_F(Laborsplit, AnEmployeeOfAnotherDepartmentIsNeitherShownNorSaved) {
  // ANNA (payroll, department 1 only) posts the entry of 0105 (department 15).
  const proof::PageStateFields anna = state("ANNA");
  harness::CgiResult page = open(anna);
  EXPECT_FALSE(has(page, "(0105)"));
  EXPECT_FALSE(has(page, "(0103)"));
  EXPECT_TRUE(has(page, "(0101)"));
  const std::string forged = entry_of(open(state("ADMIN")).body, "0105");
  harness::CgiResult r =
      press(anna, "jobcwrite", line_fields(forged, {line("(01) Regular Pay    ", "8", "15", "120.00")}));
  EXPECT_TRUE(contains(notice_of(r.body), "not one of the employees you may enter"));
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(has(r, "(0105)"));
  // Nor are its deductions.
  r = press(anna, "AllSave", {{"ecurrent", "0105"}, {"Units1", "50"}, {"dAmount1", "A"}});
  EXPECT_TRUE(rows().empty());
}

TEST_F(Laborsplit, ClearAndSubmitAreForUsersWhoSeeEveryDepartment) {
  // ADMIN has every department of ABC; ANNA has one; a list as long as the department
  // table with a code of no department is not every department.
  EXPECT_TRUE(has(open(state("ADMIN")), "NAME=\"jobcsubm\""));
  harness::CgiResult r = open(state("ANNA"));
  EXPECT_FALSE(has(r, "NAME=\"jobcsubm\""));
  EXPECT_FALSE(has(r, "NAME=\"goclear\""));
  EXPECT_TRUE(has(r, "javascript:NoRights(&#39;submit the Paroll data!&#39;)"));
  EXPECT_TRUE(has(r, "javascript:NoRights(&#39;clear the payroll data!&#39;)"));
  for (const char* button : {"gosubmit", "jobcsubm", "goclear", "OkClear", "ClearOne"})
    EXPECT_TRUE(has(press(state("ANNA"), button), "<TITLE>Wagora WEB - Job Cost Payroll</TITLE>")) << button;
  engine::Workspace ws;
  payroll::test::use_data(ws, data());
  {
    engine::Table& u = ws[ws.open("webusers")];
    u.set_order("");
    for (u.go_top(); !u.eof(); u.skip())
      if (u.get_string("WEB_ID") == common::WEBENCRYPT("ANN") && u.get_string("PAYID") == "ABC") {
        ASSERT_TRUE(u.lock_record());
        u.put("DEPT_ACC", engine::Value("000100020099"));
        u.commit();
        u.unlock_record(u.recno());
      }
  }
  ws.close_all();
  r = open(state("ANN"));
  EXPECT_FALSE(has(r, "NAME=\"jobcsubm\""));
}

TEST_F(Laborsplit, TheSalariedEmployeesAreIncludedOnce) {
  const proof::PageStateFields admin = state("ADMIN");
  harness::CgiResult r = press(admin, "salinclude");
  EXPECT_TRUE(contains(notice_of(r.body), "alert('All Salaried Employees added');"));
  std::vector<JobLine> l = lines();
  ASSERT_EQ(l.size(), 2u);  // 0102 and 0104; 0108 is inactive
  for (const JobLine& x : l) {
    EXPECT_TRUE(x.emp_no == "0102" || x.emp_no == "0104") << x.emp_no;
    EXPECT_EQ(x.rate_type, "01");
    EXPECT_EQ(x.units, Decimal());
    EXPECT_NE(x.jobid, Decimal());
  }
  EXPECT_EQ(rows().size(), 2u);
  press(admin, "salinclude");
  EXPECT_EQ(lines().size(), 2u);
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(Laborsplit, DeductionsAreKeptOnThePayrollRow) {
  const proof::PageStateFields admin = state("ADMIN");
  save(admin, "0101", {line("(01) Regular Pay    ", "8", "15", "120.00")});
  const std::string page = open(admin).body;
  harness::CgiResult r =
      press(admin, "jdeduc",
            line_fields(entry_of(page, "0101"), {line("(01) Regular Pay    ", "8", "15", "120.00")}));
  ASSERT_TRUE(has(r, "<TITLE>Wagora WEB - Deductions Data (Job Costs)</TITLE>")) << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r, "NAME=\"ecurrent\" VALUE=\"0101\""));
  EXPECT_TRUE(has(r, "GARNISH"));
  // GARNISH (slot 5) is an amount the user enters: 600 is stored as posted.
  r = press(admin, "AllSave",
            {{"ecurrent", "0101"}, {"Units5", "600.00"}, {"dAmount5", "A"}, {"Units1", "0"}});
  ASSERT_TRUE(has(r, "<TITLE>Wagora WEB - Deductions Data (Job Costs)</TITLE>"));
  EXPECT_EQ(rows().at(0).ded[5], Decimal(600));
  EXPECT_TRUE(has(r, "NAME=\"Units5\" VALUE=\"600.00\""));  // what the row holds
  // All amounts 0 clears them; back to job cost stores as save does.
  r = press(admin, "back1tojo", {{"ecurrent", "0101"}, {"Units5", "0"}, {"dAmount5", "A"}});
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Job Cost Payroll</TITLE>"));
  EXPECT_TRUE(has(r, "NAME=\"ecurrent\" VALUE=\"0101\""));
  EXPECT_EQ(rows().at(0).ded[5], Decimal());
  // A back button without amounts stores nothing.
  press(admin, "AllSave", {{"ecurrent", "0101"}, {"Units5", "75"}, {"dAmount5", "A"}});
  press(admin, "back1tojo", {{"ecurrent", "0101"}});
  EXPECT_EQ(rows().at(0).ded[5], Decimal(75));
  // An amount too large for the field is refused.
  r = press(admin, "AllSave", {{"ecurrent", "0101"}, {"Units5", "12345678"}, {"dAmount5", "A"}});
  EXPECT_TRUE(contains(notice_of(r.body), "too large"));
  EXPECT_EQ(rows().at(0).ded[5], Decimal(75));
  // So is one that is not a number.
  r = press(admin, "AllSave", {{"ecurrent", "0101"}, {"Units5", "1e2"}, {"dAmount5", "A"}});
  EXPECT_TRUE(contains(notice_of(r.body), "An amount is not a number. Nothing was saved."));
  EXPECT_EQ(rows().at(0).ded[5], Decimal(75));

  // An employee without a row gets one with the master's department and class.
  press(admin, "AllSave", {{"ecurrent", "0105"}, {"Units5", "10"}, {"dAmount5", "A"}});
  std::vector<payroll::Paycheck> p = rows();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].emp_no, "0105");
  EXPECT_EQ(p[1].dept, Decimal(15));
  EXPECT_EQ(p[1].wcid, Decimal(12));
  EXPECT_EQ(p[1].ded[5], Decimal(10));

  // The report: every row with a deduction, its total and the grand total.
  r = press(admin, "lprintD", {{"ecurrent", "0101"}});
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Deductions Report (Job Costs)</TITLE>"));
  EXPECT_TRUE(has(r, "BAKER, MARY"));
  EXPECT_TRUE(has(r, "<B>O'BRIEN, PAT</B>"));
  // BAKER: the standing MEDICAL of 45.00 and GARNISH 75.00; O'BRIEN: GARNISH 10.00.
  EXPECT_TRUE(has(r, "<TD>Total</TD><TD ALIGN=\"right\"><PRE>    120.00</PRE>"));
  EXPECT_TRUE(has(r, "<B>    130.00</B>"));
}

TEST_F(Laborsplit, JobDefinitionsAreListedNamedAndAdded) {
  const proof::PageStateFields admin = state("ADMIN");
  harness::CgiResult r = press(admin, "jobcdeff");
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Job Cost Definitions</TITLE>"));
  EXPECT_TRUE(has(r, "NAME=\"jlines\" VALUE=\"3\""));
  Fields listed = {{"jlines", "3"}, {"JCode1", "1"}, {"JDesc1", "Main Street Store"}, {"JCode2", "2"},
                   {"JDesc2", ""},  {"JCode3", "5"}, {"JDesc3", "Wholesale & Retail"}};
  // A new job after 5 is 6 (its definition has no description yet).
  r = press(admin, "addjob", listed);
  EXPECT_TRUE(has(r, "NAME=\"JCode4\" VALUE=\"6\""));
  EXPECT_TRUE(has(r, "NAME=\"JDesc4\" VALUE=\"?"));
  // Saved: 5 renamed, 2 (cleared) unchanged, 7 added.
  listed.push_back({"JCode4", "7"});
  listed.push_back({"JDesc4", "Seventh <job>"});
  listed[0].value = "4";
  r = press(admin, "savenjob", listed);
  EXPECT_TRUE(has(r, "<TITLE>Wagora WEB - Job Cost Payroll</TITLE>"));
  EXPECT_TRUE(has(r, "<OPTION VALUE=\"(0002) Catering Orders\">"));
  EXPECT_TRUE(has(r, "<OPTION VALUE=\"(0005) Wholesale &amp; Retail\">"));
  EXPECT_TRUE(has(r, "<OPTION VALUE=\"(0007) Seventh &lt;job&gt;\">"));
  r = press(admin, "jobcdeff");
  EXPECT_TRUE(has(r, "NAME=\"jlines\" VALUE=\"4\""));
  // After 9999 the lowest free number.
  r = press(admin, "addjob",
            {{"jlines", "2"}, {"JCode1", "1"}, {"JDesc1", "a"}, {"JCode2", "9999"}, {"JDesc2", "z"}});
  EXPECT_TRUE(has(r, "NAME=\"JCode3\" VALUE=\"2\""));
}

}  // namespace
}  // namespace jobs
