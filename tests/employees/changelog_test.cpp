// The change log: which differences between two images of a master record give rows, the
// labels and value texts of those rows, and a row as WRITE_CHG appends it.
#include "employees/changelog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/layouts.h"
#include "common/scramble.h"
#include "engine/cdx_index.h"
#include "engine/workspace.h"

namespace {

using namespace employees;
using engine::Decimal;
using engine::Value;

// Three tables are created in a fresh temporary folder and one employee record is filled. Tests
// then compare the image in before_ with edited copies of it, so a case needs no write to the
// master table.
class ChangeLog : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/changelog.XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ws_.settings.default_folder = dir_;
    ws_.settings.deleted_hidden = true;
    // The table files must exist before ws_.open is called for them. ABC_CO is created as well,
    // but the fixture keeps no area for it.
    for (auto [layout, file] : {std::pair{"_MAST", "ABC_MAST"}, {"_CHGS", "ABC_CHGS"}, {"_CO", "ABC_CO"}})
      engine::Table::create(dir_ + "/" + file + ".dbf", common::layout_of(layout).fields);
    mast_ = ws_.open("ABC_MAST");
    chgs_ = ws_.open("ABC_CHGS");
    engine::Table& m = ws_[mast_];
    // A fatal failure here ends SetUp and the test body is not run; TearDown still runs and
    // removes the folder.
    ASSERT_TRUE(m.append_blank());
    m.put("EMP_NO", Value("0101"));
    m.put("NAME", Value("SMITH, ANN"));
    m.put("DEPT", Value(3));
    m.put("SSN", Value("102-93-8475"));
    m.put("PAYRATE", Value(Decimal(10)));
    m.put("OTRATE", Value(Decimal(15)));
    // Two parts of two characters: the federal exemptions come first, then the state's, here 01
    // and 01.
    m.put("EXEMPT", Value("0101"));
    m.put("ADDRESS", Value("1 OAK AVE"));
    m.put("PRT_VAC_T", Value("N"));
    // 385 units at four decimals is 0.0385, chosen so that a later change to 0.0390 stays within
    // the same cent.
    m.put("VAC_HR_RT", Value(Decimal::from_units(385, 4)));
    // The text follows the fixed columns of the direct-deposit layout: bank name in 1-20, routing
    // number in 22-30, account number in 32-48. Shifting a blank here would move the account
    // number that the DP1 case expects.
    m.put("DP1", Value("FIRST NATIONAL BANK  121000358 0010177123        C 100     0.00"));
    m.commit();
    // Taken after the fields are filled, since this image is the old side of each comparison.
    before_ = record_values(m);
    // The index is the number of the deduction: 5 labels DED5, the fifth character of PCNTOF and
    // the fifth four-character part of PAYEES. The padding is deliberate, because some labels trim
    // the caption and others keep its blanks.
    captions_.dname[5] = "DENTAL         ";
    captions_.dpay[3] = "Bonus     ";
  }
  void TearDown() override {
    // The tables are closed first, so that none is still open when its files are deleted.
    ws_.close_all();
    std::filesystem::remove_all(dir_);
  }
  engine::Table& mast() { return ws_[mast_]; }
  // The changes when the fields named are set to the values given.
  std::vector<Change> changes(std::initializer_list<std::pair<const char*, Value>> set) {
    // The edits go into a copy, so before_ stays the same and several calls within one test do not
    // add up.
    RecordValues after = before_;
    for (const auto& [field, v] : set) set_value(after, mast(), field, v);
    // The captions go into the field list because labels such as "DENTAL Standard Amount
    // Deduction" are built from them.
    return compare_records(compared_fields(captions_), before_, after);
  }

  std::string dir_;
  engine::Workspace ws_;
  engine::Area mast_, chgs_;
  RecordValues before_;
  Captions captions_;
};

