// Period row creation and the previous-payroll test on a small company.
#include <fcntl.h>
#include <unistd.h>

#include "common/tables.h"
#include "engine/locks.h"
#include "framework/text.h"
#include "payroll/grid_rows.h"
#include "payroll/grid_store.h"
#include "tests/payroll/grid_fixture.h"

namespace payroll::test {
namespace {

class RowsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    add(areas.NDEPARTMENT, {{"DEPTID", 1}, {"DEPDESC", "Office"}, {"WCID", 12}});
    add(areas.NDEPARTMENT, {{"DEPTID", 2}, {"DEPDESC", "Shop"}, {"WCID", 34}});
    add(areas.NCOMPANY, {{"TITLE", "Abc Co"}, {"USEDEPTS", true}});
    req.paydate = "01/22/26";
    req.enddate = "01/18/26";
    req.startdate = "01/12/26";
    req.filter = "W";
    clock.today = engine::Date::from_ymd(2026, 1, 20);
    clock.seconds = 3723;
  }
  CreationResult create() { return create_period_rows(*tables, access, req, clock); }
  // The master record deleted.
  void remove_employee(uint32_t recno) {
    mast().go_to(recno);
    ASSERT_TRUE(mast().lock_record());
    mast().delete_record();
    mast().unlock_all();
  }

  PeriodRequest req;
  Clock clock;
  Access access;
};

TEST_F(RowsTest, FullCreationFillsRowsFromTheMaster) {
  employee("0101", "SMITH, ANN",
           {{"HOURS1", D("40")},
            {"HOURS2", D("2.5")},
            {"OTRATE", D("15.333")},
            {"PAYRATE", D("12.50")},
            {"FRINGE", D("7.5")},
            {"MEALS", D("3")},
            {"PAYRATE3", D("10.05")},
            {"HOURS3", D("0.5")},
            {"OTHRATE", D("2")},
            {"HRS_OTH", D("3")},
            {"CASH_TIPS", D("4")},
            {"TIPS", D("9")},
            {"PCNTOF", "  A"},
            {"DED3", D("50")},
            {"LMT3", D("500")},
            {"TDATE3", D("480")},
            {"DED4", D("25")},
            {"REGIONLEVY", "CA"}});
  employee("0102", "JONES, BOB",
           {{"PAYTYPE", "S"}, {"PAYRATE", D("1000")}, {"HOURS1", D("80")}, {"DEPT", 3}});
  employee("0103", "BROWN, CY", {{"PERIOD", "B"}});
  employee("0104", "GONE, DAN", {{"PERIOD", "T"}});
  employee("0105", "IDLE, EVE", {{"PERIOD", "I"}});

  CreationResult r = create();
  EXPECT_EQ(r.way, CreationWay::Full);
  EXPECT_EQ(r.created, 2);
  EXPECT_EQ(r.count, 2);
  std::vector<Paycheck> v = rows();
  ASSERT_EQ(v.size(), 2u);
  // Upper-cased name order: JONES before SMITH.
  const Paycheck& s = v[0];
  const Paycheck& h = v[1];
  EXPECT_EQ(framework::trim_right(s.name), "JONES, BOB");
  EXPECT_EQ(s.salary, D("1000"));
  EXPECT_EQ(s.regpay, D("1000"));
  EXPECT_EQ(s.hours, D("80"));
  EXPECT_EQ(s.sickrate, D("0"));
  EXPECT_EQ(s.wcid, D("0"));  // department 3 has no record
  EXPECT_EQ(framework::trim_right(s.myfilter), "");
  EXPECT_EQ(framework::trim_right(s.myserial), "");

  EXPECT_EQ(h.emp_no, "0101");
  EXPECT_EQ(h.date, "01/22/26");
  EXPECT_EQ(h.prd_end, "01/18/26");
  EXPECT_EQ(h.prd_bgn, "01/12/26");
  EXPECT_EQ(h.ssno, "123-45-6789");
  EXPECT_EQ(h.regionlevy, "CA");
  EXPECT_EQ(h.wcid, D("12"));
  EXPECT_EQ(h.salary, D("0"));
  EXPECT_EQ(h.regpay, D("500"));
  EXPECT_EQ(h.otrate, D("15.333"));
  EXPECT_EQ(h.otpay, D("38.33"));  // master OTRATE x HOURS2 = 38.3325
  EXPECT_EQ(h.dtrate, D("0"));
  EXPECT_EQ(h.pay[3], D("5.03"));
  EXPECT_EQ(h.other, D("6"));
  EXPECT_EQ(h.cash_tips, D("4"));
  EXPECT_EQ(h.tips, D("9"));
  EXPECT_EQ(h.meals, D("3"));
  EXPECT_EQ(h.noncash, D("7.5"));
  EXPECT_EQ(h.sickrate, D("12.5"));
  EXPECT_EQ(h.vacrate, D("12.5"));
  EXPECT_EQ(h.holrate, D("12.5"));
  EXPECT_EQ(h.ded[3], D("20"));  // what is left of the limit
  EXPECT_EQ(h.ded[4], D("0"));   // no method
}

