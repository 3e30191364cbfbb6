// The report frame through the real programs: who may run a report, the removal of the
// company's old PDFs, the page, workbook and PDF of the terminated and inactive employee
// lists, escaping, the printable re-post, and a report whose documents cannot be written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/date.h"
#include "framework/files.h"
#include "reports/frame.h"
#include "server/document_access.h"
#include "server/settings.h"
#include "tests/harness/file_modes.h"
#include "tests/reports/report_site.h"

namespace reports_test {
namespace {

namespace fs = std::filesystem;

class FrameE2e : public ReportSite {
 protected:
  // Whether the web server would hand out the document of this link.
  bool served(const std::string& href, const Fields& state_for_query = {}) const {
    server::Settings settings = server::Settings::load(site->root() + "/portal.conf");
    std::string name = href.substr(2, href.find('?') - 2);
    return server::document_allowed(
        {site->yy, name, server::document_company_code(name), query_of(href), &settings});
  }
  void put(const std::string& path) const { std::ofstream(path) << "old"; }
  void log_errors_to_root() const {
    std::ofstream(site->root() + "/portal.conf", std::ios::app) << "error_log = " << error_log() << "\n";
  }
  static bool page_of_report(const harness::CgiResult& r, const std::string& title) {
    return r.exit_status == 0 && has(r.body, "<TD CLASS=\"TitleText\" ALIGN=\"center\">" + title + "</TD>");
  }
};

// Rights and sign-in kinds: reports need rights 1, 2, 3, 5, 9 or 0; an employee's own
// sign-in reaches only the reports of the employee's board; a proof must verify for the
// company of the page state.
TEST_F(FrameE2e, WhoMayRunAReport) {
  Fields forged = employer("ADMIN");
  for (auto& [n, v] : forged)
    if (n == "xxUpass") v[10] = v[10] == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    Fields state;
    const char* program;
    bool allowed;
  } cases[] = {
      {"administrator", employer("ADMIN"), "tallybook25", true},
      {"rights 1", employer("REPORTS"), "tallybook26", true},
      {"rights 4", employer("ANNA"), "tallybook25", false},
      {"rights 6", employer("CLERK"), "tallybook25", false},
      {"bureau staff", staff(), "tallybook25", true},
      {"employee, not on the board", employee("0101"), "tallybook25", false},
      {"employee, the menu", employee("0101"), "catalogdesk", true},
      {"employee, the master list", employee("0101"), "tallybook18", true},
      {"employee, the changes", employee("0101"), "tallybook24", true},
      {"employee, the new hires", employee("0101"), "tallybook28", false},
      {"rights 4, the new hires", employer("ANNA"), "tallybook28", false},
      {"employee, a stand-in on the board", employee("0101"), "tallybook29", true},
      {"employee, a stand-in off the board", employee("0101"), "tallybook27", false},
      {"forged proof", forged, "tallybook25", false},
      {"another company's proof", with_company(employer("ADMIN", "XYZ"), "ABC"), "tallybook25", false},
      {"no proof", {{"haddendum", "ABC"}, {"hregister", "1"}}, "tallybook25", false},
  };
  for (const Case& c : cases) {
    harness::CgiResult r = post(c.program, c.state);
    EXPECT_EQ(r.exit_status, 0) << c.what;
    EXPECT_EQ(title_of(r.body) == portal_test::kWrong, !c.allowed) << c.what << "\n" << r.body.substr(0, 600);
  }
}

// Every report (and the menu) first removes the company's old report PDFs from the year
// folder; workbooks and other companies' files stay, and a request that does not verify
// removes nothing.
TEST_F(FrameE2e, OldPdfsOfTheCompanyGoFirst) {
  const char* files[] = {"ABC_20250103_R05.pdf", "abc_20250103_R01.PDF",
                         "ABC_20250103_R05_CHECK_REGISTER.XLSX", "XYZ_20250103_R05.pdf"};
  for (const char* f : files) put(in_exes(f));
  Fields forged = with_company(employer("ADMIN", "XYZ"), "ABC");
  post("tallybook25", forged);
  for (const char* f : files) EXPECT_TRUE(fs::exists(in_exes(f))) << f;

  ASSERT_TRUE(page_of_report(post("tallybook25", employer("ADMIN")), "Terminated Employees Report"));
  EXPECT_FALSE(fs::exists(in_exes(files[0])));
  EXPECT_FALSE(fs::exists(in_exes(files[1])));
  EXPECT_TRUE(fs::exists(in_exes(files[2])));
  EXPECT_TRUE(fs::exists(in_exes(files[3])));
  EXPECT_TRUE(exists("ABC_" + latest_pay_date() + "_R25.pdf"));
}

// Both lists: the employees of the status on the page, in the workbook and in the PDF,
// under the names of the latest pay date, linked so that the server hands them out to this
// sign-in only.
TEST_F(FrameE2e, StatusListsOnThePageInTheWorkbookAndInThePdf) {
  struct Case {
    const char* program;
    const char* title;
    const char* heading;
    const char* number;
    const char* name;
    const char* workbook;
  } cases[] = {
      {"tallybook25", "Terminated Employees Report", "PERIOD", "0107", "NGUYEN, TAM", "TERMINATED_EMPLOYEES"},
      {"tallybook26", "Inactive Employees Report", "STATUS", "0108", "BLANC, REN\xC9", "INACTIVE_EMPLOYEES"},
  };
  const std::string date = latest_pay_date();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    harness::CgiResult r = post(c.program, employer("ADMIN"));
    ASSERT_TRUE(page_of_report(r, c.title)) << r.body.substr(0, 2000);
    EXPECT_TRUE(has(r.body, engine::Date::today().dtoc()));  // the day of the request under the title
    EXPECT_TRUE(has(r.body, "<TD>" + std::string(c.number) + "</TD><TD>" + c.name + "</TD>"));
    EXPECT_TRUE(has(r.body, "<B>" + std::string(c.heading) + "</B>"));
    EXPECT_TRUE(has(r.body, "Acme Bakery Company"));

    std::string id = std::string(c.program).substr(9);
    std::string pdf = "ABC_" + date + "_R" + id + ".pdf";
    std::string xlsx = "ABC_" + date + "_R" + id + "_" + c.workbook + ".XLSX";
    std::string pdf_link = link_to(r.body, ".pdf"), xlsx_link = link_to(r.body, ".xlsx");
    EXPECT_EQ(pdf_link.substr(0, pdf_link.find('?')), "./" + pdf);
    EXPECT_EQ(xlsx_link.substr(0, xlsx_link.find('?')), "./" + xlsx);
    EXPECT_TRUE(served(pdf_link));
    EXPECT_TRUE(served(xlsx_link));
    // Another company's proof, or none, gets neither.
    std::string xyz =
        "./" + pdf + "?" + common::page_state_query(portal_test::state_struct(employer("ADMIN", "XYZ")));
    EXPECT_FALSE(served(xyz));
    EXPECT_FALSE(served("./" + pdf + "?"));

    ASSERT_TRUE(pdf_checks(in_exes(pdf)));
    std::string text = pdf_text(in_exes(pdf));
    for (const std::string& s :
         {std::string(c.title), std::string(c.number), std::string("Acme Bakery Company"),
          std::string(c.heading), std::string(80, '=')})
      EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

    std::map<std::string, std::string> cells = workbook_cells(in_exes(xlsx));
    EXPECT_EQ(cells["A1"], c.title);
    EXPECT_EQ(cells["A3"], "Acme Bakery Company");
    bool row = false;
    for (const auto& [ref, v] : cells)
      if (ref[0] == 'A' && v == c.number)
        row = cells["B" + ref.substr(1)] == (c.number[3] == '7' ? "NGUYEN, TAM" : "BLANC, REN\xC3\x89");
    EXPECT_TRUE(row);
  }
}

