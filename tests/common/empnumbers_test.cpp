// Employee numbers and zero-padded texts.
#include "common/empnumbers.h"

#include <gtest/gtest.h>

namespace {

using engine::Decimal;

TEST(EmployeeNumbers, TheNextNumberAfterTheHighest) {
  struct Case {
    long long highest;
    // Numbering starts at 0101 however low the highest is, and after 9999 no four-digit number is
    // left, so the result is empty.
    std::string next;
  } cases[] = {{0, "0101"},   {42, "0101"},   {100, "0101"}, {101, "0102"},
               {150, "0151"}, {9998, "9999"}, {9999, ""}};
  for (const Case& c : cases) EXPECT_EQ(common::next_employee_number(c.highest), c.next) << c.highest;
}

TEST(EmployeeNumbers, Strzero) {
  EXPECT_EQ(common::STRZERO(Decimal(7), 4, 0), "0007");
  // The sign counts in the width and stands before the zeros.
  EXPECT_EQ(common::STRZERO(Decimal(-5), 4, 0), "-005");
  EXPECT_EQ(common::STRZERO(Decimal::from_units(125, 2), 6, 2), "001.25");
  // A number too wide gives stars, while a text is cut.
  EXPECT_EQ(common::STRZERO(Decimal(12345), 4, 0), "****");
  EXPECT_EQ(common::STRZERO(std::string_view(" 42"), 4, 0), "0042");
  EXPECT_EQ(common::STRZERO(std::string_view("12ab"), 3), "012");
  EXPECT_EQ(common::STRZERO(Decimal(3)), "0000000003");
}

}  // namespace