// For the line layout the rows are written with the gross its pass works out, on the row
// as stored (a rate of more decimals than its field, an amount entered without units):
// the same rows as when the page's pass stored it, and that pass then writes nothing.
TEST_F(RowsTest, RowsForTheLineLayoutComeWithTheGrossThePageWouldStore) {
  employee("0101", "A ONE", {{"PAYRATE", D("12.1256")}, {"HOURS1", D("37.5")}, {"HOURS2", D("2.25")}});
  employee("0102", "B TWO", {{"PAYTYPE", "S"}, {"PAYRATE", D("1000")}, {"TIPS", D("5")}});
  employee("0103", "C THREE",
           {{"PAYRATE3", D("10.05")}, {"HOURS3", D("0.5")}, {"PCNTOF", "A"}, {"DED1", D("7")}});
  const Company co = tables->company();
  auto page_pass = [&] {
    engine::Table& t = text();
    std::vector<Paycheck> v;
    for (uint32_t r = 1; r <= t.count(); ++r) {
      t.go_to(r);
      EXPECT_TRUE(CALC_GR2(*tables, co).stored);
      t.go_to(r);
      v.push_back(read_paycheck(t));
    }
    return v;
  };
  create();
  const std::vector<Paycheck> before = page_pass();
  const std::string path = text().path();
  ws.close(areas.N_TEXT);
  engine::Table::open(path, engine::OpenMode::Exclusive, ws.settings, &driver)->zap();
  reopen_payroll();

  req.gross = &co;
  EXPECT_EQ(create().created, 3);
  const std::vector<Paycheck> made = rows();
  const std::vector<Paycheck> after = page_pass();
  ASSERT_EQ(made.size(), before.size());
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_TRUE(same_fields(made[i], before[i])) << i;
    EXPECT_TRUE(same_fields(made[i], after[i])) << i;
    EXPECT_FALSE(made[i].gross.is_zero()) << i;
  }
}

