// The opener as the portal's programs meet it, on an installation laid out by the
// installation tool with data folders made by the bureau data tool: the first sign-in
// creates the portal's own tables, a lost index file is rebuilt and the request goes
// on, the desktop product's hold on a company refuses every page of it, a missing
// table names itself, the job-cost lines are packed on every request, and the login
// hub needs no company table before it knows the company.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/layouts.h"
#include "common/pagestate.h"
#include "engine/cdx_index.h"
#include "engine/table.h"
#include "engine/workspace.h"
#include "framework/files.h"
#include "tests/portal/site.h"

namespace {

using namespace portal_test;
namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

const std::string kProblemTitle = "Wagora Web - DATABASE Problem";
const std::string kProblem = "PROBLEM WITH DATABASE:   ";
const std::string kHeld = "Client files are in use by WAGORA program! Please, try again later.";

// The message of a database-problem page (the text in its message layer).
std::string problem_of(const std::string& page) {
  const std::string open = "color=\"blue\"><B>";
  size_t a = page.find(open);
  if (a == std::string::npos) return "(no problem message)";
  a += open.size();
  size_t b = page.find("</B>", a);
  return page.substr(a, b - a);
}

// The fields, types, widths and decimals of a table as python3-dbfread reads them,
// one "NAME T len dec" per field; "" when the reader is not installed.
std::string read_structure(const std::string& path) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) return "";
  std::string cmd =
      "/usr/bin/python3 -c \"import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=False)\n"
      "print(len(t), ' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count)"
      " for f in t.fields))\" " +
      path;
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
  std::string out;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p.get())) out += buf;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// What the layout says the same reader should find, after `records` records.
std::string expected_structure(const char* table, size_t records) {
  std::string s = std::to_string(records);
  const common::TableLayout& l = common::layout_of(table);
  for (size_t i = 0; i < l.fields.size(); ++i) {
    const auto& f = l.fields[i];
    s += " " + f.name + ":" + std::string(1, static_cast<char>(f.type)) + ":" + std::to_string(f.len) + ":" +
         std::to_string(f.dec);
  }
  return s;
}

std::set<std::string> tag_names(const engine::IndexAudit& a) {
  std::set<std::string> names;
  for (const auto& t : a.tags) names.insert(t.info.name);
  return names;
}

// The desktop product working on a company, played by the data tool in a process of
// its own; released when the object goes.
class DesktopHold {
 public:
  DesktopHold(const std::string& folder, const std::string& company) {
    std::string cmd = std::string(PORTAL_BIN_DIR) + "/portal-data hold --dir " + folder + " --company " +
                      company + " --seconds 60";
    child_ = ::popen(cmd.c_str(), "r");
    char line[1024] = {};
    if (child_ && std::fgets(line, sizeof line, child_)) {
      const char* at = std::strstr(line, "(pid ");
      if (at) std::sscanf(at, "(pid %d)", &pid_);
    }
  }
  ~DesktopHold() { release(); }
  bool held() const { return pid_ > 0; }
  void release() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    pid_ = 0;
    if (child_) ::pclose(child_);
    child_ = nullptr;
  }

 private:
  FILE* child_ = nullptr;
  int pid_ = 0;
};

class OpenerE2e : public SiteTest {
 protected:
  // The page state a menu hands on to its entries.
  static Fields state_of(const std::string& menu) {
    Fields all = hidden_fields(menu, "catalogdesk");
    return Fields(all.begin(), all.begin() + std::min<size_t>(5, all.size()));
  }
  // The payroll grid opened with a signed-in state, as the menu's entry opens it.
  harness::CgiResult grid(const Fields& st) const {
    return site->run("wagesheet",
                     link(common::page_state_query(
                         state_struct(st), {"F", "01/22/2026", "01/18/26", "01/12/26", "A", "F", "B"})));
  }
  bool exists(const std::string& name) const {
    return framework::find_file_nocase(site->data(), name).has_value();
  }
};

