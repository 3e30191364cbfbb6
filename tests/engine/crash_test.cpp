// Changes that die half-way: every change of a table and its index (an append, field
// writes, deletions, a batch of them, a pack, a zap) killed after each of its writes in
// turn, or failing for lack of space or with an I/O error at each of them, leaves the table
// and every tag as before the change or as after it, and the next change works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/error.h"
#include "engine/io/io.h"
#include "engine/journal.h"
#include "engine/workspace.h"
#include "tests/engine/temp_dir.h"

using engine::OpenMode;
using engine::Value;

namespace {

namespace fs = std::filesystem;

const engine::Layout kLayout = {{"EMP_NO", 'C', 4, 0},
                                {"NAME", 'C', 12, 0},
                                {"DEPT", 'N', 4, 0},
                                {"GROSS", 'N', 9, 2},
                                {"NOTE", 'C', 10, 0}};

// What a change may leave: the records (deletion flag and bytes) and whether every tag holds
// exactly what its records call for.
struct State {
  std::vector<std::string> records;
  bool index_ok = false;
  std::string problems;
  bool operator==(const State& o) const { return records == o.records && index_ok == o.index_ok; }
};

std::string describe(const State& s) {
  std::string out = std::to_string(s.records.size()) + " records";
  for (const std::string& r : s.records) out += "\n  [" + r + "]";
  if (!s.index_ok) out += "\nindex: " + s.problems;
  return out;
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::io::fault_points_built()) GTEST_SKIP() << "built without the engine's fault point";
    base_ = dir_ / "base";
    fs::create_directory(base_);
    engine::Workspace ws(settings(base_));
    ws.create("staff", kLayout);
    engine::Area a = ws.open("staff", "", OpenMode::Exclusive);
    engine::Table& t = ws[a];
    t.create_tag({"names", "UPPER(NAME)", "", false, false});
    t.create_tag({"emp_no", "EMP_NO", "!DELETED()", false, false});
    t.create_tag({"dept", "STR(DEPT,4)+UPPER(NAME)", "!DELETED()", false, false});
    t.create_tag({"gross", "GROSS", "", true, false});
    t.create_tag({"one", "DEPT", "", false, true});
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(t.append_blank());
      t.put("EMP_NO", Value(std::to_string(1000 + i)));
      t.put("NAME", Value("PERSON " + std::to_string(i * 7 % 40)));
      t.put("DEPT", Value(i % 5));
      t.put("GROSS", Value(static_cast<int>(100 + i * 13)));
      if (i % 4 == 3) t.delete_record();
    }
    ws.close_all();
  }

  static engine::Settings settings(const std::string& folder) {
    engine::Settings s;
    s.default_folder = folder;
    s.sync_writes = sync_;
    return s;
  }
  void TearDown() override { sync_ = false; }
  static inline bool sync_ = false;  // the syncs for power loss

  // A fresh copy of the base folder.
  std::string copy(const std::string& name) {
    std::string to = dir_ / name;
    fs::remove_all(to);
    fs::copy(base_, to, fs::copy_options::recursive);
    return to;
  }

  static State state_of(const std::string& folder) {
    State s;
    engine::Settings set = settings(folder);
    {
      engine::Workspace ws(set);
      engine::Area a = ws.open("staff");
      engine::Table& t = ws[a];
      for (uint32_t r = 1; r <= t.reccount(); ++r) {
        t.go_to(r);
        s.records.emplace_back(t.record());
      }
      engine::IndexAudit audit = engine::audit_index(t, true);
      s.index_ok = audit.ok();
      s.problems = audit.text();
    }
    return s;
  }

  using Change = std::function<void(engine::Workspace&)>;

  // Runs `change` in a child killed at its write `after` + 1; true when it died there.
  static bool killed_at(const std::string& folder, long after, const Change& change) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int rc = 0;
      try {
        engine::Workspace ws(settings(folder));
        engine::io::set_fault_plan({engine::io::Fault::Kill, after});
        change(ws);
        ws.close_all();
      } catch (...) {
        rc = 3;
      }
      ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change failed without a fault";
    return false;
  }

  // The change killed after each of its writes, then failing with `fault` at each of them.
  void crash_everywhere(const Change& change) {
    const std::string before_dir = copy("before");
    const State before = state_of(before_dir);
    ASSERT_TRUE(before.index_ok) << before.problems;
    const std::string after_dir = copy("after");
    {
      engine::Workspace ws(settings(after_dir));
      engine::io::set_fault_plan({});
      change(ws);
    }
    const State after = state_of(after_dir);
    ASSERT_TRUE(after.index_ok) << after.problems;
    ASSERT_NE(before.records, after.records);

    long n = 0;
    for (; n < 2000; ++n) {
      std::string d = copy("run");
      if (!killed_at(d, n, change)) break;
      // The next reader finds the journal of the dead change and puts everything back.
      State s = state_of(d);
      ASSERT_TRUE(s == before || s == after) << "killed after write " << n << ":\n" << describe(s);
      EXPECT_FALSE(fs::exists(engine::Journal::path_for(d + "/staff.dbf"))) << n;
      // And the change can be made again.
      {
        engine::Workspace ws(settings(d));
        change(ws);
      }
      EXPECT_EQ(state_of(d), after) << "the change made again after a kill at write " << n;
    }
    ASSERT_GT(n, 0);
    ASSERT_LT(n, 2000);
    writes_ = n;

    for (engine::io::Fault fault : {engine::io::Fault::NoSpace, engine::io::Fault::IoError}) {
      for (long k = 0; k < n; ++k) {
        std::string d = copy("run");
        bool failed = false;
        {
          engine::Workspace ws(settings(d));
          engine::io::set_fault_plan({fault, k});
          try {
            change(ws);
            ws.close_all();
          } catch (const engine::RtError& e) {
            failed = true;
            EXPECT_EQ(e.genCode, engine::EG_WRITE) << e.description;
          }
          engine::io::set_fault_plan({});
        }
        State s = state_of(d);
        if (failed)
          ASSERT_EQ(s, before) << "a write failing at " << k << " was not rolled back:\n" << describe(s);
        else
          ASSERT_EQ(s, after) << k;
        // Once there is room again the change goes through, nobody deleting anything.
        {
          engine::Workspace ws(settings(d));
          change(ws);
        }
        EXPECT_EQ(state_of(d), after) << "the change after a failure at write " << k;
      }
    }
  }

  enginetest::TempDir dir_;
  std::string base_;
  long writes_ = 0;
};

