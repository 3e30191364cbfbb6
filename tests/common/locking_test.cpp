#include "common/locking.h"

#include <gtest/gtest.h>

#include "engine/workspace.h"
#include "tests/engine/temp_dir.h"

namespace {

class LockingTest : public ::testing::Test {
 protected:
  LockingTest() {
    ws.settings.default_folder = dir.path();
    ws.create("t", {{"A", 'C', 1, 0}});
    mine = ws.open("t", "mine");
    other = ws.open("t", "other");
    ws.append_blank(mine);
    ws[mine].unlock_all();
    ws[mine].go_top();
    ws[other].go_top();
  }

  enginetest::TempDir dir;
  engine::Workspace ws;
  engine::Area mine, other;
  std::vector<double> sleeps;
  common::Sleeper sleeper = [this](double s) { sleeps.push_back(s); };
};

TEST_F(LockingTest, RetriesEveryHalfSecondForTheGivenTime) {
  ASSERT_TRUE(ws[other].lock_record());
  EXPECT_FALSE(common::lock_record(ws, 3, mine, sleeper));
  EXPECT_EQ(sleeps, std::vector<double>(6, 0.5));
  sleeps.clear();
  // A handle that has not met the held record yet waits as long as it is given.
  engine::Area again = ws.open("t", "again");
  ws[again].go_top();
  EXPECT_FALSE(common::lock_record(ws, 1.2, again, sleeper));
  EXPECT_EQ(sleeps.size(), 3u);
  sleeps.clear();
  engine::Area third = ws.open("t", "third");
  ws[third].go_top();
  EXPECT_FALSE(common::lock_record(ws, 0, third, sleeper));
  EXPECT_FALSE(common::lock_record(ws, -1, third, sleeper));
  EXPECT_TRUE(sleeps.empty());
  ws[other].unlock_all();
  EXPECT_TRUE(common::lock_record(ws, 3, mine, sleeper));
  EXPECT_TRUE(sleeps.empty());
}

// What another program holds costs a request one wait: the record another user holds is
// tried once on the next pass, and a table held as a whole once for every later row and
// append; a record held alone leaves the other records their full wait.
TEST_F(LockingTest, AHeldRecordOrTableIsWaitedForOncePerRequest) {
  ws.append_blank(mine);
  ws.append_blank(mine);
  ws[mine].unlock_all();
  ws[other].go_to(2);
  ASSERT_TRUE(ws[other].lock_record());
  ws[mine].go_to(2);
  EXPECT_FALSE(common::lock_record(ws, 3, mine, sleeper));
  EXPECT_EQ(sleeps.size(), 6u);
  EXPECT_FALSE(common::lock_record(ws, 3, mine, sleeper));  // the next pass: no wait
  EXPECT_EQ(sleeps.size(), 6u);
  EXPECT_FALSE(ws[mine].met_held_table());
  ws[other].unlock_all();
  EXPECT_TRUE(common::lock_record(ws, 3, mine, sleeper));  // let go: had at once
  ws[mine].unlock_all();
  sleeps.clear();

  // The table held as a whole: one wait, then one attempt for each row and append.
  ASSERT_TRUE(ws[other].lock_file());
  ws[mine].go_to(1);
  EXPECT_FALSE(common::lock_record(ws, 3, mine, sleeper));
  EXPECT_EQ(sleeps.size(), 6u);
  EXPECT_TRUE(ws[mine].met_held_table());
  for (uint32_t n : {2u, 3u}) {
    ws[mine].go_to(n);
    EXPECT_FALSE(common::lock_record(ws, 3, mine, sleeper));
  }
  EXPECT_FALSE(common::record_add(ws, 3, mine, sleeper));
  EXPECT_EQ(sleeps.size(), 6u);
  // Once the other program lets go the rows are had again, still without waiting.
  ws[other].unlock_all();
  ws[mine].go_to(3);
  EXPECT_TRUE(common::lock_record(ws, 3, mine, sleeper));
  EXPECT_TRUE(common::record_add(ws, 3, mine, sleeper));
  EXPECT_EQ(sleeps.size(), 6u);
}

TEST_F(LockingTest, AnAppendKeepsTheLocksAlreadyHeld) {
  ASSERT_TRUE(common::lock_record(ws, 3, mine, sleeper));
  ASSERT_TRUE(common::record_add(ws, 3, mine, sleeper));
  EXPECT_EQ(ws[mine].recno(), 2u);
  EXPECT_TRUE(ws[mine].is_locked(1));
  EXPECT_TRUE(ws[mine].is_locked(2));
  EXPECT_FALSE(ws[other].lock_record(1));
  EXPECT_FALSE(ws[other].lock_record(2));
  EXPECT_FALSE(common::record_add(ws, 0, mine, sleeper));
  EXPECT_TRUE(sleeps.empty());
  // At the end of the file there is no record to lock.
  ws[mine].skip();
  EXPECT_FALSE(common::lock_record(ws, 1, mine, sleeper));
}

}  // namespace
