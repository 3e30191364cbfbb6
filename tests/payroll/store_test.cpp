// The grid's stores on a small company: what a post writes, what it leaves alone, locked
// rows, forged keys of another department, values too large for their fields, texts that
// are not numbers.
#include <functional>

#include "engine/table.h"
#include "payroll/grid_store.h"
#include "tests/payroll/grid_fixture.h"

namespace payroll::test {
namespace {

class StoreTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    add(areas.NCOMPANY, {{"TITLE", "Abc Co"}, {"USEDEPTS", true}, {"TYPE1", "I"}, {"TYPE2", "D"}});
    employee("0101", "A ONE",
             {{"LMT5", D("100")}, {"TDATE5", D("100")}, {"LMT6", D("100")}, {"TDATE6", D("99.99")}});
    employee("0102", "B TWO", {{"DEPT", 2}});
    a = add(areas.N_TEXT, {{"EMP_NO", "0101"},
                           {"NAME", "A ONE"},
                           {"PAYTYPE", "H"},
                           {"DEPT", 1},
                           {"PAYRATE", D("12.50")},
                           {"HOURS", D("40")},
                           {"HRSOT", D("2.5")},
                           {"DED3", D("7")},
                           {"DED5", D("9")},
                           {"DED6", D("8")}});
    b = add(areas.N_TEXT,
            {{"EMP_NO", "0102"}, {"NAME", "B TWO"}, {"PAYTYPE", "H"}, {"DEPT", 2}, {"HOURS", D("10")}});
    s = add(areas.N_TEXT, {{"EMP_NO", "0101"},
                           {"NAME", "A ONE"},
                           {"PAYTYPE", "S"},
                           {"DEPT", 1},
                           {"MYSERIAL", "20260120037230000000003"},
                           {"REGPAY", D("900")},
                           {"HOURS", D("80")},
                           {"PAYRATE", D("900")}});
    access.usedepts = true;
    access.depts = {"0001"};
  }
  Paycheck row(uint32_t recno) {
    text().go_to(recno);
    return read_paycheck(text());
  }
  // Another process's lock on a row: a second handle of the same file.
  std::unique_ptr<engine::Table> hold(uint32_t recno) {
    auto other = engine::Table::open(text().path(), engine::OpenMode::Shared, ws.settings, &driver);
    other->go_to(recno);
    EXPECT_TRUE(other->lock_record());
    return other;
  }

  uint32_t a = 0, b = 0, s = 0;
  Access access;
};

TEST_F(StoreTest, GrossIsComputedAndStored) {
  text().go_to(a);
  GrossResult g = CALC_GR2(*tables, tables->company());
  EXPECT_TRUE(g.stored);
  EXPECT_EQ(g.gross, D("546.88"));  // slot 3 is not an income slot
  Paycheck p = row(a);
  EXPECT_EQ(p.regpay, D("500"));
  EXPECT_EQ(p.otpay, D("46.88"));
  EXPECT_EQ(p.gross, D("546.88"));
  EXPECT_FALSE(text().is_locked(a));
}

TEST_F(StoreTest, GrossOfALockedRowIsNotStored) {
  auto other = hold(a);
  text().go_to(a);
  GrossResult g = CALC_GR2(*tables, tables->company());
  EXPECT_FALSE(g.stored);
  EXPECT_EQ(g.gross, D("0"));
  EXPECT_EQ(row(a).regpay, D("0"));
}