TEST_F(CrashTest, ABatchOfAppendsWithTheirContents) {
  crash_everywhere([](engine::Workspace& ws) {
    engine::Table& t = ws[ws.open("staff")];
    engine::Table::Batch b(t);
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(t.append_blank());
      const std::vector<std::pair<size_t, Value>> row = {
          {0, Value("20" + std::to_string(10 + i))}, {1, Value("NEW " + std::to_string(i))}, {2, Value(i)}};
      t.put_fields(row);
      t.unlock_record(t.recno());
    }
    b.commit();
  });
}

// The same with the syncs for power loss (which add writes of their own to none).
TEST_F(CrashTest, ABatchOfAppendsWithTheSyncsForPowerLoss) {
  sync_ = true;
  crash_everywhere([](engine::Workspace& ws) {
    engine::Table& t = ws[ws.open("staff")];
    engine::Table::Batch b(t);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(t.append_blank());
      t.put("NAME", Value("SYNCED " + std::to_string(i)));
    }
    b.commit();
    t.unlock_all();
  });
}

// Tags of many leaves, mixed in the file by the appends that made them: an index commit
// writes runs of pages that take in unchanged pages between the changed ones, and the
// journal is told only of the changed ones.
TEST_F(CrashTest, ABatchIntoTagsOfManyLeaves) {
  {
    engine::Workspace ws(settings(base_));
    engine::Area a = ws.open("staff", "", OpenMode::Exclusive);
    engine::Table& t = ws[a];
    for (int i = 0; i < 1200; ++i) {
      ASSERT_TRUE(t.append_blank());
      const std::vector<std::pair<size_t, Value>> row = {{0, Value(std::to_string(2000 + i * 7 % 1200))},
                                                         {1, Value("MANY " + std::to_string(i * 11 % 300))},
                                                         {2, Value(i % 9)},
                                                         {3, Value(static_cast<int>(i * 37 % 5000))}};
      t.put_fields(row);
    }
  }
  crash_everywhere([](engine::Workspace& ws) {
    engine::Table& t = ws[ws.open("staff")];
    for (uint32_t r : {60u, 400u, 900u, 1100u}) ASSERT_TRUE(t.lock_record(r));
    engine::Table::Batch b(t);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(t.append_blank());
      const std::vector<std::pair<size_t, Value>> row = {{0, Value(std::to_string(2100 + i * 400))},
                                                         {1, Value("MANY " + std::to_string(i * 100))},
                                                         {2, Value(i * 3)}};
      t.put_fields(row);
    }
    // Walks of every order inside the batch: the leaves are read under the batch's hold of
    // the index, and the writes below change some of them.
    for (const char* order : {"names", "emp_no", "dept", "gross", "one"}) {
      ASSERT_TRUE(t.set_order(order));
      int walked = 0;
      for (t.go_top(); !t.eof(); t.skip()) ++walked;
      ASSERT_GT(walked, 0) << order;
    }
    ASSERT_TRUE(t.set_order(""));
    for (uint32_t r : {60u, 400u, 900u, 1100u}) {
      t.go_to(r);
      const std::vector<std::pair<size_t, Value>> row = {{1, Value("MOVED " + std::to_string(r % 7))},
                                                         {3, Value(static_cast<int>(r * 3))}};
      t.put_fields(row);
    }
    b.commit();
    t.unlock_all();
  });
}

