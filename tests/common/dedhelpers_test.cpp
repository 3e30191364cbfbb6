// The deduction and workers' compensation helpers on small tables: the standing deductions
// as the tabs show and save them, the employee list, the pay dates and the workers'
// compensation figures of a range.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/employeelist.h"
#include "common/layouts.h"
#include "common/paydates.h"
#include "common/standingdeds.h"
#include "common/tables.h"
#include "common/workerscomp.h"
#include "engine/cdx_index.h"
#include "engine/workspace.h"
#include "tests/harness/cgi_harness.h"

namespace {

using engine::Decimal;
using engine::Value;

// Each test gets its own folder and workspace. The workspace is declared after the folder and is
// therefore destroyed first, while the folder object still exists.
class Helpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tables are later opened by bare name, which resolves against this folder.
    ws_.settings.default_folder = dir_.path();
    // With deleted records hidden, a walk of the table passes over them; the name order test
    // counts on it.
    ws_.settings.deleted_hidden = true;
    ws_.set_index_driver(&engine::cdx_driver());
  }
  // A company table of `layout` with its portal tags, filled by `rows`.
  engine::Area table(const char* layout, const std::string& file,
                     const std::vector<std::vector<std::pair<const char*, Value>>>& rows) {
    const common::TableLayout& l = common::layout_of(layout);
    std::string path = dir_.file(file + ".dbf");
    engine::Table::create(path, l.fields);
    {
      // The exclusive open lives only in this block, so it is closed before the workspace opens
      // the same file below.
      auto t = engine::Table::open(path, engine::OpenMode::Exclusive, ws_.settings, &engine::cdx_driver());
      // The tags are made on the empty table, so the rows that follow go through index upkeep as
      // they would in use.
      for (const auto& tag : l.tags) t->create_tag(tag);
      for (const auto& r : rows) {
        EXPECT_TRUE(t->append_blank());
        // Fields a row does not name keep the blank value they got from the append.
        for (const auto& [f, v] : r) t->put(f, v);
      }
      t->commit();
    }
    return ws_.open(file);
  }
  // The units are the number without its point: dec(4000, 3) is 4.000 and dec(5000, 2) is 50.00.
  static Value dec(long long units, int scale) { return Value(Decimal::from_units(units, scale)); }

  harness::TempDir dir_;
  engine::Workspace ws_;
};

