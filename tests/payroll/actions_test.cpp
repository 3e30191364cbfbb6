// The action programs' rules on their own: the lines of the detailed report and the
// paycheck an added employee gets.
#include "payroll/lineitemview.h"
#include "payroll/row_actions.h"
#include "tests/payroll/grid_fixture.h"

namespace payroll::test {
namespace {

Company company() {
  Company co;
  co.dpay[3] = "BONUS";
  co.dname[1] = "401K";
  co.dname[2] = "UNIFORM";
  return co;
}

Employee master(const char* payrate) {
  Employee e;
  e.found = true;
  e.emp_no = "0101";
  e.name = "BAKER, MARY";
  e.paytype = "H";
  e.payrate = D(payrate);
  return e;
}

std::vector<std::string> labels(const DetailBlock& b) {
  std::vector<std::string> v;
  for (const PayLine& l : b.pay) v.push_back(l.label);
  return v;
}

TEST(DetailBlock, LinesComeInTheirOrderWithTheMastersRates) {
  Paycheck p;
  p.name = "BAKER, MARY                   ";
  p.ssno = "123-45-6789";
  p.paytype = "H";
  p.payrate = D("20");
  p.hours = D("10");
  p.regpay = D("200");
  p.hrsot = D("2");
  p.otpay = D("60");
  p.units[3] = D("1");
  p.rate[3] = D("50");
  p.pay[3] = D("50");
  p.pay[5] = D("5");
  p.comment = "MILEAGE ";
  p.other = D("7");
  p.hrsdt = D("1");
  p.dtpay = D("40");
  p.ded[1] = D("12");
  p.ded[2] = D("-3");
  const DetailBlock b = detail_block(p, master("20"), company());
  EXPECT_EQ(b.heading, "BAKER, MARY ( XXX-XX-6789)");
  EXPECT_EQ(labels(b), (std::vector<std::string>{"Regular Hours", "OT Hours", "BONUS", "PAY5", "MILEAGE",
                                                 "Double Time"}));
  EXPECT_EQ(b.pay[1].rate, D("30"));  // the master's rate and a half
  EXPECT_EQ(b.pay[1].amount, D("60"));
  EXPECT_EQ(b.pay[5].rate, D("40"));  // twice the paycheck's own rate
  ASSERT_EQ(b.ded.size(), 2u);
  EXPECT_EQ(b.ded[0].name, "401K");
  // Hours, overtime hours, the amounts of the other lines and the deductions.
  EXPECT_EQ(b.sum, D("10") + D("2") + D("50") + D("5") + D("7") + D("40") + D("12") - D("3"));
}

TEST(DetailBlock, AnEmployeeMissingFromTheMasterAndASalaryWithHours) {
  Paycheck p;
  p.paytype = "H";
  p.hours = D("8");
  p.ded[1] = D("4");
  Employee none;
  DetailBlock b = detail_block(p, none, company());
  ASSERT_EQ(b.pay.size(), 1u);
  EXPECT_EQ(b.pay[0].rate, D("1"));
  EXPECT_EQ(b.pay[0].amount, D("8"));
  EXPECT_TRUE(b.ded.empty());  // no percentage or rate to show
  EXPECT_EQ(b.sum, D("12"));

  // A salaried paycheck that carries the master's standing hours: its salary, never the
  // salary times the hours.
  Paycheck s;
  s.paytype = "S";
  s.hours = D("80");
  s.regpay = D("2000");
  s.payrate = D("2000");
  Employee e = master("2000");
  e.paytype = "S";
  b = detail_block(s, e, company());
  ASSERT_EQ(labels(b), (std::vector<std::string>{"Salary"}));
  EXPECT_EQ(b.pay[0].amount, D("2000"));
  EXPECT_EQ(b.sum, D("2000"));

  EXPECT_FALSE(detail_block(Paycheck{}, e, company()).listed());
}

TEST(AppendedPaycheck, TheMastersStandingPayWithoutHoursAndWithCappedDeductions) {
  Employee e = master("20");
  e.otrate = D("33");
  e.hours_n[1] = D("40");
  e.hours_n[2] = D("2");
  e.pcntof = "AA ";
  e.ded[1] = D("50");
  e.lmt[1] = D("500");
  e.tdate[1] = D("480");
  e.ded[2] = D("25");
  e.ded[3] = D("9");  // no method: not taken
  e.cash_tips = D("5");
  e.tips = D("5");
  PeriodRequest period;
  period.paydate = "01/22/26";
  period.filter = "W";
  const Paycheck p = appended_paycheck(e, Decimal(12), period, RateScale{});
  EXPECT_EQ(p.hours, Decimal());
  EXPECT_EQ(p.regpay, Decimal());
  EXPECT_EQ(p.otrate, D("30"));  // the pay rate and a half, whatever the master's
  EXPECT_EQ(p.dtrate, D("40"));
  EXPECT_EQ(p.otpay, D("66"));   // the master's overtime rate times its hours
  EXPECT_EQ(p.ded[1], D("20"));  // what is left of the limit
  EXPECT_EQ(p.ded[2], D("25"));
  EXPECT_EQ(p.ded[3], Decimal());
  EXPECT_EQ(p.tips, D("5"));
  EXPECT_EQ(p.cash_tips, Decimal());
  EXPECT_EQ(p.wcid, Decimal(12));
  EXPECT_EQ(p.myfilter, "W");
  EXPECT_EQ(p.date, "01/22/26");
}

}  // namespace
}  // namespace payroll::test