TEST_F(StoreTest, LineSaveStoresExactlyThePostedFields) {
  Post post{{"Hours0101", "1,234.5"},
            {"HrsOT0101", " "},
            {"Cash_Tips0101", "3.10"},
            {"Chrg_Tips0101", "2"},
            {"Tips0101", "99"},
            // a row of a department the user may not see, posted anyway
            {"Hours0102", "77"},
            // the salaried second paycheck of 0101, by its full key
            {"Salary010120260120037230000000003", "950.00"}};
  SaveReport r = save_lines(*tables, access, post.posted(), LineWrite::Save);
  EXPECT_EQ(r.stored, 2);
  EXPECT_FALSE(r.failed());
  Paycheck p = row(a);
  EXPECT_EQ(p.hours, D("1234.5"));
  EXPECT_EQ(p.hrsot, D("0"));  // blank
  EXPECT_EQ(p.cash_tips, D("3.1"));
  EXPECT_EQ(p.tips, D("5.1"));      // cash + charged, not the posted Tips
  EXPECT_EQ(p.payrate, D("12.5"));  // not posted: unchanged
  EXPECT_EQ(p.ded[3], D("7"));
  EXPECT_EQ(row(b).hours, D("10"));  // forged: unchanged
  EXPECT_EQ(row(s).regpay, D("950"));
  EXPECT_EQ(row(s).hours, D("80"));

  // The same post again writes the same values.
  r = save_lines(*tables, access, post.posted(), LineWrite::Save);
  EXPECT_EQ(row(a).hours, D("1234.5"));
  EXPECT_EQ(row(a).tips, D("5.1"));
}

TEST_F(StoreTest, PreStoreTakesTheTipsAsPosted) {
  Post post{{"Tips0101", "12.34"}, {"Cash_Tips0101", "1"}};
  save_lines(*tables, access, post.posted(), LineWrite::PreStore);
  Paycheck p = row(a);
  EXPECT_EQ(p.tips, D("12.34"));
  EXPECT_EQ(p.cash_tips, D("0"));
}

TEST_F(StoreTest, LockedAndTooLargeRowsAreReportedAndLeftAlone) {
  auto other = hold(a);
  Post post{{"Hours0101", "41"}, {"Salary010120260120037230000000003", "99999999999"}};
  SaveReport r = save_lines(*tables, access, post.posted(), LineWrite::Save);
  EXPECT_EQ(r.stored, 0);
  ASSERT_EQ(r.locked.size(), 1u);
  EXPECT_EQ(r.locked[0], "A ONE (0101)");
  ASSERT_EQ(r.refused.size(), 1u);
  EXPECT_EQ(row(a).hours, D("40"));
  EXPECT_EQ(row(s).regpay, D("900"));
}

// A posted text that is not a number refuses its row whole, named with the field and the
// text, in every store; the other rows of the post are stored.
TEST_F(StoreTest, ATextThatIsNotANumberRefusesItsRowAndNamesTheField) {
  using Store = std::function<SaveReport(const Posted&)>;
  const Store lines = [&](const Posted& p) { return save_lines(*tables, access, p, LineWrite::Save); };
  const Store detail = [&](const Posted& p) { return store_detail(*tables, access, p, "0101"); };
  const Store termination = [&](const Posted& p) {
    return save_termination(*tables, access, p, "0101", true);
  };
  const Store deductions = [&](const Posted& p) {
    return store_deductions(*tables, access, p, "0101", "0101");
  };
  const Store other = [&](const Posted& p) { return store_other_pay(*tables, access, p, "0101", "0101"); };
  struct Case {
    const char* what;
    const Store* store;
    Post post;
    std::string named;
  };
  const Case cases[] = {
      {"an exponent",
       &lines,
       {{"Hours0101", "1e2"}, {"HrsOT0101", "3"}},
       "A ONE (0101), field Hours \"1e2\""},
      {"two points", &lines, {{"Cash_Tips0101", "12.345.6"}}, "A ONE (0101), field Cash_Tips \"12.345.6\""},
      {"a dollar sign", &lines, {{"HrsOT0101", " $12 "}}, "A ONE (0101), field HrsOT \"$12\""},
      {"an inner blank",
       &detail,
       {{"Hours", "38"}, {"Payrate", "12 50"}},
       "A ONE (0101), field Payrate \"12 50\""},
      {"a letter O", &termination, {{"FEDWT", "5O"}, {"STATEWT", "2"}}, "A ONE (0101), field FEDWT \"5O\""},
      {"a deduction",
       &deductions,
       {{"Units1", "1e2"}, {"dAmount1", "A"}},
       "A ONE (0101), field Units1 \"1e2\""},
      {"an other-pay rate", &other, {{"Units4", "3"}, {"Rate4", "ten"}}, "A ONE (0101), field Rate4 \"ten\""},
  };
  for (const Case& c : cases) {
    text().go_to(a);
    const std::string was(text().record());
    SaveReport r = (*c.store)(c.post.posted());
    EXPECT_EQ(r.stored, 0) << c.what;
    ASSERT_EQ(r.not_numbers.size(), 1u) << c.what;
    EXPECT_EQ(r.not_numbers[0], c.named) << c.what;
    EXPECT_EQ(r.describe(), "Not a number: " + c.named +
                                ". These entries were NOT saved; please enter them again and save.")
        << c.what;
    text().go_to(a);
    EXPECT_EQ(std::string(text().record()), was) << c.what;
    EXPECT_FALSE(text().is_locked(a)) << c.what;
  }

  // The other rows of a line save are stored.
  Post post{{"Hours0101", "12.345.6"}, {"Salary010120260120037230000000003", "1,250.00"}};
  SaveReport r = save_lines(*tables, access, post.posted(), LineWrite::Save);
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(r.not_numbers, std::vector<std::string>{"A ONE (0101), field Hours \"12.345.6\""});
  EXPECT_EQ(row(s).regpay, D("1250"));
  EXPECT_EQ(row(a).hours, D("40"));
}