TEST_F(Helpers, StandingDeductionsAsTheTabsShowAndSaveThem) {
  // The first caption is longer than the tabs show; it comes back cut to 15 characters, the last
  // of them a space.
  engine::Area co = table(
      "_CO", "ABC_CO", {{{"DNAME1", Value("401K PLAN WITH A LONG CAPTION")}, {"DNAME3", Value("GARNISH")}}});
  // PCNTOF holds one method letter per deduction by position: P for the first, blank for the
  // second, X for the third. PAYEES works the same way with four characters each, so the third
  // deduction's payee is 0003.
  engine::Area mast = table("_MAST", "ABC_MAST",
                            {{{"EMP_NO", Value("0101")},
                              {"NAME", Value("BAKER, MARY")},
                              {"PCNTOF", Value("P X")},
                              {"PCNT1", dec(4000, 3)},
                              {"DED3", dec(5000, 2)},
                              {"LMT3", dec(50000, 2)},
                              {"TDATE3", dec(48000, 2)},
                              {"PAYEES", Value("000100020003")}}});
  engine::Area mded = table(
      "_MDED", "ABC_MDED",
      {{{"EMP_NO", Value("0101")}, {"PAYEENO", Value(7)}, {"PAYEE", Value("STATE DISBURSEMENT UNIT OF X")}}});
  engine::Table& m = ws_[mast];
  m.go_top();
  // The rows come from the record the master stands on, hence the go_top before. Deduction n is
  // rows[n - 1].
  std::vector<common::DeductionRow> rows = common::GET_DATA_DED(m, ws_[co], &ws_[mded]);
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[0].method, 'P');
  EXPECT_EQ(rows[0].caption, "401K PLAN WITH ");
  // Figures are right-aligned texts: the percentage is 7 wide with three decimals, the amounts 9
  // wide with two.
  EXPECT_EQ(rows[0].pcnt, "  4.000");
  EXPECT_EQ(rows[0].ded, "     0.00");
  EXPECT_EQ(rows[1].method, ' ');
  EXPECT_EQ(rows[1].choices()[rows[1].chosen()], "<< None >>");
  // A method none of the five is offered as it is, so a save keeps it.
  EXPECT_EQ(rows[2].method, 'X');
  EXPECT_EQ(rows[2].choices()[rows[2].chosen()], "X");
  EXPECT_EQ(rows[2].ded, "    50.00");
  EXPECT_EQ(rows[2].tdate, "   480.00");
  EXPECT_EQ(rows[2].payee, "0003");
  // The list opens with its prompt, then gives each payee as a three-digit number and a name cut
  // to 22 characters.
  EXPECT_EQ(rows[0].agencies,
            (std::vector<std::string>{">>> Select the Agency!", "007 STATE DISBURSEMENT UNI"}));

  // The number at the end of a field name is the deduction it belongs to. Both << None >> and
  // <Select> come out as a blank method, and Percent as P.
  framework::FieldList post;
  post.add("aray1", "<< None >>");
  post.add("aray2", "Percent");
  post.add("nnPcnt2", "2.5");
  post.add("aray3", "X");
  // Text that is no number is saved as zero: DED3 goes from 50.00 to 0 below.
  post.add("nnDed3", "abc");
  // The thousands comma is accepted, and 1250.50 is stored.
  post.add("nnLmt3", "1,250.50");
  post.add("aray4", "<Select>");
  post.add("nnDed5", "99999999");  // too wide for its field
  // The posted arrays are indexed by deduction number from 1, unlike the rows above. An entry that
  // was not posted has no value, which is how the save tells a field to keep from one to clear.
  common::DeductionPost p = common::TAKE_ARR_VAR(post);
  EXPECT_EQ(*p.method[1], ' ');
  EXPECT_EQ(*p.method[2], 'P');
  EXPECT_EQ(*p.method[4], ' ');
  EXPECT_FALSE(p.method[6].has_value());
  common::DeductionSave s = common::GO_SAVE_DED(ws_, mast, "0101", p);
  // One value that does not fit does not stop the save: the outcome is still Saved, the other
  // fields are written and the refused one is named in not_saved.
  EXPECT_EQ(s.outcome, common::SaveOutcome::Saved);
  EXPECT_EQ(s.not_saved, (std::vector<std::string>{"DED5"}));
  m.go_top();
  // The letters are changed place by place: the first goes from P to blank, the second becomes P,
  // the third keeps its X.
  EXPECT_EQ(m.get_string("PCNTOF"), " PX               ");
  EXPECT_EQ(m.get_number("PCNT2"), Decimal::from_units(25, 1));
  EXPECT_EQ(m.get_number("DED3"), Decimal());
  EXPECT_EQ(m.get_number("LMT3"), Decimal::from_units(125050, 2));
  EXPECT_EQ(m.get_number("PCNT1"), Decimal::from_units(4000, 3));  // not posted: kept
  EXPECT_EQ(std::string(m.get_string("PAYEES")).substr(0, 12), "000100020003");
  // An employee number the master does not have changes nothing in the outcome of the others; it
  // is reported as NotFound.
  EXPECT_EQ(common::GO_SAVE_DED(ws_, mast, "0999", p).outcome, common::SaveOutcome::NotFound);
}

TEST_F(Helpers, TheEmployeeListInNameOrder) {
  engine::Area mast =
      table("_MAST", "ABC_MAST",
            {{{"EMP_NO", Value("0102")}, {"NAME", Value("SMITH, JOHN")}, {"DEPT", Value(2)}},
             {{"EMP_NO", Value("0101")}, {"NAME", Value("DOE (JR), JANE")}, {"DEPT", Value(1)}},
             {{"EMP_NO", Value("0103")}, {"NAME", Value("ADAMS, AL")}, {"DEPT", Value(15)}}});
  // Departments are matched as four-digit texts, so DEPT 1 and 15 pass and 2 is left out. The
  // filter works only with the first flag false and the second true; the two calls at the end of
  // this test change one flag each and get all three employees.
  auto list = common::visible_employees(ws_[mast], false, true, {"0001", "0015"});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(common::employee_entry(list[0]), "ADAMS, AL                      (0103)");
  EXPECT_EQ(common::employee_entry(list[1]), "DOE (JR), JANE                 (0101)");
  // The name has parentheses of its own, so the number has to come from the last pair in the
  // entry, not the first.
  EXPECT_EQ(common::number_in_entry(common::employee_entry(list[1])), "0101");
  EXPECT_EQ(common::visible_employees(ws_[mast], true, true, {"0001"}).size(), 3u);
  EXPECT_EQ(common::visible_employees(ws_[mast], false, false, {"0001"}).size(), 3u);
}

