// The report frame's names, dates and the removal of a company's old documents, and the
// reports menu's board and document rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "reports/catalogdesk.h"
#include "reports/frame.h"
#include "tests/harness/cgi_harness.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) { std::ofstream(path) << "x"; }

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(folder)) s.insert(e.path().filename().string());
  return s;
}

TEST(ReportNames, BuiltFromTheCodeTheDateTheIdAndTheTitle) {
  engine::Date d = engine::Date::from_ymd(2026, 2, 6);
  EXPECT_EQ(pdf_file_name("abc", d, "25"), "ABC_20260206_R25.pdf");
  EXPECT_EQ(workbook_file_name("abc", d, "18", "Master List"), "ABC_20260206_R18_MASTER_LIST.XLSX");
  EXPECT_EQ(workbook_file_name("XYZ", d, "24", "CHANGES_EMPLOYEES"),
            "XYZ_20260206_R24_CHANGES_EMPLOYEES.XLSX");
}

TEST(ReportDates, ReadAsMonthDayYearInFixedPlaces) {
  struct Case {
    const char* text;
    int y, m, d;  // 0: not a date
  } cases[] = {
      {"01/31/2026", 2026, 1, 31},
      {"12/01/26", 2026, 12, 1},
      {"02/29/2024", 2024, 2, 29},
      {"02/29/2026", 0, 0, 0},
      {"13/01/2026", 0, 0, 0},
      {"1/31/2026", 0, 0, 0},
      {"01-31-2026", 0, 0, 0},
      {"01/31/20x6", 0, 0, 0},
      {"", 0, 0, 0},
      {"NIL", 0, 0, 0},
      {"01/31/026", 0, 0, 0},
      {" 01/05/1995 ", 1995, 1, 5},
  };
  for (const Case& c : cases) {
    engine::Date got = read_report_date(c.text);
    if (c.y == 0)
      EXPECT_TRUE(got.blank()) << c.text;
    else
      EXPECT_EQ(got, engine::Date::from_ymd(c.y, c.m, c.d)) << c.text;
  }
  EXPECT_EQ(long_date(engine::Date::from_ymd(2026, 3, 4)), "03/04/2026");
}

// Only the company's own PDFs go: any case of the name, never a workbook, another
// company's file, what a link points at, or a folder; a code that is not three letters or
// digits removes nothing.
TEST(DeleteCompanyPdfs, RemovesOnlyTheCompanysOwnPdfs) {
  harness::TempDir dir("pdfs");
  harness::TempDir outside("outside");
  for (const char* n : {"ABC_20260101_R25.pdf", "abc_old.PDF", "Abc W2 26.pdf", "ABC_20260101_R25_X.XLSX",
                        "XYZ_20260101_R25.pdf", "AB.pdf", "PATH.INI"})
    touch(dir.file(n));
  touch(outside.file("ABC_target.pdf"));
  ASSERT_EQ(symlink(outside.file("ABC_target.pdf").c_str(), dir.file("ABC_link.pdf").c_str()), 0);
  fs::create_directory(dir.file("ABC_folder.pdf"));

  for (const char* bad : {"", "*", "AB", "A/C", "ABCD", "..."})
    EXPECT_EQ(delete_company_pdfs(dir.path(), bad), 0);
  EXPECT_EQ(delete_company_pdfs(dir.path(), "abc"), 3);
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"ABC_20260101_R25_X.XLSX", "XYZ_20260101_R25.pdf", "AB.pdf", "PATH.INI",
                                   "ABC_link.pdf", "ABC_folder.pdf"}));
  EXPECT_TRUE(fs::exists(outside.file("ABC_target.pdf")));
}