TEST_F(StoreTest, DetailStoreFieldsAndDeductionRule) {
  Post post{{"Hours", "38"},       {"Payrate", "13"},        {"Regpay", "494"},        {"hrsot", "1"},
            {"OTRATE", "19.5"},    {"OTpay", "19.5"},        {"oUnits4", "2"},         {"Rate4", "3"},
            {"Pay4", "6"},         {"cashTipsGross", "1.5"}, {"chrgTipsGross", "2.5"}, {"SickUnits", "4"},
            {"DoubleGross", "11"}, {"Units3", "70"},    // kind not "A": stays 7
            {"Units4", "15"},      {"dAmount4", "A"},   // kind "A": stored
            {"Units5", "15"},      {"dAmount5", "A"},   // limit reached: 0
            {"Units6", "150"},     {"dAmount6", "A"}};  // limit open: the amount in full
  SaveReport r = store_detail(*tables, access, post.posted(), "0101");
  EXPECT_EQ(r.stored, 1);
  Paycheck p = row(a);
  EXPECT_EQ(p.hours, D("38"));
  EXPECT_EQ(p.payrate, D("13"));
  EXPECT_EQ(p.regpay, D("494"));
  EXPECT_EQ(p.otrate, D("19.5"));
  EXPECT_EQ(p.units[4], D("2"));
  EXPECT_EQ(p.pay[4], D("6"));
  EXPECT_EQ(p.tips, D("4"));
  EXPECT_EQ(p.sickhrs, D("4"));
  EXPECT_EQ(p.dtpay, D("11"));
  EXPECT_EQ(p.ded[3], D("7"));
  EXPECT_EQ(p.ded[4], D("15"));
  EXPECT_EQ(p.ded[5], D("0"));
  EXPECT_EQ(p.ded[6], D("150"));
}

TEST_F(StoreTest, DetailStoreOfASalariedPaycheckAndOfMissingOrForbiddenKeys) {
  Post post{{"Salary", "1,000.00"}, {"Hours", "5"}};
  EXPECT_EQ(store_detail(*tables, access, post.posted(), "010120260120037230000000003").stored, 1);
  Paycheck p = row(s);
  EXPECT_EQ(p.regpay, D("1000"));
  EXPECT_EQ(p.hours, D("0"));
  EXPECT_EQ(p.payrate, D("0"));
  EXPECT_EQ(store_detail(*tables, access, post.posted(), "0101999").stored, 0);
  EXPECT_EQ(store_detail(*tables, access, post.posted(), "0102").stored, 0);  // department 2
  EXPECT_EQ(row(b).hours, D("10"));
  auto other = hold(a);
  SaveReport r = store_detail(*tables, access, post.posted(), "0101");
  EXPECT_EQ(r.locked.size(), 1u);
}