// The name order worked out from a look in record order is the index's: upper-cased
// names, equal names by record, the deleted, terminated and inactive and other
// departments' employees left out; the walk visits only the employees taken.
TEST_F(RowsTest, TheNameOrderOfALookInRecordOrderIsTheIndexOrder) {
  employee("0101", "smith, ann");
  employee("0102", "ADAMS, BO");
  employee("0103", "SMITH, ANN");
  employee("0104", "Smith, Ann", {{"PERIOD", "B"}});
  employee("0105", "BAKER, CY", {{"PERIOD", "T"}});
  employee("0106", "ABLE, DEE", {{"PERIOD", "I"}});
  employee("0107", "AAA, EVE", {{"DEPT", 2}});
  employee("0108", "ADAMS, BO");
  remove_employee(employee("0109", "ADAMS, AL"));
  access.usedepts = true;
  access.depts = {"0001"};
  auto number = [&](engine::Table& m) { return std::string(framework::trim_right(m.get_string("EMP_NO"))); };

  std::vector<std::string> walked;  // the index's walk
  for_each_eligible(mast(), access, [&](engine::Table& m) { walked.push_back(number(m)); });
  EXPECT_EQ(walked, (std::vector<std::string>{"0102", "0108", "0101", "0103", "0104"}));

  std::vector<std::string> looked;
  std::optional<std::vector<uint32_t>> order =
      eligible_in_name_order(mast(), access, [](engine::Table&) { return true; });
  ASSERT_TRUE(order);
  for (uint32_t r : *order) {
    mast().go_to(r);
    looked.push_back(number(mast()));
  }
  EXPECT_EQ(looked, walked);

  std::vector<std::string> visited;
  for_each_eligible(
      mast(), access, [&](engine::Table& m) { visited.push_back(number(m)); },
      [](engine::Table& m) { return framework::trim_right(m.get_string("PERIOD")) == "W"; });
  EXPECT_EQ(visited, (std::vector<std::string>{"0102", "0108", "0101", "0103"}));

  // Any tag: employee numbers, added out of their order.
  employee("0100", "ZED, ZOE");
  std::vector<uint32_t> walkedByNumber;
  mast().set_order("emp_no");
  for (mast().go_top(); !mast().eof(); mast().skip()) walkedByNumber.push_back(mast().recno());
  mast().set_order("");
  EXPECT_EQ(common::records_in_tag_order(mast(), "emp_no", [](engine::Table&) { return true; }),
            walkedByNumber);
  EXPECT_FALSE(common::records_in_tag_order(mast(), "no_such", [](engine::Table&) { return true; }));

  // A name longer than a tag's 10 characters means the tag it begins with, as in set_order.
  std::vector<uint32_t> walkedByDepartment;
  ASSERT_TRUE(mast().set_order("dept_master"));
  for (mast().go_top(); !mast().eof(); mast().skip()) walkedByDepartment.push_back(mast().recno());
  mast().set_order("");
  EXPECT_EQ(common::records_in_tag_order(mast(), "dept_master", [](engine::Table&) { return true; }),
            walkedByDepartment);
}

TEST_F(RowsTest, DepartmentsAndFrequencies) {
  employee("0101", "A ONE");
  employee("0102", "B TWO", {{"DEPT", 2}});
  employee("0103", "C THREE", {{"PERIOD", "M"}});
  access.usedepts = true;
  access.depts = {"0001"};
  req.filter = "A";
  CreationResult r = create();
  EXPECT_EQ(r.created, 2);  // every frequency, only department 1
  std::vector<Paycheck> v = rows();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].emp_no, "0101");
  EXPECT_EQ(v[1].emp_no, "0103");
}

TEST_F(RowsTest, TopUpAddsNewHiresOfTheFilterOnly) {
  employee("0101", "A ONE");
  employee("0102", "B TWO", {{"PERIOD", "B"}});
  EXPECT_EQ(create().created, 1);
  // No top-up while adding is off: the count is the table's.
  employee("0103", "C THREE");
  employee("0104", "D FOUR", {{"PERIOD", "B"}});
  CreationResult r = create();
  EXPECT_EQ(r.way, CreationWay::None);
  EXPECT_EQ(r.count, 1);
  // A full payroll query turns adding on.
  req.noadd = false;
  r = create();
  EXPECT_EQ(r.way, CreationWay::TopUp);
  EXPECT_EQ(r.created, 1);
  EXPECT_EQ(r.count, 2);  // every weekly employee visited
  std::vector<Paycheck> v = rows();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].emp_no, "0103");
  EXPECT_EQ(v[1].myfilter, "W");
  // Nobody left without a row: nothing added, every weekly employee still counted, but
  // not a deleted, terminated or inactive one, nor one of another department.
  employee("0106", "F SIX", {{"PERIOD", "T"}});
  employee("0107", "G SEVEN", {{"PERIOD", "I"}});
  employee("0108", "H EIGHT", {{"DEPT", 2}});
  remove_employee(employee("0109", "I NINE"));
  access.usedepts = true;
  access.depts = {"0001"};
  r = create();
  EXPECT_EQ(r.created, 0);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(rows().size(), 2u);
  // The deleted marker keeps the top-up away.
  employee("0105", "E FIVE");
  req.deleted_marker = true;
  EXPECT_EQ(create().way, CreationWay::None);
}