// A report's PDF and workbook hold pay and names: the owner's and the group's only,
// whatever mode mask the program was started with.
TEST_F(FrameE2e, TheDocumentsOfAReportAreForTheOwnerAndTheGroupOnly) {
  const harness::FileSet before = harness::files_under(site->root());
  const mode_t was = ::umask(0);
  harness::CgiResult r = post("tallybook25", employer("ADMIN"));
  ::umask(was);
  ASSERT_TRUE(page_of_report(r, "Terminated Employees Report")) << r.body.substr(0, 2000);
  int documents = 0;
  for (const auto& [path, mode] : harness::made_since(before, site->root())) {
    EXPECT_TRUE(harness::owner_and_group_only(mode)) << path << " " << std::oct << mode;
    documents += path.ends_with(".pdf") || path.ends_with(".XLSX");
  }
  EXPECT_EQ(documents, 2);
}

TEST_F(FrameE2e, ADepartmentLimitedUserSeesItsDepartmentsOnly) {
  // ANN may see departments 1 and 2; the terminated employee moves to department 15.
  portal_test::update(
      site->data(), "ABC_MAST", [](const auto& r) { return r.at("EMP_NO") == "0107"; }, "DEPT", "15");
  EXPECT_TRUE(has(post("tallybook25", employer("ADMIN")).body, "NGUYEN, TAM"));
  harness::CgiResult r = post("tallybook25", employer("ANN"));
  ASSERT_TRUE(page_of_report(r, "Terminated Employees Report"));
  EXPECT_FALSE(has(r.body, "NGUYEN, TAM"));
}