TEST_F(StoreTest, TerminationCheckTaxesComeFromTheWages) {
  Post post{{"Hours", "80"},           {"Payrate", "12.5"},     {"Regpay", "1000"},
            {"TOTALGROSS", "1000.00"}, {"TOTALNETO", "814.50"}, {"FICAGross", "1.00"},
            {"MEDICAREGross", "2.00"}, {"STATESDI", "3.00"},    {"FEDWT", "50"},
            {"STATEWT", "20"},         {"Units5", "15"},        {"dAmount5", "A"}};
  EXPECT_EQ(save_termination(*tables, access, post.posted(), "0101", true).stored, 1);
  Paycheck p = row(a);
  // Gross and net from the amounts, whatever the page posted: 1000 less the deductions
  // of slots 3 and 6 (slot 5 has reached its limit), the three taxes and the withholding.
  EXPECT_EQ(p.gross, D("1000"));
  EXPECT_EQ(p.manualpay, D("829.5"));
  EXPECT_EQ(p.netpay, D("829.5"));
  EXPECT_EQ(p.fica, D("62"));  // taxable wages 1000, not the posted figure
  EXPECT_EQ(p.mdcare, D("14.5"));
  EXPECT_EQ(p.sdi, D("9"));
  EXPECT_EQ(p.us_wh, D("50"));
  EXPECT_EQ(p.st_wh, D("20"));
  EXPECT_EQ(p.forcheck, "X");
  EXPECT_EQ(p.ded[5], D("0"));  // the limit, as the detail store that follows applies it
  const std::string once = std::string(text().record());
  store_detail(*tables, access, post.posted(), "0101");
  text().go_to(a);
  EXPECT_EQ(std::string(text().record()), once);
}

TEST_F(StoreTest, OtherPayItems) {
  Post post{{"Units3", "0"},  {"Rate3", "0"},     {"Pay3", "75"},   // no product: the amount
            {"Units4", "3"},  {"Rate4", "10"},    {"Pay4", "999"},  // the product wins
            {"Units12", "8"}, {"Rate12", "12.5"},                   // sick pay
            {"Pay15", "5"},                                         // fringe
            {"Units16", "4"}, {"Rate26", "40"}};                    // double time
  SaveReport r = store_other_pay(*tables, access, post.posted(), "0101", "0101");
  EXPECT_EQ(r.stored, 1);
  Paycheck p = row(a);
  EXPECT_EQ(p.pay[3], D("75"));
  EXPECT_EQ(p.units[3], D("0"));
  EXPECT_EQ(p.pay[4], D("30"));
  EXPECT_EQ(p.sick, D("100"));
  EXPECT_EQ(p.noncash, D("5"));
  EXPECT_EQ(p.hrsdt, D("4"));
  EXPECT_EQ(p.dtpay, D("160"));
  EXPECT_EQ(p.dtrate, D("0"));  // no double-time rate is stored
  EXPECT_EQ(p.meals, D("0"));   // not posted: stays
  // A key that does not belong to the employee number changes nothing.
  EXPECT_EQ(store_other_pay(*tables, access, post.posted(), "0102", "0101").stored, 0);
}

TEST_F(StoreTest, DeductionsByKeyOrFirstPaycheck) {
  Post post{{"Units1", "12"}, {"dAmount1", "A"}};
  EXPECT_EQ(store_deductions(*tables, access, post.posted(), "0101", "010120260120037230000000003").stored,
            1);
  EXPECT_EQ(row(s).ded[1], D("12"));
  EXPECT_EQ(row(a).ded[1], D("0"));
  EXPECT_EQ(store_deductions(*tables, access, post.posted(), "0101", std::nullopt).stored, 1);
  EXPECT_EQ(row(a).ded[1], D("12"));
  EXPECT_EQ(store_deductions(*tables, access, post.posted(), "0102", std::nullopt).stored, 0);
  EXPECT_EQ(store_deductions(*tables, access, post.posted(), "0101", "0102").stored, 0);
}

}  // namespace
}  // namespace payroll::test