TEST_F(ChangeLog, OneRowPerChangedValueWithItsLabelAndTexts) {
  std::vector<Change> c = changes({{"ADDRESS", Value("12 ELM DR")}});
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].label, "Employee Address");
  EXPECT_EQ(c[0].old_value, "1 OAK AVE" + std::string(21, ' '));  // the field's full width
  EXPECT_EQ(c[0].new_value, "12 ELM DR" + std::string(21, ' '));
  // A text field has no difference; the column then holds a single blank, not an empty string.
  EXPECT_EQ(c[0].differ, " ");

  // A raise from 10.00 to 12.00: two rows, each with old minus new.
  c = changes({{"PAYRATE", Value(Decimal(12))}, {"OTRATE", Value(Decimal(18))}});
  // compare_records gets just the two images, so the order of the rows comes from the list of
  // compared fields and not from the order in which the test names them.
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].label, "Employee Pay Rate");
  // Amounts are right-aligned in 15 characters with two decimals.
  EXPECT_EQ(c[0].old_value, "          10.00");
  EXPECT_EQ(c[0].new_value, "          12.00");
  // Old minus new is 10.00 - 12.00, so a raise shows as a negative number.
  EXPECT_EQ(c[0].differ, "          -2.00");
  EXPECT_EQ(c[1].label, "Employee OT Rate");
  EXPECT_EQ(c[1].differ, "          -3.00");

  // The federal part of the exemptions only.
  c = changes({{"EXEMPT", Value(" 301")}});
  // " 301" splits into federal " 3" and state "01". The state part equals the stored one, so one
  // field gives one row and not two.
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].label, "Federal WH Exemption");
  EXPECT_EQ(c[0].old_value, "01");
  EXPECT_EQ(c[0].new_value, " 3");

  // Nothing changed, nothing logged.
  EXPECT_TRUE(changes({{"ADDRESS", Value("1 OAK AVE")}, {"PAYRATE", Value(Decimal(10))}}).empty());
}

// Covers the fields whose logged text is not simply the stored value: codes spelled out, logicals
// as YES or NO, and long fields split into parts that are compared one by one. In PAYEES "
// 0002" the first four characters are still blank, so the second part alone gives a row. No
// caption is set for it, hence the label " Pay to Agency". A code without a text, such as accrual
// method Q, is logged as a blank.
TEST_F(ChangeLog, CodedLogicalDateAndPartTexts) {
  struct Case {
    const char* field;
    Value value;
    std::string label, old_text, new_text;
  } cases[] = {
      {"PRT_VAC_T", Value("P"), "VACATION Accrual Method", "(N)EVER", "(P)ER PAYCHECK"},
      {"PRT_VAC_T", Value("Q"), "VACATION Accrual Method", "(N)EVER", " "},
      {"EICTABLE", Value("N"), "Earned Income Credit Qualification", " ", "None of The Above"},
      {"TIPPED", Value(true), "TIPPED Employee", "NO", "YES"},
      {"STATUTORY", Value(true), "Statutory Employee", "NO", "YES"},
      {"ENDDATE", Value("06/30/26"), "Employee TERMINATION DATE", "        ", "06/30/26"},
      {"DED5", Value(Decimal(25)), "DENTAL Standard Amount Deduction", "           0.00", "          25.00"},
      {"PCNTOF", Value("    P"), "Deduction type for: DENTAL", " ", "P"},
      {"PAYEES", Value("    0002"), " Pay to Agency", "    ", "0002"},
      {"PAYRATE3", Value(Decimal(7)), "Bonus     ", "           0.00", "           7.00"},
      {"HOURS3", Value(Decimal(2)), "Bonus Fixed Hrs/Units", "           0.00", "           2.00"},
      {"TAXOPTIONS", Value(" Y"), "Exempt from FICA Tax", " ", "Y"},
      {"DP1", Value("FIRST NATIONAL BANK  121000358 0010199999        C 100     0.00"),
       "Dir. Dep 1st Employee Account No.", "0010177123       ", "0010199999       "},
  };
  for (const Case& k : cases) {
    std::vector<Change> c = changes({{k.field, k.value}});
    // Stops the test when the count is wrong, because c[0] below would not exist in an empty list.
    ASSERT_EQ(c.size(), 1u) << k.field;
    EXPECT_EQ(c[0].label, k.label) << k.field;
    EXPECT_EQ(c[0].old_value, k.old_text) << k.field;
    EXPECT_EQ(c[0].new_value, k.new_text) << k.field;
  }
  // The agency parts' labels take the caption as stored, padding and all.
  EXPECT_EQ(changes({{"PAYEES", Value(std::string(16, ' ') + "0003")}})[0].label,
            "DENTAL          Pay to Agency");
  // Numbers are compared in cents: a change of an accrual rate below a cent is not logged.
  EXPECT_TRUE(changes({{"VAC_HR_RT", Value(Decimal::from_units(390, 4))}}).empty());
  // The difference only for the fields that carry one.
  EXPECT_EQ(changes({{"VACPRIOR", Value(Decimal(8))}})[0].differ, " ");
  // 0.00 - 5.00 gives -5.00, whereas VACPRIOR, also a number, leaves the column blank. Being
  // numeric is therefore not enough to get a difference.
  EXPECT_EQ(changes({{"USADD", Value(Decimal(5))}})[0].differ, "          -5.00");
}

