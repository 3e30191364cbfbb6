// The opener on data folders made by the bureau data tool.
#include "common/opener.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/layouts.h"
#include "engine/paths.h"
#include "framework/process.h"
#include "tools/datatool/folder.h"
#include "tools/datatool/writer.h"

namespace common {
namespace {

namespace fs = std::filesystem;

const std::string PROBLEM = "PROBLEM WITH DATABASE:   ";

// One generated folder for the whole suite; each test works on a copy of it.
class OpenerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/openertest.XXXXXX";
    master_ = ::mkdtemp(tmpl);
    datatool::Options o;
    datatool::create_folder(master_, o);
  }
  static void TearDownTestSuite() { fs::remove_all(master_); }

  void SetUp() override {
    if (!datatool::index_driver()) GTEST_SKIP() << "the table engine has no index driver yet";
    char tmpl[] = "/tmp/openercase.XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    fs::copy(master_, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ws_.settings.default_folder = dir_;
    ws_.set_index_driver(datatool::index_driver());
  }
  void TearDown() override {
    ws_.close_all();
    fs::remove_all(dir_);
  }
  // A fresh copy of the folder, for the next case of a table of cases.
  void reset() {
    TearDown();
    SetUp();
  }

  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  size_t open_tables() const {
    size_t n = 0;
    for (int a = 1; a <= 64; ++a) n += ws_.is_open(engine::Area(a));
    return n;
  }
  std::set<std::string> tags_of(engine::Area a) {
    std::set<std::string> names;
    for (size_t i = 0; i < ws_[a].tag_count(); ++i) names.insert(ws_[a].tag_info(i).name);
    return names;
  }
  // Another process's hold on a table, as a separate open of the file.
  std::unique_ptr<engine::Table> hold(const std::string& name, engine::OpenMode mode) {
    auto path = engine::find_existing(ws_.settings, name);
    EXPECT_TRUE(path.has_value()) << name;
    return engine::Table::open(*path, mode, other_, datatool::index_driver());
  }

  static std::string master_;
  std::string dir_;
  engine::Workspace ws_;
  engine::Settings other_;
  WorkAreas areas_;
};
std::string OpenerTest::master_;

TEST_F(OpenerTest, OpensTheWholeSetInOrder) {
  ASSERT_EQ(open_files(ws_, "ABC", 0, areas_), " ");
  EXPECT_EQ(open_tables(), 22u);
  std::set<int> seen;
  for (const SetEntry& e : table_set()) {
    engine::Area a = areas_.*(e.area);
    ASSERT_TRUE(a) << e.variable;
    EXPECT_TRUE(seen.insert(a.number()).second) << e.variable;
    std::string alias = table_file_stem(e.table, "ABC");
    for (char& c : alias) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ws_.alias(a), alias);
  }
  EXPECT_EQ(ws_[areas_.NMASTER].order(), "NAMES");
  EXPECT_EQ(ws_[areas_.NDETAILS].order(), "DATES");
  EXPECT_EQ(ws_[areas_.NFILECHGS].order(), "EMP_NO");
  EXPECT_EQ(ws_[areas_.NCOMPANY].order(), "");
  EXPECT_EQ(ws_[areas_.NDETAILS].path(), file("ABC_DET.dbf"));
  EXPECT_EQ(ws_[areas_.NMASTER].get_string("NAME").substr(0, 11), "BAKER, MARY");
}

// The portal's own tables arrive with exactly their layouts and their tags.
TEST_F(OpenerTest, CreatesTheTablesThePortalOwns) {
  for (const char* f : {"weblog.dbf", "webloclg.dbf", "ABC_TEXT.dbf", "ABC_JTMP.dbf"})
    ASSERT_FALSE(fs::exists(file(f))) << f;
  ASSERT_EQ(open_files(ws_, "ABC", 0, areas_), " ");
  struct Case {
    engine::Area area;
    const char* table;
    std::set<std::string> tags;
  } cases[] = {
      {areas_.NWEBLOG, "weblog", {"WEBLOG1", "WEBLOG2"}},
      {areas_.NLOCALLOG, "webloclg", {"LOG1", "LOG2", "LOG3"}},
      {areas_.N_TEXT, "_TEXT", {"FILETEXT", "DEPTEMP", "EMP_NO", "NAMES"}},
      {areas_.NJOBDTEMP, "_JTMP", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.table);
    engine::Layout want = layout_of(c.table).fields, got = ws_[c.area].layout();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].name, want[i].name);
      EXPECT_EQ(got[i].type, want[i].type);
      EXPECT_EQ(got[i].len, want[i].len);
      EXPECT_EQ(got[i].dec, want[i].dec);
    }
    EXPECT_EQ(ws_[c.area].reccount(), 0u);
    EXPECT_EQ(tags_of(c.area), c.tags);
  }
  EXPECT_TRUE(fs::exists(file("weblog.cdx")));
  EXPECT_FALSE(fs::exists(file("ABC_JTMP.cdx")));
  // No work file of the creation is left behind.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string()[0], '~') << entry.path();
}

