// The direct-deposit text: every column read back as written, the save rules, and the
// server's refusal of routing and account numbers that would break the columns or the bank.
#include "employees/deposit.h"

#include <gtest/gtest.h>

namespace {

using namespace employees;

// Posted values pass through stored_values, deposit_text and read_deposit, and then through the
// first two again. The bank name fills its 20 columns exactly, so a width that is off by one would
// shift everything after it.
TEST(DepositText, EveryColumnRoundTrips) {
  Deposit posted{"CITY SAVINGS BANK 12", "121000358", "00123456", "c", "100", "0"};
  Deposit stored = stored_values(posted);
  std::string text = deposit_text(stored);
  // The offsets below count on the full width, and substr throws when its start lies beyond the
  // end of the text.
  ASSERT_EQ(text.size(), DEPOSIT_WIDTH);
  EXPECT_EQ(text, "CITY SAVINGS BANK 12 121000358 00123456          C 100     0.00");
  // Columns 1-20, 22-30, 32-48, 50, 52-54, 56-63; blanks in 21, 31, 49, 51 and 55.
  EXPECT_EQ(text.substr(0, 20), "CITY SAVINGS BANK 12");
  // Offsets count from 0, so column 22 is offset 21.
  EXPECT_EQ(text.substr(21, 9), "121000358");
  // The account number is text: its leading zeros stay and it is padded on the right to 17.
  EXPECT_EQ(text.substr(31, 17), "00123456         ");
  EXPECT_EQ(text.substr(49, 1), "C");
  EXPECT_EQ(text.substr(51, 3), "100");
  EXPECT_EQ(text.substr(55, 8), "    0.00");
  for (size_t blank : {20u, 30u, 48u, 50u, 54u}) EXPECT_EQ(text[blank], ' ') << blank;
  Deposit back = read_deposit(text);
  EXPECT_EQ(back.bank, stored.bank);
  EXPECT_EQ(back.routing, "121000358");
  EXPECT_EQ(back.account, stored.account);
  EXPECT_EQ(back.type, "C");
  EXPECT_EQ(back.percent, "100");
  EXPECT_EQ(back.amount, "    0.00");
  // Saving a row that was read back must not alter it: the save rules leave values that are
  // already in stored form as they are.
  EXPECT_EQ(deposit_text(stored_values(back)), text);

  // The Part's own row: a 14-character name, type c, percent 100, amount 0.
  Deposit p{"FIRST NATIONAL", "121000358", "ABC12345", "c", "100", "0"};
  // The 14-character name gets 6 blanks to fill its column and one more as separator, so 7 blanks
  // stand before the routing number.
  EXPECT_EQ(deposit_text(stored_values(p)),
            "FIRST NATIONAL       121000358 ABC12345          C 100     0.00");
}

TEST(DepositText, SaveRules) {
  struct Case {
    Deposit posted;
    std::string text;
  } cases[] = {
      // An empty row.
      {{"", "", "", "", "", ""}, std::string(53, ' ') + "0" + std::string(5, ' ') + "0.00"},
      // Leading "*" as a blank, the first "_" of the name as a blank, the type's rules.
      {{"*BANK_OF_X", "*", "*12", "*", "33.6", "12.5"},
       " BANK OF_X          " + std::string(" ") + std::string(9, ' ') + " " + " 12" + std::string(14, ' ') +
           "   " + " 34" + " " + "   12.50"},
      {{"B", "", "", "s", "0", "1250.5"},
       "B" + std::string(19, ' ') + " " + std::string(9, ' ') + " " + std::string(17, ' ') +
           " S   0  1250.50"},
      {{"B", "", "", "x", "abc", "1,250.50"},
       "B" + std::string(19, ' ') + " " + std::string(9, ' ') + " " + std::string(17, ' ') +
           " x   0  1250.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(deposit_text(stored_values(c.posted)), c.text) << c.posted.bank;
  // Reading a blank text: 0 and 0.00.
  Deposit blank = read_deposit("");
  // A text shorter than the columns is read without failing, and its numbers equal those of an
  // empty row.
  EXPECT_EQ(blank.percent, "  0");
  EXPECT_EQ(blank.amount, "    0.00");
}

TEST(DepositText, RoutingAndAccountNumbersTheServerRefuses) {
  // The digits are weighted 3, 7, 1 in turn and the sum must be a multiple of 10. For 121000358
  // that is 3+14+1+0+0+0+9+35+8 = 70; ending in 9 it would be 71, which is refused below.
  EXPECT_TRUE(aba_valid("121000358"));
  EXPECT_TRUE(aba_valid("011000015"));
  EXPECT_FALSE(aba_valid("121000359"));
  EXPECT_FALSE(aba_valid("12100035"));
  EXPECT_FALSE(aba_valid("12100035A"));
  // The problems are looked for in the values after stored_values, so that function must leave
  // overlong text uncut: an 18-character account number has to arrive whole to be refused. A blank
  // routing number is accepted, and a 17-character account number is just within the limit.
  struct Case {
    Deposit posted;
    std::string problem;  // "" for none
  } cases[] = {
      {{"BANK", "121000358", "12345678901234567", "C", "50", "0"}, ""},
      {{"BANK", "", "", "", "0", "0"}, ""},
      {{"BANK", "121000359", "123", "C", "0", "0"}, "The routing number is not a valid 9-digit bank number."},
      {{"BANK", "12100035", "123", "C", "0", "0"}, "The routing number is not a valid 9-digit bank number."},
      {{"BANK", "1210003580", "123", "C", "0", "0"},
       "The routing number is not a valid 9-digit bank number."},
      {{"BANK", "121000358", "123456789012345678", "C", "0", "0"},
       "The account number has more than 17 characters."},
      {{"BANK", "121000358", "12\t45", "C", "0", "0"},
       "The account number holds a character that is not allowed."},
      {{"A BANK NAME OF 21 CHR", "121000358", "1", "C", "0", "0"},
       "The bank name has more than 20 characters."},
      {{"BANK", "121000358", "1", "CS", "0", "0"}, "The account type is more than one character."},
      {{"BANK", "121000358", "1", "C", "101", "0"}, "The percent of the deposit must be from 0 to 100."},
      {{"BANK", "121000358", "1", "C", "-1", "0"}, "The percent of the deposit must be from 0 to 100."},
      {{"BANK", "121000358", "1", "C", "0", "100000"},
       "The amount of the deposit must be from 0 to 99999.99."},
      {{"BANK", "121000358", "1", "C", "0", "-5"}, "The amount of the deposit must be from 0 to 99999.99."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(deposit_problem(stored_values(c.posted)).value_or(""), c.problem)
        << c.posted.routing << "/" << c.posted.account;
  // 60 and 40 make exactly 100, which still fits; the third row brings the sum to 101.
  std::vector<Deposit> rows = {stored_values({"A", "", "", "", "60", "0"}),
                               stored_values({"B", "", "", "", "40", "0"})};
  EXPECT_TRUE(percents_fit(rows));
  rows.push_back(stored_values({"C", "", "", "", "1", "0"}));
  EXPECT_FALSE(percents_fit(rows));
}

}  // namespace