TEST_F(ChangeLog, WriteChgAppendsTheRowAsSaved) {
  // The image is given a name that the master table does not hold, which proves that the row takes
  // its name from the saved values passed in.
  RecordValues saved = before_;
  set_value(saved, mast(), "NAME", Value("SMITH, ANNE"));
  // 70 characters against the 60 of OLDVALUE, to exercise the cut.
  Change c{"Employee Address", std::string(70, 'o'), "new", " "};
  uint32_t recno = 0;
  ASSERT_TRUE(WRITE_CHG(ws_, chgs_, saved, c, {"ADMIN", "2001:db8::1"}, &recno));
  engine::Table& t = ws_[chgs_];
  // WRITE_CHG reports the number of the row it appended; going there makes the checks independent
  // of where the table was left.
  t.go_to(recno);
  EXPECT_EQ(t.get_string("EMP_NO"), "0101");
  // Eleven characters are compared, so the old name, "SMITH, ANN" and a blank, would not match.
  EXPECT_EQ(std::string(t.get_string("NAME")).substr(0, 11), "SMITH, ANNE");
  EXPECT_EQ(t.get_number("DEPT"), Decimal(3));
  EXPECT_EQ(t.get_string("SSN"), "102-93-8475");
  EXPECT_EQ(std::string(t.get_string("USRNAME")).substr(0, 5), "ADMIN");
  EXPECT_EQ(t.get_string("WAGO_WEB"), "W");
  EXPECT_EQ(t.get_date("DATECHG"), engine::Date::today());
  EXPECT_EQ(t.get_string("TIMECHG").size(), 8u);
  EXPECT_EQ(t.get_string("TIMECHG")[2], ':');
  // Texts longer than the desktop's columns are cut, never refused.
  EXPECT_EQ(t.get_string("OLDVALUE"), std::string(60, 'o'));
  // The address of the user follows the label in parentheses. Label, blank, address and closing
  // blank make 31 characters.
  EXPECT_EQ(std::string(t.get_string("DESCRIPT")).substr(0, 31), "Employee Address (2001:db8::1) ");
  // The appended row must be left unlocked, or other users of the log would be held up.
  EXPECT_FALSE(t.is_locked(recno));

  // A placeholder SSN is written as blanks.
  set_value(saved, mast(), "SSN", Value("--"));
  ASSERT_TRUE(WRITE_CHG(ws_, chgs_, saved, c, {"ADMIN", "127.0.0.1"}, &recno));
  t.go_to(recno);
  EXPECT_EQ(t.get_string("SSN"), std::string(11, ' '));
}

// A scrambled user name comes back plain, and text that was not scrambled, such as ACCESS-CODE,
// comes back unchanged.
TEST(ChangeLogUser, PlainNamesOfTheSignIn) {
  EXPECT_EQ(change_user_name(common::WEBENCRYPT("ADMIN")), "ADMIN");
  EXPECT_EQ(change_user_name(common::WEBENCRYPT("ANN")), "ANN");
  EXPECT_EQ(change_user_name("ACCESS-CODE"), "ACCESS-CODE");
}

}  // namespace
