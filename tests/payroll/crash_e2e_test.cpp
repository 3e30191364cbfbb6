// Page programs that die half-way, or find the disk full, on the road through the payroll:
// the grid's row creation, a grid save, the export's deletions and the job-cost lines' pack
// (every full request). Each request runs killed after each of its writes in turn (the
// engine's fault point, N = 0, 1, ... until the request gets through), then with the disk
// full from each of those writes on. After each, `portal-dbf check --strict` passes on the
// table, which holds the records it held before the request or the records the request
// leaves, never something between; and the same request then goes through, nobody having
// deleted or mended anything.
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
#include "tests/payroll/grid_e2e.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A table as a request left it: whether it exists, and every record (deletion flag first).
struct TableState {
  bool exists = false;
  std::vector<std::string> records;
  bool operator==(const TableState&) const = default;
};

std::string describe(const TableState& s) {
  if (!s.exists) return "no table";
  std::string out = std::to_string(s.records.size()) + " records";
  for (const std::string& r : s.records) out += "\n  [" + r.substr(0, 60) + "]";
  return out;
}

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

  harness::CgiResult run(const std::string& program, const harness::CgiRequest& req, Env env = {}) {
    harness::RunOptions o;
    o.env = std::move(env);
    o.time_limit = std::chrono::seconds(30);
    return test::run_in_site(root_, program, req, o);
  }

  // The table checked by the independent checker (which, like every reader, first rolls
  // back what a killed program left), then read record by record: the deletion flag and
  // the fields named in `fields_` (the ones the change under test writes; the whole record
  // when none are named: the request may make other changes of its own, such as the
  // grid's gross of each row).
  TableState state_of(const std::string& table) {
    TableState s;
    engine::Workspace ws;
    test::use_data(ws, data());
    std::string path = ws.find_table(table);
    if (path.empty()) return s;
    s.exists = true;
    harness::ProcessResult check = harness::run_program(PORTAL_DBF_PROGRAM, {"check", path, "--strict"});
    EXPECT_EQ(check.exit_status, 0) << table << ":\n" << check.stdout_text << check.stderr_text;
    ws.settings.deleted_hidden = false;
    engine::Table& t = ws[ws.open(path)];
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      if (fields_.empty()) {
        s.records.emplace_back(t.record());
        continue;
      }
      std::string rec(1, t.deleted() ? '*' : ' ');
      for (const std::string& f : fields_) rec += t.get_string(f) + "|";
      s.records.push_back(rec);
    }
    return s;
  }

  std::vector<std::string> fields_;

  static bool before_or_empty(const TableState& s, const TableState& before) {
    return s == before || (!before.exists && s.exists && s.records.empty());
  }

  // See the top of the file. `table` is the table the request changes.
  void crash_everywhere(const std::string& table, const std::string& program,
                        const harness::CgiRequest& req) {
    snapshot();
    const TableState before = state_of(table);
    harness::CgiResult clean = run(program, req);
    ASSERT_EQ(clean.exit_status, 0) << clean.stderr_text;
    const TableState after = state_of(table);
    ASSERT_NE(before, after) << "the request changes nothing";

    long writes = 0;
    for (;; ++writes) {
      ASSERT_LT(writes, 5000);
      restore();
      harness::CgiResult r =
          run(program, req, {{"PORTAL_FAULT", "kill"}, {"PORTAL_FAULT_AFTER", std::to_string(writes)}});
      if (r.term_signal == 0) {
        ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
        break;  // it got through: it makes fewer writes than that
      }
      TableState s = state_of(table);
      ASSERT_TRUE(before_or_empty(s, before) || s == after)
          << "killed at write " << writes + 1 << ":\n"
          << describe(s) << "\nbefore: " << describe(before) << "\nafter: " << describe(after);
      harness::CgiResult again = run(program, req);
      ASSERT_EQ(again.exit_status, 0) << again.stderr_text;
      ASSERT_EQ(state_of(table), after) << "the request after a kill at write " << writes + 1;
    }
    ASSERT_GT(writes, 0);

    for (long k = 0; k < writes; ++k) {
      restore();
      harness::CgiResult r =
          run(program, req, {{"PORTAL_FAULT", "nospace"}, {"PORTAL_FAULT_AFTER", std::to_string(k)}});
      ASSERT_EQ(r.exit_status, 0) << "the disk full from write " << k + 1 << ": " << r.stderr_text;
      TableState s = state_of(table);
      ASSERT_TRUE(before_or_empty(s, before) || s == after) << "the disk full from write " << k + 1 << ":\n"
                                                            << describe(s);
      // Space again: the same request goes through.
      harness::CgiResult again = run(program, req);
      ASSERT_EQ(again.exit_status, 0) << again.stderr_text;
      ASSERT_EQ(state_of(table), after) << "the request after the disk was full from write " << k + 1;
    }
    std::printf("%s of %s: killed and out of space at each of %ld writes\n", program.c_str(), table.c_str(),
                writes);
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