TEST_F(OpenerTest, ModeOneOpensOnlyPortalAndBureauTables) {
  ASSERT_EQ(open_files(ws_, "ABC", 1, areas_), " ");
  EXPECT_EQ(open_tables(), 4u);
  EXPECT_TRUE(areas_.NUSERS && areas_.NWEBLOG && areas_.NLOCALLOG && areas_.NPAYARCUST);
  EXPECT_FALSE(areas_.NCOMPANY || areas_.NMASTER || areas_.NPROGRAM || areas_.NSTATES);
  EXPECT_FALSE(fs::exists(file("ABC_TEXT.dbf")));
  EXPECT_EQ(ws_[areas_.NPAYARCUST].order(), "PAYID");
}

TEST_F(OpenerTest, RebuildsAMissingIndexAndGoesOn) {
  fs::remove(file("ABC_MAST.cdx"));
  ASSERT_EQ(open_files(ws_, "ABC", 0, areas_), " ");
  ASSERT_TRUE(fs::exists(file("ABC_MAST.cdx")));
  // Exactly the portal's six tags; the desktop's own tag is gone with the old file.
  EXPECT_EQ(tags_of(areas_.NMASTER),
            (std::set<std::string>{"NAMES", "ACTIVE", "DEPARTMENT", "DEPT_MASTE", "EMP_NO", "EMP_ACTIVE"}));
  engine::Table& m = ws_[areas_.NMASTER];
  EXPECT_EQ(m.order(), "NAMES");
  // The conditional tags hold the live, current employees only.
  m.set_order("active");
  size_t active = 0;
  for (m.go_top(); !m.eof(); m.skip()) {
    std::string p = m.get_string("PERIOD");
    EXPECT_TRUE(p != "T" && p != "I") << p;
    ++active;
  }
  EXPECT_EQ(active, 6u);
  m.set_order("names");
  EXPECT_EQ(get_name(ws_, areas_, "0103"), "GARCIA, ROSA");
}

// While the desktop product works on the company, every page of it refuses.
TEST_F(OpenerTest, DesktopHoldRefusesTheCompany) {
  const std::string refusal = PROBLEM + "Client files are in use by WAGORA program! Please, try again later.";
  {
    auto held = datatool::hold_company(dir_, "ABC");
    ASSERT_TRUE(held);
    EXPECT_EQ(open_files(ws_, "ABC", 0, areas_), refusal);
    EXPECT_EQ(open_tables(), 0u);
    EXPECT_FALSE(areas_.NUSERS);
    // Another company of the folder is not affected.
    EXPECT_EQ(open_files(ws_, "XYZ", 0, areas_), " ");
  }
  EXPECT_EQ(open_files(ws_, "ABC", 0, areas_), " ");
}

// The same hold taken by the data tool in a process of its own.
TEST_F(OpenerTest, DesktopHoldFromTheDataTool) {
  std::string cmd = std::string(PORTAL_DATA) + " hold --dir " + dir_ + " --company ABC --seconds 30";
  FILE* child = ::popen(cmd.c_str(), "r");
  ASSERT_TRUE(child);
  char line[512] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, child));
  int pid = 0;
  ASSERT_EQ(std::sscanf(std::strstr(line, "(pid "), "(pid %d)", &pid), 1) << line;
  EXPECT_EQ(open_files(ws_, "ABC", 0, areas_),
            PROBLEM + "Client files are in use by WAGORA program! Please, try again later.");
  ::kill(pid, SIGTERM);
  ::pclose(child);
  EXPECT_EQ(open_files(ws_, "ABC", 0, areas_), " ");
}