TEST_F(RowsTest, TopUpCountsNoneWhenTheFilterHasNobody) {
  employee("0101", "A ONE", {{"PERIOD", "B"}});
  req.filter = "B";
  create();
  req.filter = "W";
  req.noadd = false;
  CreationResult r = create();
  EXPECT_EQ(r.count, 0);  // rows exist, but none of the filter: the "none" page follows
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(RowsTest, SelectionAddsFurtherPaychecksWithSerials) {
  employee("0101", "A ONE", {{"PAYRATE", D("12.125")}});
  employee("0102", "B TWO", {{"PERIOD", "M"}, {"PAYTYPE", "S"}});
  employee("0104", "GONE", {{"PERIOD", "T"}});
  create();  // 0101 has a row
  req.from_selection = true;
  req.selected = [](std::string_view e) { return e == "0101" || e == "0102" || e == "0104"; };
  CreationResult r = create();
  EXPECT_EQ(r.way, CreationWay::Selection);
  EXPECT_EQ(r.created, 2);
  EXPECT_EQ(r.count, 3);
  std::vector<Paycheck> v = rows();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].emp_no, "0101");
  EXPECT_EQ(v[1].myserial,
            "20260120"
            "03723"
            "0000000002");
  EXPECT_EQ(v[1].dtrate, D("24.25"));
  EXPECT_EQ(v[1].myfilter, "W");
  EXPECT_EQ(v[2].emp_no, "0102");
  EXPECT_EQ(v[2].myserial,
            "20260120"
            "03723"
            "0000000003");
  EXPECT_EQ(v[2].dtrate, D("0"));  // salaried
}

TEST_F(RowsTest, RefusedAppendSkipsTheEmployee) {
  employee("0101", "A ONE");
  int fd = ::open(text().path().c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(engine::try_lock(fd, engine::append_lock(ws.settings.locks), true, "test"));
  CreationResult r = create();
  ::close(fd);
  EXPECT_EQ(r.created, 0);
  EXPECT_EQ(r.append_refused, 1);
  EXPECT_TRUE(rows().empty());
}

TEST_F(RowsTest, PayTooLargeForItsFieldIsNotHalfWritten) {
  employee("0101", "A ONE", {{"PAYRATE", D("99999.999")}, {"HOURS1", D("9999")}});
  CreationResult r = create();
  EXPECT_EQ(r.too_large, 1);
  EXPECT_TRUE(rows().empty());
}

TEST_F(RowsTest, PreviousPayrollTest) {
  EXPECT_FALSE(previous_payroll(text(), "01/22/26", 1990).exists);  // empty table
  add(areas.N_TEXT, {{"EMP_NO", "0101"}, {"SSNO", "111-11-1111"}, {"DATE", "01/15/26"}});
  PreviousPayroll p = previous_payroll(text(), "01/22/26", 1990);
  EXPECT_TRUE(p.exists);
  EXPECT_EQ(p.stored_date, "01/15/26");
  EXPECT_FALSE(previous_payroll(text(), "1/15/2026", 1990).exists);  // the same day
}

}  // namespace
}  // namespace payroll::test
