// Keeping a table's place: a walk or a search inside it leaves the table as its caller had it.
#include "common/tables.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/workspace.h"
#include "framework/end_request.h"
#include "tests/engine/temp_dir.h"

namespace {

using engine::Value;

class KeepPlaceTest : public ::testing::Test {
 protected:
  KeepPlaceTest() {
    ws.settings.default_folder = dir.path();
    ws.create("t", {{"ID", 'N', 4, 0}});
    area = ws.open("t", "", engine::OpenMode::Exclusive);
    for (int id : {50, 40, 30, 20, 10}) {
      ws.append_blank(area);
      t().put("ID", Value(id));
    }
    t().create_tag({"id", "ID", "", false, false});
    t().set_order("");
  }
  engine::Table& t() { return ws[area]; }

  enginetest::TempDir dir;
  engine::Workspace ws;
  engine::Area area;
};

TEST_F(KeepPlaceTest, PutsBackTheOrderAndTheRecordAfterAWalkInAnotherOrder) {
  t().go_to(3);
  {
    common::KeepPlace keep(t());
    t().set_order("id");
    for (t().go_top(); !t().eof(); t().skip()) {
    }
  }
  EXPECT_EQ(t().order(), "");
  EXPECT_EQ(t().recno(), 3u);

  t().set_order("id");
  t().go_top();  // ID 10: record 5
  {
    common::KeepPlace keep(t());
    t().set_order("");
    t().go_to(1);
  }
  EXPECT_EQ(t().order(), "ID");
  EXPECT_EQ(t().recno(), 5u);
  t().skip();  // the walk goes on in the order it had
  EXPECT_EQ(t().get_number("ID").to_int(), 20);
}

TEST_F(KeepPlaceTest, AtTheEndOfTheFileStaysThereWhenARecordWasAppendedMeanwhile) {
  t().go_bottom();
  t().skip();
  ASSERT_TRUE(t().eof());
  {
    common::KeepPlace keep(t());
    ws.append_blank(area);  // takes the record number the end of the file had
    t().put("ID", Value(60));
  }
  EXPECT_TRUE(t().eof());
}

TEST_F(KeepPlaceTest, PutsBackWhenTheWorkFailsAndLetsItsErrorThrough) {
  t().go_to(2);
  EXPECT_THROW(
      {
        common::KeepPlace keep(t());
        t().set_order("id");
        t().go_top();
        throw std::runtime_error("the walk failed");
      },
      std::runtime_error);
  EXPECT_EQ(t().order(), "");
  EXPECT_EQ(t().recno(), 2u);
}

// A page that ends the request closes every table before it throws: on the way up the
// place is not put back (the table may be gone).
TEST_F(KeepPlaceTest, LeavesTheTableAloneWhenTheRequestEnds) {
  t().go_to(2);
  EXPECT_THROW(
      {
        common::KeepPlace keep(t());
        t().set_order("id");
        t().go_top();
        throw framework::EndRequest{0};
      },
      framework::EndRequest);
  EXPECT_FALSE(framework::request_ending());
  EXPECT_EQ(t().order(), "ID");
  EXPECT_EQ(t().recno(), 5u);
}

}  // namespace