// A stored name with markup and quotes is text on the page, and the same text in the PDF
// and in the workbook.
TEST_F(FrameE2e, EmployeeDataIsEscapedForEachDocument) {
  const std::string name = "<i>\"O'Neil\" & Co</i>";
  portal_test::update(
      site->data(), "ABC_MAST", [](const auto& r) { return r.at("EMP_NO") == "0107"; }, "NAME", name);
  harness::CgiResult r = post("tallybook25", employer("ADMIN"));
  ASSERT_TRUE(page_of_report(r, "Terminated Employees Report"));
  EXPECT_FALSE(has(r.body, name));
  EXPECT_TRUE(has(r.body, "&lt;i&gt;\"O'Neil\" &amp; Co&lt;/i&gt;"));
  const std::string date = latest_pay_date();
  EXPECT_NE(pdf_text(in_exes("ABC_" + date + "_R25.pdf")).find(name), std::string::npos);
  std::map<std::string, std::string> cells =
      workbook_cells(in_exes("ABC_" + date + "_R25_TERMINATED_EMPLOYEES.XLSX"));
  bool found = false;
  for (const auto& [ref, v] : cells) found = found || v == name;
  EXPECT_TRUE(found);
}

// The printable re-post: the same report without the button row and the footer, and the
// documents written again.
TEST_F(FrameE2e, ThePrintableRepostWritesTheDocumentsAgain) {
  harness::CgiResult first = post("tallybook26", employer("ADMIN"));
  ASSERT_TRUE(page_of_report(first, "Inactive Employees Report"));
  Fields printable = hidden_fields(first.body, "myform");
  ASSERT_FALSE(printable.empty());
  EXPECT_EQ(portal_test::field(printable, "lAgain"), "T");
  for (const auto& e : fs::directory_iterator(exes()))
    if (e.path().extension() == ".XLSX") fs::remove(e.path());
  harness::CgiResult again = post("tallybook26", printable);
  ASSERT_TRUE(page_of_report(again, "Inactive Employees Report"));
  EXPECT_FALSE(has(again.body, "catalogdesk.dll"));
  EXPECT_FALSE(has(again.body, "FooterText"));
  EXPECT_TRUE(has(again.body, "BLANC, REN"));
  const std::string date = latest_pay_date();
  EXPECT_TRUE(exists("ABC_" + date + "_R26.pdf"));
  EXPECT_TRUE(exists("ABC_" + date + "_R26_INACTIVE_EMPLOYEES.XLSX"));
}

// Documents that cannot be put in place (a full disk): the report page stays, says that
// the documents could not be made and links to neither; the cause is in the error log.
TEST_F(FrameE2e, DocumentsThatCannotBeWrittenLeaveThePageWithoutTheirLinks) {
  log_errors_to_root();
  harness::RunOptions o;
  o.env = {{"LD_PRELOAD", std::string(FAIL_DOCUMENT_SHIM)}};
  harness::CgiResult r = post("tallybook25", employer("ADMIN"), {}, o);
  ASSERT_TRUE(page_of_report(r, "Terminated Employees Report")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r.body, "NGUYEN, TAM"));
  EXPECT_TRUE(has(r.body, "The PDF document of this report could not be made."));
  EXPECT_TRUE(has(r.body, "The Excel workbook of this report could not be made."));
  EXPECT_EQ(link_to(r.body, ".pdf"), "");
  EXPECT_EQ(link_to(r.body, ".xlsx"), "");
  EXPECT_TRUE(has(r.body, "catalogdesk.dll"));  // the way back stays
  for (const auto& e : fs::directory_iterator(exes())) {
    std::string n = e.path().filename().string();
    EXPECT_FALSE(n.rfind("ABC_", 0) == 0 || n.find(".tmp") != std::string::npos) << n;
  }
  std::string log = framework::read_whole_file(error_log()).value_or("");
  const std::string date = latest_pay_date();
  EXPECT_NE(log.find("ABC_" + date + "_R25.pdf of tallybook25 could not be written"), std::string::npos)
      << log;
  EXPECT_NE(log.find("ABC_" + date + "_R25_TERMINATED_EMPLOYEES.XLSX"), std::string::npos) << log;
  EXPECT_NE(log.find("Create error"), std::string::npos) << log;
}

// The same with a year folder the program may not write into (not testable as root, who
// writes anywhere).
TEST_F(FrameE2e, AReadOnlyYearFolderKeepsTheReportPage) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  log_errors_to_root();
  ASSERT_EQ(::chmod(exes().c_str(), 0555), 0);
  harness::CgiResult r = post("tallybook26", employer("ADMIN"));
  ::chmod(exes().c_str(), 0755);
  ASSERT_TRUE(page_of_report(r, "Inactive Employees Report")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r.body, "The PDF document of this report could not be made."));
  EXPECT_EQ(link_to(r.body, ".pdf"), "");
  EXPECT_EQ(link_to(r.body, ".xlsx"), "");
  std::string log = framework::read_whole_file(error_log()).value_or("");
  EXPECT_NE(log.find("could not be written"), std::string::npos) << log;
}

}  // namespace
}  // namespace reports_test