// The list reads the master in record order and sorts it by the tag's key: the same order
// as a walk of the tag (equal names by record number, case ignored, deleted ones left out).
TEST_F(Helpers, TheEmployeeListHasTheOrderOfTheNamesTag) {
  // The names include pairs that differ only in case, and an empty one, so the sort has to settle
  // ties as the tag does.
  const char* names[] = {"SMITH, JOHN", "smith, john", "ADAMS, AL", "Baker, Mary",    "BAKER, MARY",
                         "O'NEIL, PAT", "ZIMMER, ELI", "adams, al", "DOE (JR), JANE", ""};
  std::vector<std::vector<std::pair<const char*, Value>>> rows;
  for (int i = 0; i < 300; ++i) {
    char no[8];
    std::snprintf(no, sizeof no, "%04d", 1000 + i);
    // 7 and 10 share no factor, so (i * 7) % 10 runs through all ten names in each ten rows, out
    // of alphabetical order. Every name occurs 30 times, and the departments 0, 1 and 2 have 100
    // rows each.
    rows.push_back({{"EMP_NO", Value(no)}, {"NAME", Value(names[(i * 7) % 10])}, {"DEPT", Value(i % 3)}});
  }
  engine::Area mast = table("_MAST", "ABC_MAST", rows);
  engine::Table& m = ws_[mast];
  // Record r was row r - 1, so these four lie in departments 1, 1, 2 and 0. That leaves 296
  // records, 98 of them in department 1, and 296 - 98 = 198 in the list.
  for (uint32_t r : {5u, 17u, 18u, 250u}) {
    m.go_to(r);
    ASSERT_TRUE(m.lock_record());
    m.delete_record();
    m.unlock_record(r);
  }
  std::vector<std::string> walked;
  // The walk along the tag gives the reference order; department 1 is skipped by hand to match the
  // departments passed to visible_employees below.
  m.set_order("names");
  for (m.go_top(); !m.eof(); m.skip())
    if (m.get_number("DEPT").to_int() != 1) walked.push_back(std::string(m.get_string("EMP_NO")));
  // The master is put on another order and on a middle record first, so that a list which failed
  // to restore either would show.
  m.set_order("emp_no");
  m.go_to(42);
  std::vector<std::string> listed;
  for (const auto& e : common::visible_employees(m, false, true, {"0000", "0002"}))
    listed.push_back(e.emp_no);
  EXPECT_EQ(listed.size(), 198u);  // 296 kept, 98 of them in department 1
  EXPECT_EQ(listed, walked);
  EXPECT_EQ(m.order(), "EMP_NO");  // the master's place is kept
  EXPECT_EQ(m.recno(), 42u);

  // A compound key with a condition: departments, then names.
  walked.clear();
  m.set_order("dept_maste");
  for (m.go_top(); !m.eof(); m.skip()) walked.push_back(std::string(m.get_string("EMP_NO")));
  std::vector<std::string> taken;
  std::vector<uint32_t> recnos;
  // The callback is given each record and returns true to keep it. It fills taken and recnos in
  // step, and in_tag_order relies on that: entry i of one belongs to entry i of the other.
  auto order = common::records_in_tag_order(m, "dept_maste", [&](engine::Table& t) {
    taken.push_back(std::string(t.get_string("EMP_NO")));
    recnos.push_back(t.recno());
    return true;
  });
  // There may be no order to return, so it is tested before it is dereferenced.
  ASSERT_TRUE(order);
  EXPECT_EQ(common::in_tag_order(std::move(taken), recnos, *order), walked);
}

TEST_F(Helpers, PayDates) {
  engine::Area det = table("_DET", "ABC_DET",
                           {{{"DATE", Value("01/16/26")}},
                            {{"DATE", Value("01/09/26")}},
                            {{"DATE", Value("01/16/26")}},
                            {{"DATE", Value("        ")}}});
  engine::Area tax =
      table("_TAX", "ABC_TAX", {{{"CKDATE", Value("01/12/26")}}, {{"CKDATE", Value("01/09/26")}}});
  // Both tables feed one sorted list without repeats: 01/16/26 is in the details twice and
  // 01/09/26 in both tables, yet each appears once. The blank date is dropped.
  EXPECT_EQ(common::pay_dates(&ws_[det], &ws_[tax]),
            (std::vector<std::string>{"01/09/26", "01/12/26", "01/16/26"}));
  // Either table may be absent; with neither, the list is empty.
  EXPECT_EQ(common::pay_dates(nullptr, nullptr), std::vector<std::string>());
}