TEST_F(OpenerTest, MissingTables) {
  struct Case {
    const char* remove;
    std::string text;
  } cases[] = {
      {"webusers.dbf", PROBLEM + "webusers.dbf - No file WEBUSERS.DBF "},
      {"PAYARCUS.dbf", PROBLEM + "PAYARCUS.dbf Does not exist"},
      {"ABC_MAST.dbf", PROBLEM + "ABC_MAST.dbf Does not exist"},
      {"ABC_TAX.dbf", PROBLEM + "ABC_TAX.dbf Does not exist"},
      {"PRSTATES.dbf", PROBLEM + "PRSTATES.dbf Does not exist"},
      {"ABC_CHGS.dbf", PROBLEM + "ABC_CHGS.dbf Does not exist"},
      {"ABC_DET.dbf", PROBLEM + "@/ABC_DET.dbf Does not exist"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.remove);
    reset();
    fs::remove(file(c.remove));
    std::string want = c.text;
    if (auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, dir_);
    EXPECT_EQ(open_files(ws_, "ABC", 0, areas_), want);
    EXPECT_EQ(open_tables(), 0u);
  }
}

// A table another process holds alone, and an index that cannot be rebuilt because of it.
TEST_F(OpenerTest, RefusedOpens) {
  struct Case {
    const char* held;
    const char* dropIndex;  // index file removed first, or null
    engine::OpenMode mode;
    std::string text;
  } cases[] = {
      {"webusers.dbf", nullptr, engine::OpenMode::Exclusive, PROBLEM + "webusers Cannot open with INDEX"},
      {"PAYARCUS.dbf", nullptr, engine::OpenMode::Exclusive, PROBLEM + "PAYARCUS.dbf Cannot open for use"},
      {"ABC_MAST.dbf", nullptr, engine::OpenMode::Exclusive, PROBLEM + "ABC_MAST.dbf Cannot open for use"},
      {"ABC_DET.dbf", nullptr, engine::OpenMode::Exclusive, PROBLEM + "@/ABC_DET.dbf Cannot open for use"},
      {"ABC_CHGS.dbf", nullptr, engine::OpenMode::Exclusive, PROBLEM + "ABC_CHGS.dbf, Cannot open.."},
      {"ABC_MAST.dbf", "ABC_MAST.cdx", engine::OpenMode::Shared,
       PROBLEM + "ABC_MAST.dbf Cannot open EXCLUSIVELY for indexing"},
      {"ABC_WCID.dbf", "ABC_WCID.cdx", engine::OpenMode::Shared,
       PROBLEM + "ABC_WCID.dbf Cannot open EXCLUSIVELY for indexing.."},
      {"ABC_DRFT.dbf", "ABC_DRFT.cdx", engine::OpenMode::Shared,
       PROBLEM + "ABC_DRFT.dbf Cannot open EXCLUSIVELY for indexing.."},
      {"webusers.dbf", "webusers.cdx", engine::OpenMode::Shared,
       PROBLEM + "webusers Cannot open EXCLUSIVELY for indexing"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.held) + (c.dropIndex ? " without index" : ""));
    reset();
    if (c.dropIndex) fs::remove(file(c.dropIndex));
    auto other = hold(c.held, c.mode);
    ASSERT_TRUE(other);
    std::string want = c.text;
    if (auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, dir_);
    EXPECT_EQ(open_files(ws_, "ABC", 0, areas_), want);
    EXPECT_EQ(open_tables(), 0u);
  }
}

// The job-cost lines are packed on every full run, which needs the table alone: a
// second request of the company while the first has it open goes without the pack.
TEST_F(OpenerTest, JobCostLinesArePackedOnEveryRun) {
  ASSERT_EQ(open_files(ws_, "ABC", 0, areas_), " ");
  engine::Table& j = ws_[areas_.NJOBDTEMP];
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ws_.append_blank(areas_.NJOBDTEMP));
    j.put("EMP_NO", engine::Value(std::string("010") + char('1' + i)));
    if (i == 1) j.delete_record();
    j.unlock_all();
  }
  ASSERT_EQ(open_files(ws_, "ABC", 0, areas_), " ");
  EXPECT_EQ(ws_[areas_.NJOBDTEMP].reccount(), 2u);

  engine::Workspace second;
  second.settings.default_folder = dir_;
  second.set_index_driver(datatool::index_driver());
  WorkAreas secondAreas;
  ASSERT_TRUE(ws_.append_blank(areas_.NJOBDTEMP));
  ws_[areas_.NJOBDTEMP].delete_record();
  ws_[areas_.NJOBDTEMP].unlock_all();
  EXPECT_EQ(open_files(second, "ABC", 0, secondAreas), " ");
  EXPECT_EQ(second[secondAreas.NJOBDTEMP].reccount(), 3u);  // not packed: still open here
  EXPECT_FALSE(second.neterr());
  // A run that stops before the company tables is not affected.
  EXPECT_EQ(open_files(second, "ABC", 1, secondAreas), " ");
  ws_.close_all();
  ASSERT_EQ(open_files(second, "ABC", 0, secondAreas), " ");
  EXPECT_EQ(second[secondAreas.NJOBDTEMP].reccount(), 2u);
}

