// Gross pay, taxable wages and the termination-check taxes, on figures alone.
#include <gtest/gtest.h>

#include "payroll/paycalc.h"
#include "payroll/picture.h"

namespace payroll {
namespace {

Decimal D(const char* text) { return *Decimal::parse(text); }

Paycheck hourly(const char* rate, const char* hours, const char* ot = "0") {
  Paycheck p;
  p.paytype = "H";
  p.payrate = D(rate);
  p.hours = D(hours);
  p.hrsot = D(ot);
  return p;
}

TEST(CalcGross, HourlyPayRoundsHalfAwayFromZero) {
  Company co;
  Paycheck p = hourly("12.50", "40", "2.5");
  p.otrate = D("99");  // the row's own overtime rate plays no part
  p.hrsdt = D("1.5");
  EXPECT_EQ(calc_gross(p, co), D("546.88") + D("37.50"));
  EXPECT_EQ(p.regpay, D("500.00"));
  EXPECT_EQ(p.otpay, D("46.88"));  // 12.50 x 2.5 x 1.5 = 46.875
  EXPECT_EQ(p.dtpay, D("37.50"));
  EXPECT_EQ(p.gross.to_fixed(2), "584.38");
}

TEST(CalcGross, ExtraPayProductsAndTheirFallbacks) {
  Company co;
  Paycheck p;
  p.paytype = "S";
  p.regpay = D("1000.00");
  p.hours = D("80");  // a salaried row keeps its salary
  p.payrate = D("12.345");
  p.units[3] = D("0.5");
  p.rate[3] = D("10.05");  // 5.025 -> 5.03, not binary 5.02
  p.pay[4] = D("75.00");   // no units: the amount entered stays
  p.units[5] = D("3");
  p.rate[5] = D("10");
  p.pay[5] = D("99");  // units x rate wins over what was there
  p.units_oth = D("2");
  p.rate_oth = D("1.115");
  p.vachrs = D("8");
  p.vacrate = D("15.125");
  p.holpay = D("12.00");
  p.cash_tips = D("10.10");
  p.chrg_tips = D("5.05");
  p.tips = D("1");  // replaced by cash + charged
  EXPECT_EQ(calc_gross(p, co).to_fixed(2), "1260.41");
  EXPECT_EQ(p.regpay, D("1000.00"));
  EXPECT_EQ(p.pay[3], D("5.03"));
  EXPECT_EQ(p.pay[4], D("75.00"));
  EXPECT_EQ(p.pay[5], D("30"));
  EXPECT_EQ(p.other, D("2.23"));  // 2.23
  EXPECT_EQ(p.vac, D("121.00"));
  EXPECT_EQ(p.tips, D("15.15"));
}

TEST(CalcGross, OnlyIncomeDeductionsEnterTheGross) {
  Company co;
  co.type[1] = 'I';
  co.type[2] = 'D';
  co.type[3] = 'M';
  co.type[4] = ' ';
  Paycheck p = hourly("10", "10");
  p.ded[1] = D("50");
  p.ded[2] = D("7");
  p.ded[3] = D("8");
  p.ded[4] = D("9");
  EXPECT_EQ(CALC2DED(p, co), D("50"));
  EXPECT_EQ(calc_gross(p, co), D("150"));
  EXPECT_EQ(pay_items(p), D("100"));
}

TEST(Taxable, BlockOffsetsPerTax) {
  const int offsets[] = {0, 0, 24, 48, 72, 96, 120, 120, 144, 120, 120, 120};
  for (int tax = 1; tax <= 11; ++tax) EXPECT_EQ(tax_block_offset(tax), offsets[tax]) << tax;
}

struct TaxCase {
  const char* what;
  int tax;
  const char* taxoptions;
  std::string pgmoptions;
  const char* wages;
};

TEST(Taxable, DeductionKindsFlagsAndExemptions) {
  Company co;
  co.type[1] = 'I';
  co.type[2] = 'D';
  co.type[3] = 'M';
  co.type[4] = 'X';
  Paycheck p = hourly("10", "100");
  p.regpay = D("1000");
  p.cash_tips = D("20");
  p.chrg_tips = D("30");
  p.tips = D("999");  // the tips count as cash + charged, not as stored
  p.pay[3] = D("100");
  p.ded[1] = D("50");
  p.ded[2] = D("40");
  p.ded[3] = D("5");
  p.ded[4] = D("70");  // an ordinary deduction never changes the wages

  std::string none(240, 'N');
  std::string fica = none;
  fica[24 + 1 - 1] = 'Y';  // FICA flag 1: the income slot is not FICA wages
  fica[24 + 2 - 1] = 'Y';  // FICA flag 2: the "D" slot comes off
  std::string extra = none;
  extra[144 + 19 - 1] = 'Y';  // SDI flag 19: extra pay 3 is not SDI wages

  const TaxCase cases[] = {
      {"plain", 2, "NNNNNNNNNNN", none, "1205"},   // 1000+50 tips+100 +50 I +5 M
      {"flags", 2, "NNNNNNNNNNN", fica, "1115"},   // I left out, D taken off
      {"exempt", 2, "NYNNNNNNNNN", none, "1050"},  // no I/M, extra pay off
      {"other tax flags", 1, "NNNNNNNNNNN", fica, "1205"},
      {"sdi extra pay", 8, "NNNNNNNNNNN", extra, "1105"},
      {"short options", 8, "NNNNNNNNNNN", std::string(30, 'Y'), "1205"},
      {"short taxoptions", 8, "NY", none, "1205"},
  };
  for (const TaxCase& c : cases) {
    Employee e;
    e.found = true;
    e.taxoptions = c.taxoptions;
    co.pgmoptions = c.pgmoptions;
    EXPECT_EQ(NEW_CALC_TAXABLE(p, e, co, c.tax), D(c.wages)) << c.what;
  }
}

TEST(Taxable, FicaExemptEmployeeKeepsOtherItems) {
  // An employee exempt from FICA with an "I" deduction of 50 and extra pay 3 of 100:
  // FICA wages are the other items minus the 100, without the 50.
  Company co;
  co.type[1] = 'I';
  co.pgmoptions = std::string(240, 'N');
  Employee e;
  e.found = true;
  e.taxoptions = "NY";
  Paycheck p;
  p.regpay = D("800");
  p.pay[3] = D("100");
  p.ded[1] = D("50");
  EXPECT_EQ(NEW_CALC_TAXABLE(p, e, co, kTaxFica), D("800"));
}

TEST(Termination, TaxesOfAThousand) {
  Company co;
  Employee e;
  e.found = true;
  Paycheck p;
  p.regpay = D("1000.00");
  TerminationTaxes t = termination_taxes(p, e, co);
  EXPECT_EQ(t.fica.to_fixed(2), "62.00");
  EXPECT_EQ(t.mdcare.to_fixed(2), "14.50");
  EXPECT_EQ(t.sdi.to_fixed(2), "9.00");

  p.regpay = D("1234.57");  // 76.54334, 17.901265, 11.11113
  t = termination_taxes(p, e, co);
  EXPECT_EQ(t.fica.to_fixed(2), "76.54");
  EXPECT_EQ(t.mdcare.to_fixed(2), "17.90");
  EXPECT_EQ(t.sdi.to_fixed(2), "11.11");
}

TEST(Switches, OneLogicalPerCharacter) {
  EXPECT_EQ(FX_READSWITCH("YNyY "), (std::vector<bool>{true, false, false, true, false}));
  EXPECT_TRUE(FX_READSWITCH("").empty());
}

TEST(Picture, Formats) {
  struct Case {
    const char* value;
    const char* pic;
    const char* out;
  } cases[] = {
      {"46.875", "#####.##", "   46.88"},
      {"1234.5", "###,###.##", "  1,234.50"},
      {"123456.78", "###,###.##", "123,456.78"},
      {"-234", "###,###.##", "   -234.00"},
      {"-1234", "###,###.##", " -1,234.00"},
      {"0", "###,###.##", "      0.00"},
      {"0.5", "###.##", "  0.50"},
      {"1234567", "###,###.##", "***,***.**"},
      {"-123456", "###,###.##", "***,***.**"},
      {"40", "###.##", " 40.00"},
      {"2.005", "####.##", "   2.01"},
      {"-0.004", "#####.##", "    0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(picture(D(c.value), c.pic), c.out) << c.value << " " << c.pic;
}

}  // namespace
}  // namespace payroll
