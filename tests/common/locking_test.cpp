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
  EXPECT_FALSE(common::lock_record(ws, 1.2, mine, sleeper));
  EXPECT_EQ(sleeps.size(), 3u);
  sleeps.clear();
  EXPECT_FALSE(common::lock_record(ws, 0, mine, sleeper));
  EXPECT_FALSE(common::lock_record(ws, -1, mine, sleeper));
  EXPECT_TRUE(sleeps.empty());
  ws[other].unlock_all();
  EXPECT_TRUE(common::lock_record(ws, 3, mine, sleeper));
  EXPECT_TRUE(sleeps.empty());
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