// A folder as the desktop product leaves it has none of the portal's own tables; the
// first sign-in creates each with its layout and its index, and logs into the new log.
TEST_F(OpenerE2e, FirstSignInCreatesThePortalsTables) {
  for (const char* t : {"weblog.dbf", "webloclg.dbf", "ABC_TEXT.dbf", "ABC_JTMP.dbf"})
    ASSERT_FALSE(exists(t)) << t;
  harness::CgiResult r = signin("ADMIN", "ADMIN1");
  ASSERT_EQ(title_of(r.body), kMenu) << r.body;

  struct Case {
    const char* file;
    const char* layout;
    size_t records;
    std::set<std::string> tags;  // empty: no index file
  } cases[] = {
      {"weblog.dbf", "weblog", 1, {"WEBLOG1", "WEBLOG2"}},
      {"webloclg.dbf", "webloclg", 0, {"LOG1", "LOG2", "LOG3"}},
      {"ABC_TEXT.dbf", "_TEXT", 0, {"FILETEXT", "DEPTEMP", "EMP_NO", "NAMES"}},
      {"ABC_JTMP.dbf", "_JTMP", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(exists(c.file));
    std::string independent = read_structure(file(c.file));
    if (!independent.empty()) {
      EXPECT_EQ(independent, expected_structure(c.layout, c.records));
    }
    engine::IndexAudit audit = engine::audit_index(file(c.file), engine::Settings{}, true);
    if (c.tags.empty()) {
      EXPECT_TRUE(audit.index_path.empty());
      continue;
    }
    EXPECT_TRUE(audit.ok()) << audit.text();
    EXPECT_EQ(tag_names(audit), c.tags);
    for (const auto& t : audit.tags) EXPECT_EQ(t.keys, c.records) << t.info.name;
  }
  std::vector<Row> log = rows(site->data(), "weblog");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["PAYID"], "ABC");
  // The company's other tables are the desktop product's and stay as they were.
  EXPECT_FALSE(exists("XYZ_TEXT.dbf"));
}

