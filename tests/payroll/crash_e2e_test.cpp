// Page programs that die half-way, or find the disk full, on the road through the payroll:
// the grid's row creation, a grid save, the export's deletions and the job-cost lines' pack
// (every full request), each killed at every write and with the disk full from every write
// on (tests/harness/crash_loop.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/io.h"
#include "engine/workspace.h"
#include "tests/harness/cgi_harness.h"
#include "tests/harness/crash_loop.h"
#include "tests/payroll/grid_e2e.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;

class CrashE2e : public test::GridE2e {
 protected:
  CrashE2e() : GridE2e("crash") {}
  static void SetUpTestSuite() { make_master("crash-data"); }
  static void TearDownTestSuite() { drop_master(); }

  void SetUp() override {
    GridE2e::SetUp();
    if (!engine::io::fault_points_built()) GTEST_SKIP() << "built without the engine's fault point";
  }

  // The data folder as the test left it, to start each run from.
  void snapshot() {
    fs::remove_all(root_.file("base"));
    fs::copy(data(), root_.file("base"), fs::copy_options::recursive);
  }
  void restore() {
    fs::remove_all(data());
    fs::copy(root_.file("base"), data(), fs::copy_options::recursive);
  }

  harness::CgiResult run(const std::string& program, const harness::CgiRequest& req,
                         harness::EnvChanges env = {}) {
    harness::RunOptions o;
    o.env = std::move(env);
    o.time_limit = std::chrono::seconds(30);
    return test::run_in_site(root_, program, req, o);
  }

  // The table as the checker and a reader find it (see tests/harness/crash_loop.h): the
  // fields named in `fields_` are the ones the change under test writes.
  harness::TableState state_of(const std::string& table) {
    engine::Workspace ws;
    test::use_data(ws, data());
    return harness::table_state(ws, ws.find_table(table), fields_, PORTAL_DBF_PROGRAM);
  }

  std::vector<std::string> fields_;

  // See the top of the file. `table` is the table the request changes.
  void crash_everywhere(const std::string& table, const std::string& program,
                        const harness::CgiRequest& req) {
    snapshot();
    harness::crash_everywhere({program + " of " + table, [&] { restore(); },
                               [&](const harness::EnvChanges& env) { return run(program, req, env); },
                               [&] { return state_of(table); }});
  }
};

// The rows and who they are for: none or every one (the page then stores each row's
// gross, one row at a time).
TEST_F(CrashE2e, TheGridsRowCreation) {
  fields_ = {"EMP_NO", "NAME", "SSNO", "DATE", "HOURS", "PAYRATE", "DEPT"};
  crash_everywhere("ABC_TEXT", WAGESHEET_PROGRAM, grid_get(state("ADMIN"), "B"));
}

// What the post enters: on every row of it, or on none.
TEST_F(CrashE2e, AGridSave) {
  fields_ = {"EMP_NO", "HOURS", "HRSOT", "CASH_TIPS", "CHRG_TIPS", "TIPS"};
  proof::PageStateFields admin = state("ADMIN");
  ASSERT_EQ(run(WAGESHEET_PROGRAM, grid_get(admin, "B")).exit_status, 0);
  crash_everywhere("ABC_TEXT", WAGESHEET_PROGRAM,
                   post(admin, "wagesheet", "B",
                        {{"refresh.x", "4"},
                         {"Hours0101", "35"},
                         {"HrsOT0101", "2"},
                         {"Hours0103", "11"},
                         {"Hours0106", "7.5"},
                         {"Cash_Tips0105", "12.50"},
                         {"Chrg_Tips0105", "7.25"}}));
}

// Every paycheck leaves the current payroll, or none does.
TEST_F(CrashE2e, TheExportsDeletions) {
  fields_ = {"EMP_NO"};
  proof::PageStateFields admin = state("ADMIN");
  ASSERT_EQ(run(WAGESHEET_PROGRAM, grid_get(admin, "B")).exit_status, 0);
  ASSERT_EQ(run(WAGESHEET_PROGRAM, post(admin, "wagesheet", "B", {{"refresh.x", "4"}, {"Hours0101", "35"}}))
                .exit_status,
            0);
  crash_everywhere("ABC_TEXT", BATCHSEND_PROGRAM,
                   post(admin, "batchsend", "B", {{"AllSave.x", "12"}, {"AllSave.y", "8"}}));
}

TEST_F(CrashE2e, TheJobCostLinesPack) {
  {
    engine::Workspace ws;
    test::use_data(ws, data());
    ASSERT_EQ(run(CHOICE_PROGRAM, grid_get(state("ADMIN"), "B")).exit_status, 0);  // makes the table
    engine::Area a = ws.open("ABC_JTMP");
    ASSERT_TRUE(a);
    engine::Table& j = ws[a];
    for (const char* no : {"0101", "0102", "0103", "0104", "0105"}) {
      ASSERT_TRUE(j.append_blank());
      j.put("EMP_NO", engine::Value(no));
      if (no[3] == '2' || no[3] == '4') j.delete_record();
      j.unlock_all();
    }
  }
  harness::CgiRequest choose;
  choose.query = common::page_state_query(state("ADMIN"), {});
  choose.executable_path = "/exes/dlls26/Choice.dll";
  crash_everywhere("ABC_JTMP", CHOICE_PROGRAM, choose);
}

}  // namespace
}  // namespace payroll
