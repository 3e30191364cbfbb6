// The employee pages' field rules, case by case: what a posted value stores, and when the
// stored value stays.
#include "employees/fieldrules.h"

#include <gtest/gtest.h>

namespace {

using namespace employees;
using engine::Decimal;

// An empty optional means that the stored value stays and prints as "keep". The brackets set a
// stored empty text, "[]", apart from that and make blanks visible.
std::string opt(const std::optional<std::string>& v) { return v ? "[" + *v + "]" : "keep"; }
std::string opt(const std::optional<Decimal>& v) { return v ? v->to_string() : "keep"; }
std::string opt(const std::optional<char>& v) { return v ? std::string(1, *v) : "keep"; }

// Both rules trim the text and clear it on a leading "?", but question_blank keeps underscores
// where text_rule turns them into blanks. The "?" is looked for before trimming, so " ?x" is
// ordinary text.
TEST(FieldRules, Texts) {
  struct Case {
    std::string posted, text, question;
  } cases[] = {
      {"  12 Oak_Ave  ", "12 Oak Ave", "12 Oak_Ave"},
      {"?", "", ""},
      {"?anything", "", ""},
      {"", "", ""},
      {"a_b_c", "a b c", "a_b_c"},
      {" ?x", "?x", "?x"},  // only a leading "?" counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_rule(c.posted), c.text) << c.posted;
    EXPECT_EQ(question_blank(c.posted), c.question) << c.posted;
  }
  EXPECT_EQ(name_rule(" Smith ", " john "), "SMITH, JOHN");
  EXPECT_EQ(split_name("SMITH, JOHN Q").last, "SMITH");
  EXPECT_EQ(split_name("SMITH, JOHN Q").first, "JOHN Q");
  // The split is at the first comma, so later commas stay in the first name. The part in
  // parentheses is dropped from the last name here, but stays when there is no comma, as in the
  // next case.
  EXPECT_EQ(split_name("DOE (JR), JANE, X").first, "JANE, X");
  EXPECT_EQ(split_name("CHER (SINGER)").last, "CHER (SINGER)");
  EXPECT_EQ(split_name("CHER (SINGER)").first, "");
  EXPECT_TRUE(holds_letter("12a"));
  EXPECT_TRUE(holds_letter("Z"));
  EXPECT_FALSE(holds_letter("1,250.00 -"));
  EXPECT_FALSE(holds_letter("\xE9"));  // only the Latin letters count
}

// The digits are collected, cut to nine and split 3-2-4, and the result is padded to 11
// characters. With too few digits the dashes still appear: 1234 gives 123, 4 and nothing, so
// "123-4-" and five blanks. Without a digit the field becomes blank.
TEST(FieldRules, SocialSecurityNumbers) {
  struct Case {
    std::string posted, stored;
  } cases[] = {
      {"102938475", "102-93-8475"},
      {"102 93 8475", "102-93-8475"},
      {"102-93-8475", "102-93-8475"},
      {"1029384751234", "102-93-8475"},
      {"12", "12--       "},
      {"1234", "123-4-     "},
      {"", "           "},
      {"none", "           "},
      {"--", "           "},
  };
  for (const Case& c : cases) EXPECT_EQ(ssn_rule(c.posted), c.stored) << c.posted;
  EXPECT_TRUE(ssn_placeholder("--         "));
  EXPECT_TRUE(ssn_placeholder("   -  -    "));
  // A placeholder needs its dashes; a wholly blank field does not count as one.
  EXPECT_FALSE(ssn_placeholder("           "));
  // A number starting with "--" is shown as empty even when digits follow.
  EXPECT_EQ(ssn_shown("--1-2-3"), "");
  EXPECT_EQ(ssn_shown("   -  -    "), "");
  EXPECT_EQ(ssn_shown("102-93-8475"), "102-93-8475");
  EXPECT_FALSE(has_digit("abc-de"));
  EXPECT_TRUE(has_digit("abc-d1"));
}

// A letter anywhere refuses the number, so the stored one stays, while an empty post stores 0.
// Commas are dropped, and reading stops at a second point: 1.2.3 gives 1.2.
TEST(FieldRules, Numbers) {
  struct Case {
    std::string posted, rule;
  } cases[] = {
      {"12.50", "12.50"}, {"1,250.00", "1250.00"}, {"", "0"},        {"  7", "7"},     {"12a", "keep"},
      {"abc", "keep"},    {"-3.5", "-3.5"},        {"4.5x", "keep"}, {"4.5 %", "4.5"}, {"1.2.3", "1.2"},
  };
  for (const Case& c : cases) EXPECT_EQ(opt(number_rule(c.posted)), c.rule) << c.posted;
}

// The federal part comes first, and each number is right-aligned in two characters: 3 and 10 give
// " 310". A "?" stands for two blanks, but an empty post adds nothing, so 1 with an empty state
// gives just " 1". A letter or a third digit in a part keeps the stored value.
TEST(FieldRules, Exemptions) {
  struct Case {
    std::string federal, state, result;
  } cases[] = {
      {"3", "10", "[ 310]"}, {"01", "01", "[0101]"}, {"? ", "2", "[   2]"},
      {"?", "?", "[    ]"},  {"", "", "[]"},         {"1a", "2", "keep"},
      {"100", "10", "keep"}, {"99", "99", "[9999]"}, {"1", "", "[ 1]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opt(exemption_rule(c.federal, c.state)), c.result) << c.federal << "/" << c.state;
  // Blanks are shown as "? ", which exemption_rule turns back into two blanks when the page is
  // posted unchanged.
  EXPECT_EQ(exemption_shown("  "), "? ");
  EXPECT_EQ(exemption_shown(" 3"), " 3");
}

// This is a check of form and ranges, not of the calendar: 02/30/24 passes because the day is not
// held against the month. Blank dates pass too. Callers that need a real day must test for it
// afterwards, as the DateRule cases expect.
TEST(FieldRules, CheckGoodDate) {
  struct Case {
    std::string text;
    bool good;
  } cases[] = {
      {"  /  /  ", true},   {"  -  -  ", true},    {"01/15/24", true},    {"12/31/99", true},
      {"13/01/20", false},  {"00/10/20", false},   {" 1/10/20", false},   {"01/32/20", false},
      {"01/00/20", false},  {"01/1 /20", false},   {"01/15/00", false},   {"01/15/2 ", false},
      {"01/15/2024", true}, {"01/15/1899", false}, {"01/15/0000", false}, {"01/15/20 4", false},
      {"02/30/24", true},   {"1*/01/20", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CHECK_GOOD_DATE(c.text), c.good) << c.text;
}

// The same text can end differently depending on what is stored. 13/01/20 leaves a valid stored
// date alone, but sets the blank date where none was stored. An accepted date is rewritten as
// two-digit month, day and year, so 2/1/2024 becomes 02/01/24.
TEST(FieldRules, DateRule) {
  struct Case {
    std::string posted, stored, result;
  } cases[] = {
      // A valid stored date.
      {"02/01/24", "01/15/24", "[02/01/24]"},
      {"2/1/2024", "01/15/24", "[02/01/24]"},
      {"13/01/20", "01/15/24", "keep"},
      {"  /  /  ", "01/15/24", "[  /  /  ]"},
      {"  /  /    ", "01/15/24", "[  /  /  ]"},
      {"", "01/15/24", "[  /  /  ]"},
      {"02/30/24", "01/15/24", "keep"},  // passes the check, but no such day
      {"1*/01/20", "01/15/24", "keep"},
      {"Jan 2", "01/15/24", "keep"},
      // No valid date stored: any text that reads as a date, else the blank date.
      {"03/04/05", "  /  /  ", "[03/04/05]"},
      {"3-4-2005", "        ", "[03/04/05]"},
      {"13/01/20", "  /  /  ", "[  /  /  ]"},
      {"02/30/24", "garbage ", "[  /  /  ]"},
      {"x", "  /  /  ", "keep"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opt(date_rule(c.posted, c.stored)), c.result) << c.posted << " on " << c.stored;
  // A new record has no stored value to keep, so the second argument is the result whenever the
  // posted text is empty or gives no real date.
  EXPECT_EQ(new_date_rule("", "07/04/26"), "07/04/26");
  EXPECT_EQ(new_date_rule("02/30/24", "07/04/26"), "07/04/26");
  EXPECT_EQ(new_date_rule("12a", std::string(BLANK_DATE)), "  /  /  ");
  EXPECT_EQ(new_date_rule("1/2/2020", "07/04/26"), "01/02/20");
}

TEST(FieldRules, EMail) {
  // An empty address is shown as a 40-character prompt: 6 for "Email:", 33 blanks and the "?".
  // email_rule has to recognize that prompt when it is posted back, or it would be stored as an
  // address.
  EXPECT_EQ(email_shown(std::string(50, ' ')), "Email:" + std::string(33, ' ') + "?");
  EXPECT_EQ(email_shown("ann@example.com   "), "ann@example.com");
  struct Case {
    std::string posted, result;
  } cases[] = {
      {"Email:" + std::string(33, ' ') + "?", "[]"},
      {"email: nothing", "[]"},
      {"?", "[]"},
      {" ann_b@example.com ", "[ann_b@example.com]"},
      {std::string(40, 'a'), "[" + std::string(40, 'a') + "]"},
      {std::string(41, 'a'), "keep"},
  };
  // The 40 is the longest address accepted; one character more keeps the stored address instead of
  // cutting the new one. Underscores stay, unlike in text_rule.
  for (const Case& c : cases) EXPECT_EQ(opt(email_rule(c.posted, 40)), c.result) << c.posted;
}

// shown gives the position of a stored code in its list, and a code the list does not know falls
// back to the first entry. The way back, from label to code, has no such fallback: an unknown
// label keeps the stored code.
TEST(FieldRules, ChoiceLists) {
  EXPECT_EQ(PAY_PERIODS.shown("T"), 4u);
  EXPECT_EQ(PAY_PERIODS.shown(""), 0u);
  EXPECT_EQ(PAY_PERIODS.shown("X"), 0u);
  EXPECT_EQ(GENDERS.shown("F"), 1u);
  EXPECT_EQ(GENDERS.shown("?"), 0u);
  EXPECT_EQ(FEDERAL_STATUS.shown("Q"), 0u);   // Married
  EXPECT_EQ(ACCRUAL_METHODS.shown("E"), 0u);  // Never
  EXPECT_EQ(ACCRUAL_METHODS.shown("P"), 3u);
  EXPECT_EQ(state_status_shown("A"), 2u);
  EXPECT_EQ(state_status_shown("B"), 1u);
  EXPECT_EQ(state_status_shown("M"), 0u);
  EXPECT_EQ(STATE_STATUS.labels[state_status_shown("A")], "H-HsHld");
  // Code A is shown under the label H-HsHld, and that label stores H, so the way back does not
  // return the A.
  EXPECT_EQ(opt(STATE_STATUS.code("H-HsHld")), "H");
  EXPECT_EQ(opt(PAY_TYPES.code("salaried")), "S");
  EXPECT_EQ(opt(PAY_TYPES.code("Weekly")), "keep");
  EXPECT_EQ(opt(PAY_PERIODS.code("")), "keep");
  // An end date that is a real day decides the period: it gives T even with a period name that is
  // not in the list. 06/31/26 is no such day and x6/30/26 does not read as a date, so there the
  // posted period counts.
  struct Case {
    std::string period, end_date, result;
  } cases[] = {
      {"Weekly", "06/30/26", "T"},   {"Weekly", "  /  /    ", "W"}, {"Terminated", "", "T"},
      {"Monthly", "06/31/26", "M"},  {"Inactive", "1/2/2026", "T"}, {"Nonsense", "", "keep"},
      {"Nonsense", "06/30/26", "T"}, {"BiWeekly", "x6/30/26", "B"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opt(period_rule(c.period, c.end_date)), c.result) << c.period << " " << c.end_date;
}

}  // namespace