TEST_F(Helpers, WorkersCompensationOfARange) {
  // Amounts are given in cents and the rate in ten-thousandths, so 25000 is a rate of 2.5 percent
  // and 100000 is 1,000.00.
  auto check = [](const char* emp, const char* date, int wcid, long long rate4, long long fwsal,
                  long long tips, long long otpay, long long dtpay, long long gross) {
    return std::vector<std::pair<const char*, Value>>{
        {"EMP_NO", Value(emp)},    {"DATE", Value(date)},    {"WCID", Value(wcid)},
        {"WCRATE", dec(rate4, 4)}, {"FWSAL", dec(fwsal, 2)}, {"TIPS", dec(tips, 2)},
        {"OTPAY", dec(otpay, 2)},  {"DTPAY", dec(dtpay, 2)}, {"GROSS", dec(gross, 2)}};
  };
  // The first and third checks add up in class 12. The second has a class without a description
  // row, the fourth a rate of zero, which makes its 300.00 exempt, and the fifth falls after the
  // January range.
  engine::Area det = table("_DET", "ABC_DET",
                           {check("0101", "01/09/26", 12, 25000, 100000, 10000, 15000, 0, 100000),
                            check("0102", "01/09/26", 99, 10000, 50000, 0, 1000, 1001, 52001),
                            check("0101", "01/16/26", 12, 25000, 20000, 0, 0, 0, 20000),
                            check("0103", "01/16/26", 12, 0, 30000, 0, 0, 0, 30000),
                            check("0101", "02/06/26", 12, 25000, 99900, 0, 0, 0, 99900)});
  engine::Area wcid =
      table("_WCID", "ABC_WCID", {{{"WCID", Value(12)}, {"WCDESC", Value("DELIVERY DRIVERS, LOCAL AREA")}}});
  // The company's rate is a percentage applied to the total premium: 90.00 makes the net premium
  // nine tenths of it.
  engine::Area wcco = table("_WCCO", "ABC_WCCO", {{{"WCMODRATE", dec(9000, 2)}}});
  // Only the payment dated inside the range counts, so 50.00 is paid and the March one is left
  // out.
  engine::Area wcpd = table("_WCPD", "ABC_WCPD",
                            {{{"CKDATE", Value("01/20/26")}, {"AMT", dec(5000, 2)}},
                             {{"CKDATE", Value("03/01/26")}, {"AMT", dec(100, 2)}}});
  common::WcTables t{&ws_[det], &ws_[wcid], &ws_[wcco], &ws_[wcpd]};
  common::WcLiability r =
      common::wc_liability(t, engine::Date::from_ymd(2026, 1, 1), engine::Date::from_ymd(2026, 1, 31));
  ASSERT_EQ(r.classes.size(), 2u);
  // The class number is padded to four places and its description cut to 20 characters.
  EXPECT_EQ(r.classes[0].wcid, "  12");
  EXPECT_EQ(r.classes[0].description, "DELIVERY DRIVERS, LO");
  EXPECT_EQ(r.classes[0].rate, Decimal::from_units(25, 1));
  // 1,000 - 100 - 150/3 - 0 = 850 at 2.5 %: 21.25; and 200 at 2.5 %: 5.00.
  EXPECT_EQ(r.classes[0].subject, Decimal(1050));
  EXPECT_EQ(r.classes[0].premium, Decimal::from_units(2625, 2));
  EXPECT_EQ(r.classes[1].description, "Invalid WC Code found");
  // 500 - 0 - 3.33 - 5.01 (halves away from zero) = 491.66 at 1 %.
  EXPECT_EQ(r.classes[1].subject, Decimal::from_units(49166, 2));
  // The totals tie together: 1,541.66 subject, 300 exempt, 100 tips and 58.34 overtime premium
  // make 2,000.00, the FWSAL of the four January checks.
  EXPECT_EQ(r.subject, Decimal::from_units(154166, 2));
  EXPECT_EQ(r.exempt, Decimal(300));
  EXPECT_EQ(r.gross, Decimal::from_units(202001, 2));
  EXPECT_EQ(r.tips, Decimal(100));
  // A third of the overtime pay and half of the double time pay: 50.00 + 3.33 + 5.01.
  EXPECT_EQ(r.overtime_premium, Decimal::from_units(5834, 2));
  EXPECT_EQ(r.net_premium, (r.premium * Decimal::from_units(9, 1)).rounded(2));
  EXPECT_EQ(r.paid, Decimal(50));
  // One employee only.
  common::WcLiability one = common::wc_liability(t, engine::Date::from_ymd(2026, 1, 1),
                                                 engine::Date::from_ymd(2026, 12, 31), "0101");
  ASSERT_EQ(one.classes.size(), 1u);
  EXPECT_EQ(one.classes[0].subject, Decimal(850 + 200) + Decimal(999));
}

}  // namespace