TEST_F(CrashTest, ABatchOfFieldWritesThatMoveKeys) {
  crash_everywhere([](engine::Workspace& ws) {
    engine::Table& t = ws[ws.open("staff")];
    std::vector<uint32_t> rows = {2, 5, 9, 17, 33};
    for (uint32_t r : rows) ASSERT_TRUE(t.lock_record(r));
    engine::Table::Batch b(t);
    for (uint32_t r : rows) {
      t.go_to(r);
      const std::vector<std::pair<size_t, Value>> row = {{1, Value("RENAMED " + std::to_string(r))},
                                                         {3, Value(static_cast<int>(r * 1000))}};
      t.put_fields(row);
    }
    b.commit();
    t.unlock_all();
  });
}

TEST_F(CrashTest, ABatchOfDeletions) {
  crash_everywhere([](engine::Workspace& ws) {
    engine::Table& t = ws[ws.open("staff")];
    engine::Table::Batch b(t);
    for (uint32_t r = 1; r <= 12; ++r) {
      t.go_to(r);
      ASSERT_TRUE(t.lock_record());
      t.delete_record();
    }
    b.commit();
    t.unlock_all();
  });
}

TEST_F(CrashTest, OneAppendOutsideABatch) {
  crash_everywhere([](engine::Workspace& ws) {
    engine::Table& t = ws[ws.open("staff")];
    ASSERT_TRUE(t.append_blank());
    t.unlock_all();
  });
}

TEST_F(CrashTest, OneWriteOfSeveralFields) {
  crash_everywhere([](engine::Workspace& ws) {
    engine::Table& t = ws[ws.open("staff")];
    t.go_to(7);
    ASSERT_TRUE(t.lock_record());
    const std::vector<std::pair<size_t, Value>> row = {
        {0, Value("0007")}, {1, Value("SEVEN")}, {2, Value(9)}};
    t.put_fields(row);
    t.unlock_all();
  });
}

TEST_F(CrashTest, APackOfAnIndexedTable) {
  crash_everywhere([](engine::Workspace& ws) {
    engine::Area a = ws.open("staff", "", OpenMode::Exclusive);
    ASSERT_TRUE(a);
    ws[a].pack();
  });
}