TEST_F(OpenerTest, GetName) {
  ASSERT_EQ(open_files(ws_, "ABC", 0, areas_), " ");
  ws_.select(areas_.NTAXES);
  struct Case {
    const char* no;
    const char* name;
  } cases[] = {
      {"0101", "BAKER, MARY"}, {"0106", "DOE (JR), JANE"}, {"9999", "???"}, {"01", "???"}, {"", "???"},
      {"0100", "???"}};  // 0100 is deleted
  for (auto& c : cases) EXPECT_EQ(get_name(ws_, areas_, c.no), c.name) << c.no;
  EXPECT_EQ(ws_[areas_.NMASTER].order(), "NAMES");
  EXPECT_EQ(ws_.selected(), areas_.NTAXES);
  WorkAreas none;
  EXPECT_EQ(get_name(ws_, none, "0101"), "???");
}

TEST_F(OpenerTest, ReportWorkTable) {
  int a = open_forpdf(ws_, "ABC", "_r18");
  ASSERT_GT(a, 0);
  ASSERT_TRUE(fs::exists(file("ABC_r18.DBF")));
  engine::Table& t = ws_[engine::Area(a)];
  EXPECT_EQ(t.layout().size(), 33u);
  ASSERT_TRUE(t.append_blank());
  t.put("CLINE1", engine::Value(std::string("row")));
  // Only one run of a report per company at a time.
  engine::Workspace second;
  second.settings.default_folder = dir_;
  EXPECT_EQ(open_forpdf(second, "ABC", "_r18"), -1);
  ws_.close(engine::Area(a));
  int again = open_forpdf(second, "ABC", "_r18");
  ASSERT_GT(again, 0);
  EXPECT_EQ(second[engine::Area(again)].reccount(), 0u);
  EXPECT_EQ(open_forpdf(second, "A/C", "_r18"), -1);
  EXPECT_EQ(open_forpdf(second, "ABC", "/../x"), -1);
}

// A company code that is not three letters or digits never reaches a file name.
TEST_F(OpenerTest, ForgedCompanyCode) {
  for (const char* code : {"../", "AB", "ABCD", "A C", ""}) {
    EXPECT_EQ(open_files(ws_, code, 0, areas_), PROBLEM + code + "_CO.dbf Does not exist") << code;
    EXPECT_EQ(open_tables(), 0u);
  }
  EXPECT_FALSE(fs::exists(file("../_TEXT.dbf")));
}

// The sign-in logs are created once, complete, when many requests find them missing.
TEST_F(OpenerTest, ConcurrentCreation) {
  std::vector<pid_t> kids;
  for (int i = 0; i < 8; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // The child never returns into the test runner.
      int code = 2;
      try {
        engine::Workspace ws;
        ws.settings.default_folder = dir_;
        ws.set_index_driver(datatool::index_driver());
        WorkAreas areas;
        code = open_files(ws, "ABC", 1, areas) == " " ? 0 : 1;
      } catch (...) {
      }
      ::_exit(code);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(open_files(ws_, "ABC", 1, areas_), " ");
  EXPECT_EQ(tags_of(areas_.NWEBLOG), (std::set<std::string>{"WEBLOG1", "WEBLOG2"}));
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string()[0], '~') << entry.path();
}

// The forms the page programs call work on the process's names.
TEST_F(OpenerTest, ProcessWideForms) {
  framework::Process p;
  framework::ProcessScope scope(p);
  p.CUSERID = "ABC";
  workspace().settings.default_folder = dir_;
  workspace().set_index_driver(datatool::index_driver());
  ASSERT_EQ(OPEN_FILES(), " ");
  EXPECT_TRUE(work_areas().NDRFT);
  EXPECT_EQ(GETNAME("0104"), "SMITH, JOHN");
  EXPECT_GT(OPEN_FORPDF("_r26"), 0);
  ASSERT_EQ(OPEN_FILES(1), " ");
  EXPECT_FALSE(work_areas().NMASTER);
  workspace().close_all();
}

}  // namespace
}  // namespace common
