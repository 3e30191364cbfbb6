// The rules of the new-hire report, the employee master list's totals and phone text.
#include <gtest/gtest.h>

#include "reports/masterlist.h"
#include "reports/newhire.h"

namespace reports {
namespace {

TEST(NewHires, HiredWithinSixtyOneDaysAndFirstPaidInThePayDatesMonth) {
  struct Case {
    const char* hired;
    const char* first_pay;
    const char* pay;
    bool listed;
    const char* why;
  } cases[] = {
      {"11/30/25", "01/30/26", "01/30/26", true, "61 days before the pay date"},
      {"11/29/25", "01/30/26", "01/30/26", false, "62 days before"},
      {"01/31/26", "01/30/26", "01/30/26", false, "hired after the pay date"},
      {"01/30/26", "01/30/26", "01/30/26", true, "hired on the pay date"},
      {"12/30/25", "01/02/26", "02/06/26", false, "first paid in the month before"},
      {"01/05/26", "12/19/25", "01/30/26", false, "a rehire paid before the hire month"},
      {"01/05/26", "", "01/30/26", false, "no pay history"},
      {"12/30/25", "01/02/26", "01/02/26", true, "hired in December, first paid in January"},
  };
  for (const Case& c : cases) EXPECT_EQ(is_new_hire(c.hired, c.first_pay, c.pay), c.listed) << c.why;
  EXPECT_EQ(year_month("01/30/26"), "2601");
}

TEST(NewHires, AgencyOfTheTaxState) {
  Agency ca = agency_of("CA");
  EXPECT_EQ(ca.name, "Employment Dev. Dept");
  EXPECT_EQ(ca.line2, "West Sacramento, CA 95799-7016");
  EXPECT_EQ(ca.line3, " ");
  EXPECT_EQ(ca.fax, "916-319-4400");
  EXPECT_EQ(agency_of("NV").line3, "Carson City, NV 89713-0033");
  EXPECT_EQ(agency_of("DC").fax, "(877) 892-6388");
  for (const char* none : {"HI", "SC", "AK", "", "ZZ"}) {
    Agency a = agency_of(none);
    EXPECT_EQ(a.name + a.line1 + a.line2 + a.line3 + a.fax, "     ") << none;
  }
}

TEST(MasterList, TotalsAddByLabelInTheOrderMet) {
  TotalList list;
  add_item(list, "401K", engine::Decimal(10), engine::Decimal(100));
  add_item(list, "MEDICAL", engine::Decimal(45));
  add_item(list, "401K", engine::Decimal(5), engine::Decimal(50));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].label, "401K");
  EXPECT_EQ(list[0].amount, engine::Decimal(15));
  EXPECT_EQ(list[0].ytd, engine::Decimal(150));
  EXPECT_EQ(list[1].label, "MEDICAL");
}

TEST(MasterList, PhoneText) {
  EXPECT_EQ(phone_text("916-555-1212  ", ""), "916-555-1212  ");
  EXPECT_EQ(phone_text("              ", ""), "No Phone");
  EXPECT_EQ(phone_text("   -   -      ", ""), "No Phone");
  EXPECT_EQ(phone_text("-   -123456   ", ""), "");
  EXPECT_EQ(phone_text("916-555-1212", "BANK 123"), "916-555-1212 (DIRECT DEPOSIT)");
  EXPECT_EQ(phone_text("", "BANK"), "No Phone (DIRECT DEPOSIT)");
}

}  // namespace
}  // namespace reports