// A lost index file is rebuilt with the portal's tags under an exclusive open, and the
// page the request asked for follows.
TEST_F(OpenerE2e, LostIndexFilesAreRebuiltAndTheRequestGoesOn) {
  struct Case {
    const char* index;
    std::set<std::string> tags;
  } cases[] = {
      {"ABC_MAST.cdx", {"NAMES", "ACTIVE", "DEPARTMENT", "DEPT_MASTE", "EMP_NO", "EMP_ACTIVE"}},
      {"ABC_DET.cdx",
       {"DATES", "DATES2", "DATES3", "SERIAL1", "EMP_NO", "NAMES", "DEPTDATE", "WCID", "REGIONLEVY", "DATES9",
        "SUISTATE", "EMP_NO_DAT", "SR_EMP_NO_"}},
      {"ABC_DED.cdx", {"DATES", "CAMT", "EMP_NO", "EMP_DATE", "CKNO", "DATE_CKNO", "EMPNO_CKNO"}},
      {"webusers.cdx", {"WEBUSER1", "WEBUSER2"}},
      {"PAYARCUS.cdx", {"THISWEEK", "ID", "CUSTACCT", "NAME", "PAYID"}},
      {"ABC_WCPD.cdx", {"BYDATE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    std::string dbf = file(std::string(c.index).substr(0, std::strlen(c.index) - 4) + ".dbf");
    ASSERT_TRUE(fs::remove(file(c.index)));
    harness::CgiResult r = signin("ADMIN", "ADMIN1");
    EXPECT_EQ(title_of(r.body), kMenu) << problem_of(r.body);
    ASSERT_TRUE(exists(c.index));
    engine::IndexAudit audit = engine::audit_index(dbf, engine::Settings{}, true);
    EXPECT_TRUE(audit.ok()) << audit.text();
    EXPECT_EQ(tag_names(audit), c.tags);
  }
  // The grid reads the employees through the rebuilt master index.
  harness::CgiResult menu = signin("ADMIN", "ADMIN1");
  harness::CgiResult g = grid(state_of(menu.body));
  EXPECT_NE(title_of(g.body), kProblemTitle) << problem_of(g.body);
  EXPECT_TRUE(has(g.body, "BAKER, MARY")) << g.body.substr(0, 2000);
}

// While the desktop product works on a company, every page of that company shows the
// database-problem page with the refusal; other companies and, once it lets go, the
// company itself work again.
TEST_F(OpenerE2e, DesktopHoldRefusesEveryPageOfTheCompany) {
  harness::CgiResult menu = signin("ADMIN", "ADMIN1");
  ASSERT_EQ(title_of(menu.body), kMenu);
  Fields st = state_of(menu.body);
  {
    DesktopHold hold(site->data(), "ABC");
    ASSERT_TRUE(hold.held());
    for (const harness::CgiResult& r :
         {signin("ADMIN", "ADMIN1"), site->run("gatehouse", post(st)), grid(st)}) {
      EXPECT_EQ(title_of(r.body), kProblemTitle);
      EXPECT_EQ(problem_of(r.body), kProblem + kHeld);
      EXPECT_EQ(r.exit_status, 0);
    }
    EXPECT_EQ(title_of(signin("ADMIN", "XYZADMIN").body), kMenu);
    // Nothing of the refused company was written meanwhile.
    EXPECT_EQ(rows(site->data(), "weblog").size(), 2u);
  }
  EXPECT_EQ(title_of(signin("ADMIN", "ADMIN1").body), kMenu);
}

// A missing table of the desktop product is named on the page, exactly.
TEST_F(OpenerE2e, AMissingTableNamesItself) {
  struct Case {
    const char* remove;
    std::string text;  // "@" stands for the data folder
  } cases[] = {
      {"webusers.dbf", kProblem + "webusers.dbf - No file WEBUSERS.DBF"},  // the page trims the text
      {"PAYARCUS.dbf", kProblem + "PAYARCUS.dbf Does not exist"},
      {"ABC_CO.dbf", kProblem + "ABC_CO.dbf Does not exist"},
      {"ABC_MAST.dbf", kProblem + "ABC_MAST.dbf Does not exist"},
      {"ABC_DET.dbf", kProblem + "@/ABC_DET.dbf Does not exist"},
      {"ABC_JOBD.dbf", kProblem + "ABC_JOBD.dbf Does not exist"},
      {"PRTAX.dbf", kProblem + "PRTAX.dbf Does not exist"},
      {"ABC_CHGS.dbf", kProblem + "ABC_CHGS.dbf Does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remove);
    site = std::make_unique<Site>();
    ASSERT_TRUE(fs::remove(file(c.remove)));
    std::string want = c.text;
    if (auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, site->data());
    harness::CgiResult r = signin("ADMIN", "ADMIN1");
    EXPECT_EQ(title_of(r.body), kProblemTitle);
    EXPECT_EQ(problem_of(r.body), want);
    EXPECT_EQ(r.exit_status, 0);
    // The failure left no table of its own behind.
    if (std::string(c.remove) != "webusers.dbf" && std::string(c.remove) != "PAYARCUS.dbf") continue;
    EXPECT_FALSE(exists("ABC_TEXT.dbf"));
  }
}

// Before it knows the company the login hub opens only the portal and bureau tables
// (the whole set's first four): a wrong password is told so although the company's
// tables are gone, and the right one then meets the missing table.
TEST_F(OpenerE2e, TheHubOpensNoCompanyTableBeforeTheSignIn) {
  for (const char* t : {"ABC_MAST.dbf", "ABC_CO.dbf", "PRTAX.dbf", "PRSTATES.dbf"})
    ASSERT_TRUE(fs::remove(file(t)));
  harness::CgiResult r = signin("ADMIN", "WRONG");
  EXPECT_EQ(title_of(r.body), kWrong);
  EXPECT_TRUE(exists("weblog.dbf") && exists("webloclg.dbf"));
  EXPECT_FALSE(exists("ABC_TEXT.dbf"));
  r = signin("ADMIN", "ADMIN1");
  EXPECT_EQ(problem_of(r.body), kProblem + "ABC_CO.dbf Does not exist");
}

// The job-cost lines lose their deleted records on every request of the company; a
// request that finds them open elsewhere goes on without that housekeeping.
TEST_F(OpenerE2e, JobCostLinesArePackedOnEveryRequest) {
  harness::CgiResult menu = signin("ADMIN", "ADMIN1");
  ASSERT_EQ(title_of(menu.body), kMenu);
  Fields st = state_of(menu.body);
  {
    engine::Workspace ws;
    ws.settings.default_folder = site->data();
    engine::Area a = ws.open(file("ABC_JTMP.dbf"), "JTMP", engine::OpenMode::Shared);
    ASSERT_TRUE(a);
    for (const char* no : {"0101", "0102", "0103"}) {
      ASSERT_TRUE(ws.append_blank(a));
      ws[a].put("EMP_NO", engine::Value(std::string(no)));
      if (std::string(no) == "0102") ws[a].delete_record();
      ws[a].commit();
      ws[a].unlock_all();
    }
    // Open here: the request cannot have the table alone, and is served all the same.
    harness::CgiResult r = site->run("gatehouse", post(st));
    EXPECT_EQ(title_of(r.body), kMenu);
    EXPECT_EQ(ws[a].reccount(), 3u);  // the deleted line is still there
  }
  harness::CgiResult r = site->run("gatehouse", post(st));
  EXPECT_EQ(title_of(r.body), kMenu);
  std::vector<Row> lines = rows(site->data(), "ABC_JTMP");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["EMP_NO"], "0101");
  EXPECT_EQ(lines[1]["EMP_NO"], "0103");
}

}  // namespace