TEST(ReportsBoard, ButtonsFollowTheCompanyAndTheSignIn) {
  auto ids = [](const BoardInput& in) {
    std::vector<std::string> v;
    for (const BoardButton& b : board(in)) v.push_back(b.id);
    return v;
  };
  std::vector<std::string> all = ids({false, true, true});
  EXPECT_EQ(all.size(), 29u);
  auto count = [](const std::vector<std::string>& v, const char* id) {
    return std::count(v.begin(), v.end(), id);
  };
  std::vector<std::string> plain = ids({false, false, false});
  EXPECT_EQ(count(plain, "23") + count(plain, "20") + count(plain, "21"), 0);
  EXPECT_EQ(plain.size(), 26u);
  std::vector<std::string> depts = ids({false, true, false});
  EXPECT_EQ(count(depts, "23"), 1);
  EXPECT_EQ(count(depts, "20"), 0);

  std::vector<BoardButton> mine = board({true, true, true});
  std::vector<std::string> mine_ids;
  for (const BoardButton& b : mine) mine_ids.push_back(b.id);
  EXPECT_EQ(mine_ids, (std::vector<std::string>{"05", "15", "11", "16", "12", "29", "19", "18", "24", "06",
                                                "10", "07", "09", "08"}));
  // Each keeps its column of the full board; 06 moves up to row 439.
  for (const BoardButton& b : mine)
    if (b.id == "06") {
      EXPECT_EQ(b.left, 80);
      EXPECT_EQ(b.top, 439);
    }
}

TEST(ReportsBoard, ButtonsLeadToTheYearsInstallation) {
  EXPECT_EQ(board_action("25", "26"), "/exes/dlls26/tallybook25.dll");
  EXPECT_EQ(board_action("05", "11"), "/exes/dlls11/tallybook05.dll");
  EXPECT_EQ(board_action("05", "30"), "/exes/dlls30/tallybook05.dll");
  for (const char* y : {"10", "31", "ta", "2", ""}) EXPECT_EQ(board_action("05", y), "") << y;
}

TEST(BureauDocuments, CompanyDocumentsOfTheYearUnderCleanNames) {
  harness::TempDir dir("webco");
  touch(dir.file("ABC W2 26.pdf"));  // renamed to ABC_W2_26.pdf and offered
  touch(dir.file("ABC_Q1_26.PDF"));  // offered
  touch(dir.file("ABC_Q4_25.pdf"));  // another year
  touch(dir.file("XYZ_Q1_26.pdf"));  // another company
  touch(dir.file("ABC#1 26.pdf"));   // its clean name is taken: left alone
  touch(dir.file("ABC_1_26.pdf"));
  std::vector<std::string> offered = company_documents(dir.path(), "ABC", "26");
  EXPECT_EQ(offered, (std::vector<std::string>{"ABC_1_26.pdf", "ABC_Q1_26.PDF", "ABC_W2_26.pdf"}));
  EXPECT_FALSE(fs::exists(dir.file("ABC W2 26.pdf")));
  EXPECT_TRUE(fs::exists(dir.file("ABC#1 26.pdf")));
  EXPECT_EQ(clean_document_name("ABC's W2,#1@x.pdf"), "ABC_s_W2__1_x.pdf");
}

TEST(BureauDocuments, AnEmployeeSeesOnlyOwnW2Forms) {
  harness::TempDir dir("webemp");
  for (const char* n : {"ABC_0101_W2_2025.pdf", "ABC_0101_1095.pdf", "ABC_0102_W2_2025.pdf",
                        "ABC_01011_W2.pdf", "XYZ_0101_W2_2025.pdf", "ABC_0101_w2c.PDF"})
    touch(dir.file(n));
  EXPECT_EQ(employee_documents(dir.path(), "ABC", "0101"),
            (std::vector<std::string>{"ABC_0101_W2_2025.pdf", "ABC_0101_w2c.PDF"}));
  EXPECT_EQ(employee_documents(dir.path(), "ABC", "").size(), 5u);
  EXPECT_TRUE(employee_documents(dir.path(), "A*", "").empty());
}

TEST(BureauDocuments, DepartmentsMustCoverTheCompanysAsASet) {
  EXPECT_TRUE(covers_all_departments({}, {"0001", "0002"}));
  EXPECT_TRUE(covers_all_departments({"0002", "0001", "0015"}, {"0001", "0002", "0015"}));
  EXPECT_FALSE(covers_all_departments({"0001", "0002"}, {"0001", "0002", "0015"}));
  // As many codes as the company has departments is not enough when one repeats.
  EXPECT_FALSE(covers_all_departments({"0001", "0001", "0002"}, {"0001", "0002", "0015"}));
}

}  // namespace
}  // namespace reports
