// The new-hire report, the employee changes report and the employee master list through
// the real programs: their choices, their pages, workbooks and PDFs.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "common/skeleton.h"
#include "engine/date.h"
#include "engine/table.h"
#include "engine/workspace.h"
#include "framework/files.h"
#include "payroll/picture.h"
#include "reports/frame.h"
#include "tests/reports/report_site.h"

namespace reports_test {
namespace {

namespace fs = std::filesystem;

class ListsE2e : public ReportSite {
 protected:
  static bool is_report(const harness::CgiResult& r, const std::string& title) {
    return r.exit_status == 0 && has(r.body, ">" + title + "</TD>");
  }
  static std::string wrong(const harness::CgiResult& r) { return title_of(r.body); }
  static const std::string& warning() {
    static const std::string t = "Wagora WEB - INFORMATION";
    return t;
  }
};

// ---- the new-hire report ----

TEST_F(ListsE2e, NewHireSetupListsEachPayDateOnceLatestFirst) {
  harness::CgiResult r = post("tallybook28", employer("ADMIN"));
  ASSERT_EQ(title_of(r.body), "Wagora WEB Reports - New Hires Report") << r.body.substr(0, 2000);
  std::vector<engine::Date> dates = pay_dates();
  std::string expected;
  for (auto it = dates.rbegin(); it != dates.rend(); ++it)
    expected += "<OPTION VALUE=\"" + it->dtoc() + "\"" + (it == dates.rbegin() ? " SELECTED" : "") + ">";
  std::string got;
  size_t at = r.body.find("<SELECT NAME=\"RepDate\">");
  ASSERT_NE(at, std::string::npos);
  for (size_t o = r.body.find("<OPTION", at); o < r.body.find("</SELECT>", at);
       o = r.body.find("<OPTION", o + 1))
    got += r.body.substr(o, r.body.find('>', o) + 1 - o);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(portal_test::field(hidden_fields(r.body, "myform"), "hPressed"), "go");
}

TEST_F(ListsE2e, NewHiresOfAPayDate) {
  // O'BRIEN, PAT (0105) was hired on 12/30/25 and first paid on the first pay date of the
  // year; the master holds the name in mixed case, the pay history upper-cased.
  portal_test::update(
      site->data(), "ABC_MAST", [](const auto& r) { return r.at("EMP_NO") == "0105"; }, "NAME",
      "O'Brien, Pat");
  const std::string first = pay_dates().front().dtoc();
  harness::CgiResult r = post("tallybook28", employer("ADMIN"), {{"hPressed", "go"}, {"RepDate", first}});
  ASSERT_TRUE(is_report(r, "REPORT OF NEW EMPLOYEES")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r.body, "O&#39;Brien, Pat") || has(r.body, "O'Brien, Pat"));
  EXPECT_TRUE(has(r.body, "695-98-2906"));
  EXPECT_TRUE(has(r.body, "Employment Dev. Dept"));  // the agency of the employee's tax state CA
  EXPECT_TRUE(has(r.body, "Or fax to: 916-319-4400"));
  EXPECT_TRUE(has(r.body, "+State Id: "));
  // Named after the chosen pay date.
  std::string pdf = "ABC_" + engine::Date::ctod(first, 1990).dtos() + "_R28.pdf";
  ASSERT_TRUE(pdf_checks(in_exes(pdf)));
  std::string text = pdf_text(in_exes(pdf));
  for (const char* s :
       {"Report of New Emplyees", "O'Brien, Pat", "Employment Dev. Dept", "State Id: ", "Hire Date"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_EQ(text.find("+State Id"), std::string::npos);
  std::map<std::string, std::string> cells = workbook_cells(
      in_exes("ABC_" + engine::Date::ctod(first, 1990).dtos() + "_R28_REPORT_OF_NEW_EMPLOYEES.XLSX"));
  EXPECT_EQ(cells["A1"], "REPORT OF NEW EMPLOYEES");
  bool ssn = false;
  for (const auto& [ref, v] : cells) ssn = ssn || v == "695-98-2906";
  EXPECT_TRUE(ssn);

  // The last pay date is in another month than the first paycheck: nobody.
  std::string last = pay_dates().back().dtoc();
  harness::CgiResult none = post("tallybook28", employer("ADMIN"), {{"hPressed", "go"}, {"RepDate", last}});
  EXPECT_EQ(title_of(none.body), warning());
  EXPECT_TRUE(has(none.body, "No Data for Report, date: " + last));
}

// Only a pay date of the list is a choice: anything else shows the setup page, and the
// posted text is shown nowhere.
TEST_F(ListsE2e, NewHireReportTakesOnlyAListedPayDate) {
  for (const char* bad : {"<b>x</b>", "13/45/26", "01/01/20"}) {
    harness::CgiResult r = post("tallybook28", employer("ADMIN"), {{"hPressed", "go"}, {"RepDate", bad}});
    EXPECT_EQ(title_of(r.body), "Wagora WEB Reports - New Hires Report") << bad;
    EXPECT_FALSE(has(r.body, bad)) << bad;
  }
}

// ---- the employee changes report ----

Fields range(const std::string& from, const std::string& to,
             const std::string& who = "___ ALL EMPLOYEES ___") {
  return {{"hPressed", "go"}, {"date18", from}, {"date19", to}, {"myEmployee", who}};
}

TEST_F(ListsE2e, ChangesOfARangeBothDatesIncluded) {
  // The generated log: 0101 on 01/05, 0102 on 01/12, 0103 on 01/19 (departments 1, 1, 2).
  const std::string yyyy = "20" + site->yy;
  harness::CgiResult r = post("tallybook24", employer("ADMIN"), range("01/05/" + yyyy, "01/12/" + yyyy));
  ASSERT_TRUE(is_report(r, "Employee Changes Report")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r.body, "From: 01/05/" + yyyy + " To: 01/12/" + yyyy));
  EXPECT_TRUE(has(r.body, ">BAKER, MARY<"));
  EXPECT_TRUE(has(r.body, ">SMITH, JOHN<"));
  EXPECT_FALSE(has(r.body, ">GARCIA, ROSA<"));
  EXPECT_TRUE(has(r.body, "<TD>01/05/" + site->yy + "</TD>"));
  EXPECT_FALSE(has(r.body, "NAME=\"printable\""));
  std::string pdf = in_exes("ABC_" + latest_pay_date() + "_R24.pdf");
  ASSERT_TRUE(pdf_checks(pdf));
  std::string text = pdf_text(pdf);
  EXPECT_NE(text.find("01/05/" + yyyy), std::string::npos) << text;  // four-digit years in the PDF
  EXPECT_NE(text.find("Employee Pay Rate"), std::string::npos);
  EXPECT_EQ(text.find("GARCIA"), std::string::npos);
  EXPECT_NE(pdf_info(pdf).find("792 x 612"), std::string::npos);  // landscape

  harness::CgiResult day_after =
      post("tallybook24", employer("ADMIN"), range("01/06/" + yyyy, "01/11/" + yyyy));
  EXPECT_EQ(title_of(day_after.body), warning());
  EXPECT_TRUE(has(day_after.body, "No Data Found"));
  // The hire box does not change that: the scope is empty.
  Fields hired = range("01/06/" + yyyy, "01/11/" + yyyy);
  hired.push_back({"allhired", "on"});
  EXPECT_TRUE(has(post("tallybook24", employer("ADMIN"), hired).body, "No Data Found"));
}

TEST_F(ListsE2e, ChangesOfOneEmployeeAndOfAnEmployeesOwnSignIn) {
  const std::string yyyy = "20" + site->yy;
  harness::CgiResult one =
      post("tallybook24", employer("ADMIN"), range("01/01/" + yyyy, "12/31/" + yyyy, "0102  SMITH, JOHN"));
  ASSERT_TRUE(is_report(one, "Employee Changes Report"));
  EXPECT_TRUE(has(one.body, "Selected Employee: SMITH, JOHN"));
  EXPECT_TRUE(has(one.body, ">558-83-9966<"));
  EXPECT_FALSE(has(one.body, ">BAKER, MARY<"));
  // An employee sees only the own changes, whatever was posted.
  harness::CgiResult mine =
      post("tallybook24", employee("0101"), range("01/01/" + yyyy, "12/31/" + yyyy, "0102  SMITH, JOHN"));
  ASSERT_TRUE(is_report(mine, "Employee Changes Report")) << mine.body.substr(0, 2000);
  EXPECT_TRUE(has(mine.body, ">BAKER, MARY<"));
  EXPECT_FALSE(has(mine.body, ">SMITH, JOHN<"));
  // A department the user may not see.
  portal_test::update(
      site->data(), "ABC_CHGS", [](const auto& r) { return r.at("EMP_NO") == "0102"; }, "DEPT", "15");
  harness::CgiResult ann = post("tallybook24", employer("ANN"), range("01/01/" + yyyy, "12/31/" + yyyy));
  ASSERT_TRUE(is_report(ann, "Employee Changes Report"));
  EXPECT_FALSE(has(ann.body, ">SMITH, JOHN<"));
  EXPECT_TRUE(has(ann.body, ">BAKER, MARY<"));
}

TEST_F(ListsE2e, ChangesSetupAndTheHiredListing) {
  harness::CgiResult setup = post("tallybook24", employer("ADMIN"));
  ASSERT_EQ(title_of(setup.body), "Wagora WEB Reports - Employee Changes");
  EXPECT_TRUE(has(setup.body, "<SELECT NAME=\"myEmployee\""));
  EXPECT_TRUE(has(setup.body, "NAME=\"date18\" SIZE=10 MAXLENGTH=10 VALUE=\"" +
                                  reports::long_date(engine::Date::today()) + "\""));
  EXPECT_TRUE(has(setup.body, "NAME=\"allhired\""));
  // An employee's select is disabled and holds the employee alone.
  harness::CgiResult mine = post("tallybook24", employee("0101"));
  EXPECT_TRUE(has(mine.body, "DISABLED"));
  EXPECT_TRUE(has(mine.body, "0101  BAKER, MARY"));
  EXPECT_FALSE(has(mine.body, "SMITH, JOHN"));
  // A date that is not a date: the setup page again.
  EXPECT_EQ(title_of(post("tallybook24", employer("ADMIN"), range("02/30/2026", "03/01/2026")).body),
            "Wagora WEB Reports - Employee Changes");

  // Hired in the range (0105 on 12/30/25), with changes in it: one card.
  Fields hired = range("12/01/2025", "01/31/20" + site->yy);
  hired.push_back({"allhired", "on"});
  harness::CgiResult cards = post("tallybook24", employer("ADMIN"), hired);
  ASSERT_TRUE(has(cards.body, "<B>Employe Changes Report</B>")) << cards.body.substr(0, 3000);
  EXPECT_TRUE(has(cards.body, "695-98-2906"));
  EXPECT_TRUE(has(cards.body, "<FONT COLOR=\"brown\"><B>12/30/25</B></FONT>"));
  EXPECT_TRUE(has(cards.body, "Delivery"));      // the department's description
  EXPECT_FALSE(has(cards.body, "585-91-6192"));  // hired in 2019
}

// ---- the employee master list ----

std::string money(const engine::Decimal& d) {
  std::string s = payroll::picture(d, "###,###,###.##");
  return s.substr(s.find_first_not_of(' '));
}

TEST_F(ListsE2e, MasterListWithDepartmentAndCompanyTotals) {
  engine::Decimal gross;
  for (const auto& r : portal_test::rows(site->data(), "ABC_MAST"))
    gross += engine::Decimal::val(r.at("YTDGROSS"));
  // The second further state's withholding is labelled with that state's code.
  portal_test::update(
      site->data(), "ABC_MAST", [](const auto& r) { return r.at("EMP_NO") == "0101"; }, "YTDSTWH2", "11.11");
  portal_test::update(
      site->data(), "ABC_MAST", [](const auto& r) { return r.at("EMP_NO") == "0101"; }, "YTDSTWH3", "22.22");
  harness::CgiResult r = post("tallybook18", employer("ADMIN"));
  ASSERT_TRUE(is_report(r, "Master List")) << r.body.substr(0, 3000);
  for (const std::string& s : {std::string("Dept    1 Sales"), std::string("Dept   15 Delivery"),
                               std::string("NGUYEN, TAM ** Terminated **"), std::string("Company Totals..."),
                               std::string("Total Dept"), std::string(">NV WH<"), std::string(">AZ WH<"),
                               std::string(">" + money(gross) + "<")})
    EXPECT_TRUE(has(r.body, s)) << s;
  std::string pdf = in_exes("ABC_" + latest_pay_date() + "_R18.pdf");
  ASSERT_TRUE(pdf_checks(pdf));
  std::string text = pdf_text(pdf);
  for (size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
  for (const std::string& s : {std::string("Master List"), std::string("Company Totals..."), money(gross),
                               std::string("Dept 1 Sales"), std::string("NV WH")})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  std::map<std::string, std::string> cells =
      workbook_cells(in_exes("ABC_" + latest_pay_date() + "_R18_MASTER_LIST.XLSX"));
  bool total = false;
  for (const auto& [ref, v] : cells)
    if (v == "Company Totals...") total = true;
  EXPECT_TRUE(total);
  bool figure = false;  // the company's gross, a number in the workbook
  for (const auto& [ref, v] : cells)
    figure = figure || std::abs(std::atof(v.c_str()) - gross.to_double()) < 0.005;
  EXPECT_TRUE(figure);

  // XYZ works without departments: no department lines, the company's totals only.
  harness::CgiResult xyz = post("tallybook18", employer("ADMIN", "XYZ"));
  ASSERT_TRUE(is_report(xyz, "Master List"));
  EXPECT_FALSE(has(xyz.body, "Dept "));
  EXPECT_FALSE(has(xyz.body, "Total Dept"));
  EXPECT_TRUE(has(xyz.body, "Company Totals..."));
}

TEST_F(ListsE2e, MasterListOfOneEmployeeAndOfAnEmployeesOwnSignIn) {
  harness::CgiResult one = post("tallybook18", employer("ADMIN"), {{"myEmp", "0103  GARCIA, ROSA"}});
  ASSERT_TRUE(is_report(one, "Master List"));
  EXPECT_TRUE(has(one.body, "GARCIA, ROSA"));
  EXPECT_FALSE(has(one.body, "BAKER, MARY"));
  harness::CgiResult mine = post("tallybook18", employee("0101"), {{"myEmp", "0103  GARCIA, ROSA"}});
  ASSERT_TRUE(is_report(mine, "Master List")) << mine.body.substr(0, 2000);
  EXPECT_TRUE(has(mine.body, "BAKER, MARY"));
  EXPECT_FALSE(has(mine.body, "GARCIA, ROSA"));
}

// A second run of the master list for the company while the first holds its work table:
// the database-problem page, and no documents.
TEST_F(ListsE2e, MasterListWhileAnotherRunHoldsTheWorkTable) {
  ASSERT_TRUE(is_report(post("tallybook18", employer("ADMIN")), "Master List"));
  std::optional<std::string> path = framework::find_file_nocase(site->data(), "ABC_r18.dbf");
  ASSERT_TRUE(path);
  engine::Workspace ws;
  common::set_engine_defaults(ws);
  std::unique_ptr<engine::Table> held = engine::Table::open(*path, engine::OpenMode::Exclusive, ws.settings);
  ASSERT_TRUE(held);
  for (const auto& e : fs::directory_iterator(exes()))
    if (e.path().extension() == ".XLSX") fs::remove(e.path());
  harness::CgiResult r = post("tallybook18", employer("ADMIN"));
  EXPECT_TRUE(has(r.body, "ABC_r18")) << r.body.substr(0, 2000);
  EXPECT_FALSE(has(r.body, "Company Totals..."));
  EXPECT_FALSE(exists("ABC_" + latest_pay_date() + "_R18_MASTER_LIST.XLSX"));
}

}  // namespace
}  // namespace reports_test