TEST_F(CrashTest, AZap) {
  crash_everywhere([](engine::Workspace& ws) {
    engine::Area a = ws.open("staff", "", OpenMode::Exclusive);
    ASSERT_TRUE(a);
    ws[a].zap();
  });
}

// A batch that fails half-way (here a write that the system refuses) leaves table and index
// as they were before the batch, in the same program, which can go on writing.
TEST_F(CrashTest, ABatchThatFailsHalfWayLeavesEverythingAsBefore) {
  std::string d = copy("half");
  const State before = state_of(d);
  engine::Workspace ws(settings(d));
  engine::Table& t = ws[ws.open("staff")];
  for (uint32_t r = 1; r <= 10; ++r) ASSERT_TRUE(t.lock_record(r));
  try {
    engine::Table::Batch b(t);
    for (uint32_t r = 1; r <= 10; ++r) {
      t.go_to(r);
      if (r == 6) engine::io::set_fault_plan({engine::io::Fault::IoError, 0});
      t.put("NAME", Value("HALF " + std::to_string(r)));
    }
    b.commit();
    FAIL() << "the refused write went unnoticed";
  } catch (const engine::RtError& e) {
    EXPECT_EQ(e.genCode, engine::EG_WRITE);
  }
  engine::io::set_fault_plan({});
  t.go_to(3);
  EXPECT_EQ(t.get_string("NAME"), before.records[2].substr(5, 12));
  ws.close_all();
  EXPECT_EQ(state_of(d), before);

  // A batch left without commit (an error ended the page) is rolled back too.
  {
    engine::Workspace w2(settings(d));
    engine::Table& t2 = w2[w2.open("staff")];
    ASSERT_TRUE(t2.lock_record(1));
    engine::Table::Batch b(t2);
    t2.go_to(1);
    t2.put("NAME", Value("NEVER"));
    ASSERT_TRUE(t2.append_blank());
  }
  EXPECT_EQ(state_of(d), before);
}

// A journal whose writer is still at work is its writer's: a reader that opens the table
// meanwhile leaves it alone and reads on.
TEST_F(CrashTest, AReaderLeavesALiveWritersJournalAlone) {
  std::string d = copy("live");
  int go[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(done[1]);
    ::close(go[0]);
    engine::Workspace ws(settings(d));
    engine::Table& t = ws[ws.open("staff")];
    t.go_to(1);
    t.lock_record();
    t.begin_batch();
    t.put("NOTE", Value("IN FLIGHT"));  // no tag reads it: the index stays free for readers
    char c = '.';
    if (::write(go[1], &c, 1) != 1) ::_exit(2);
    if (::read(done[0], &c, 1) != 1) ::_exit(2);
    t.commit_batch();
    ws.close_all();
    ::_exit(0);
  }
  ::close(done[0]);
  ::close(go[1]);
  // However the test ends, the child hears of it and is waited for.
  struct Reap {
    int fd;
    pid_t pid;
    ~Reap() {
      if (fd >= 0) ::close(fd);
      if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
  } reap{done[1], pid};
  char c = '.';
  ASSERT_EQ(::read(go[0], &c, 1), 1);
  const std::string journal = engine::Journal::path_for(d + "/staff.dbf");
  EXPECT_TRUE(fs::exists(journal));
  EXPECT_FALSE(engine::Journal::recover(d + "/staff.dbf", false));
  {
    engine::Workspace ws(settings(d));
    engine::Table& t = ws[ws.open("staff")];
    t.go_to(1);
    EXPECT_EQ(t.get_string("NOTE"), "IN FLIGHT ");  // written through, not taken back
  }
  ASSERT_EQ(::write(done[1], &c, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  reap.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  State s = state_of(d);
  EXPECT_TRUE(s.index_ok) << s.problems;
  EXPECT_EQ(s.records[0].substr(30, 10), "IN FLIGHT ");
  EXPECT_FALSE(fs::exists(journal));
}

}  // namespace
