/*
 * Checks how `Date` reads typed and stored text, prints it back and counts days. A text that names
 * no real day gives the blank date, which prints as spaces, so the tables expect spaces where
 * input is refused.
 */
#include "engine/date.h"

#include <gtest/gtest.h>

using engine::Date;

namespace {

// A two-digit year lands in the hundred years that start at the epoch: with 1990, 90 is 1990 but
// 89 is 2089. Four-digit years ignore it.
TEST(Date, CtodReadsWithTheEpoch) {
  struct Case {
    const char* text;
    int epoch;
    const char* dtos;
  } cases[] = {
      {"01/15/24", 1990, "20240115"},   {"12/31/89", 1990, "20891231"},   {"01/01/90", 1990, "19900101"},
      {"06/30/99", 1990, "19990630"},   {"1/5/24", 1990, "20240105"},     {"02/29/24", 1990, "20240229"},
      {"02/29/23", 1990, "        "},   {"13/01/24", 1990, "        "},   {"00/10/24", 1990, "        "},
      {"  /  /  ", 1990, "        "},   {"", 1990, "        "},           {"garbage", 1990, "        "},
      {"01/15/2024", 1990, "20240115"}, {"01/15/1985", 1990, "19850115"}, {"01/15/50", 1950, "19500115"},
      {"01/15/49", 1950, "20490115"},   {"04-30-24", 1990, "20240430"},   {"04/31/24", 1990, "        "},
      {"01/15/24x", 1990, "        "},
  };
  for (const auto& c : cases) EXPECT_EQ(Date::ctod(c.text, c.epoch).dtos(), c.dtos) << c.text;
}

TEST(Date, TextFormsAndArithmetic) {
  Date d = Date::from_ymd(2024, 2, 28);
  EXPECT_EQ(d.dtoc(), "02/28/24");
  EXPECT_EQ((d + 1).dtos(), "20240229");
  EXPECT_EQ((d + 2).dtos(), "20240301");
  // 28 February is day 59 of its year, so this steps back to the last day of 2023.
  EXPECT_EQ((d - 59).dtos(), "20231231");
  EXPECT_EQ(Date::from_ymd(2024, 3, 1) - Date::from_ymd(2023, 3, 1), 366);
  EXPECT_EQ(Date().dtoc(), "  /  /  ");
  EXPECT_EQ(Date().dtos(), "        ");
  // Blank stays blank under arithmetic, and sorts before real dates.
  EXPECT_TRUE((Date() + 5).blank());
  EXPECT_TRUE(Date() < Date::from_ymd(1900, 1, 1));
  EXPECT_EQ(Date::from_dtos("19991231").dtoc(), "12/31/99");
  EXPECT_TRUE(Date::from_dtos("        ").blank());
  EXPECT_TRUE(Date::from_dtos("20241301").blank());
  EXPECT_EQ(Date::from_ymd(2000, 2, 29).day(), 29);
  EXPECT_TRUE(Date::from_ymd(1900, 2, 29).blank());
}

}  // namespace
