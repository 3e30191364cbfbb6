// The paychecks job cost makes of an employee's lines, for the export and for the totals
// page: a table of cases per pay kind.
#include <gtest/gtest.h>

#include "jobs/paychecks.h"

namespace jobs {
namespace {

// Amounts are written as text and read by Decimal::val, so 22.50 or 1815.00 never passes through a
// double.
Decimal d(const char* s) { return Decimal::val(s); }

// Builds one saved line of employee 0101. The job and department stay unset, so whatever a
// paycheck shows for the department has to come from the master. Tips have a field of their own
// beside the gross: a tips line of 25 passes 25 twice.
JobLine line(const char* kind, const char* units, const char* rate, const char* gross,
             const char* tips = "0") {
  JobLine l;
  l.emp_no = "0101";
  l.name = "BAKER, MARY";
  l.date = "01/22/26";
  // The two-digit code alone, as saved lines hold it, not the "(01) Regular Pay" text the page
  // posts.
  l.rate_type = kind;
  l.units = d(units);
  l.rate = d(rate);
  l.gross = d(gross);
  l.tips = d(tips);
  return l;
}

// The employee's standing figures. They differ from the units and rates on the test lines, so an
// expected value shows which of the two sources was used.
payroll::Employee master(const char* paytype = "H") {
  payroll::Employee e;
  e.found = true;
  e.emp_no = "0101";
  e.ssn = "585-91-6192";
  e.dept = Decimal(1);
  e.regionlevy = "CA";
  e.period = "W";
  e.paytype = paytype;
  // Slot 3 serves pay kind 03; the hrs_oth and othrate pair below does the same for kind 09.
  e.hours_n[3] = d("5");
  e.payrate_n[3] = d("12");
  e.hrs_oth = d("1");
  e.othrate = d("7");
  return e;
}

// In order: pay date, period end, period begin.
const Period kPeriod{"01/22/26", "01/18/26", "01/12/26"};

TEST(JobPaychecks, EachPayKindAsTheExportAndTheTotalsMakeIt) {
  using P = payroll::Paycheck;
  // One row is an employee's lines, the pay type, the purpose and the fields expected. Overtime
  // shows why the fields are spelled out: 2 hours at 22.50 and 1 at 30 become 3 hours at the last
  // rate, 90, although the lines' gross adds up to 75.
  struct Case {
    const char* what;
    std::vector<JobLine> lines;
    const char* paytype;
    PaycheckFor what_for;
    // Pointers to members let each row name just the paycheck fields it is about; fields not
    // listed are not compared.
    std::vector<std::pair<Decimal P::*, const char*>> want;
  } cases[] = {
      {"regular lines on two jobs",
       {line("01", "8", "15", "120"), line("01", "4", "15", "60")},
       "H",
       PaycheckFor::Export,
       {{&P::hours, "12"}, {&P::payrate, "15"}, {&P::regpay, "180"}, {&P::gross, "180"}}},
      {"overtime at two rates: the summed hours at the last rate",
       {line("02", "2", "22.50", "45"), line("02", "1", "30", "30")},
       "H",
       PaycheckFor::Export,
       {{&P::hrsot, "3"}, {&P::otrate, "30"}, {&P::otpay, "90"}}},
      {"a salaried regular line of gross only",
       {line("01", "0", "0", "2000")},
       "S",
       PaycheckFor::Export,
       {{&P::hours, "0"}, {&P::regpay, "2000"}, {&P::gross, "2000"}}},
      {"regular gross-only lines add up",
       {line("01", "0", "0", "100"), line("01", "0", "0", "50")},
       "H",
       PaycheckFor::Export,
       {{&P::regpay, "150"}}},
      {"other rate kinds of gross only keep the last line's gross",
       {line("12", "0", "0", "40"), line("12", "0", "0", "50")},
       "H",
       PaycheckFor::Export,
       {{&P::sick, "50"}, {&P::gross, "50"}}},
      {"cash and charge tips count once in the gross",
       {line("17", "0", "0", "30"), line("18", "0", "0", "20"), line("01", "1", "10", "10")},
       "H",
       PaycheckFor::Export,
       {{&P::cash_tips, "30"}, {&P::chrg_tips, "20"}, {&P::tips, "50"}, {&P::gross, "60"}}},
      {"tips, meals and non-cash fringe",
       {line("10", "0", "0", "25", "25"), line("11", "0", "0", "12"), line("15", "0", "0", "8")},
       "H",
       PaycheckFor::Export,
       {{&P::tips, "25"}, {&P::meals, "12"}, {&P::noncash, "8"}, {&P::gross, "45"}}},
      {"an extra kind with units and rate",
       {line("03", "2", "20", "40")},
       "H",
       PaycheckFor::Export,
       {{&P::gross, "40"}}},
      {"an extra kind of gross only takes the master's units and rate",
       {line("03", "0", "0", "75"), line("09", "0", "0", "5")},
       "H",
       PaycheckFor::Export,
       {{&P::units_oth, "1"}, {&P::rate_oth, "7"}, {&P::other, "5"}, {&P::gross, "80"}}},
      {"vacation, holiday and double time",
       {line("13", "8", "15", "120"), line("14", "8", "15", "120"), line("16", "1", "30", "30")},
       "H",
       PaycheckFor::Export,
       {{&P::vachrs, "8"},
        {&P::vac, "120"},
        {&P::holpay, "120"},
        {&P::hrsdt, "1"},
        {&P::dtpay, "30"},
        {&P::gross, "270"}}},
      {"the totals: tips are the tips lines alone",
       {line("10", "0", "0", "25", "25"), line("17", "0", "0", "30")},
       "H",
       PaycheckFor::Totals,
       {{&P::tips, "25"}, {&P::cash_tips, "30"}, {&P::gross, "0"}}},
      {"the totals: a salaried employee's regular pay is the lines' gross",
       {line("01", "2", "500", "1000"), line("01", "0", "0", "250")},
       "S",
       PaycheckFor::Totals,
       {{&P::hours, "2"}, {&P::regpay, "1250"}}},
      {"the totals: an extra kind of gross only keeps its own units",
       {line("03", "0", "0", "75")},
       "H",
       PaycheckFor::Totals,
       {{&P::other, "0"}}},
  };
  // A deduction in slot 4 goes into every case and must come out unchanged for both purposes. It
  // does not lower the gross: the first case still expects 180.
  payroll::Numbers ded;
  ded[4] = d("45");
  for (const Case& c : cases) {
    const P p = job_paycheck(c.lines, master(c.paytype), ded, kPeriod, c.what_for);
    // The case's text is printed on failure, since all rows share this one assertion.
    for (const auto& [member, value] : c.want) EXPECT_EQ(p.*member, d(value)) << c.what;
    EXPECT_EQ(p.ded[4], d("45")) << c.what;
  }
  // The extra kinds: units x rate, or the master's units and rate with the last gross;
  // the totals keep the lines' own.
  P p = job_paycheck({line("03", "2", "20", "40")}, master(), {}, kPeriod, PaycheckFor::Export);
  EXPECT_EQ(p.units[3], d("2"));
  EXPECT_EQ(p.rate[3], d("20"));
  EXPECT_EQ(p.pay[3], d("40"));
  p = job_paycheck({line("03", "0", "0", "75")}, master(), {}, kPeriod, PaycheckFor::Export);
  // With no units or rate on the line, the export shows the master's 5 and 12, yet the pay stays
  // the line's 75 and is not recomputed as 60.
  EXPECT_EQ(p.units[3], d("5"));
  EXPECT_EQ(p.rate[3], d("12"));
  EXPECT_EQ(p.pay[3], d("75"));
  p = job_paycheck({line("03", "0", "0", "75")}, master(), {}, kPeriod, PaycheckFor::Totals);
  // For the totals the master's 5 units must not appear, as they would be added to hours nobody
  // entered.
  EXPECT_EQ(p.units[3], d("0"));
  EXPECT_EQ(p.pay[3], d("75"));

  // Identity: the first line's name, the table's first date, the request's period, the
  // master's number fields; 11 blanks of SSN for an employee not in the master.
  p = job_paycheck({line("01", "1", "1", "1")}, master(), {}, kPeriod, PaycheckFor::Export);
  EXPECT_EQ(p.name, "BAKER, MARY");
  EXPECT_EQ(p.date, "01/22/26");
  EXPECT_EQ(p.prd_end, "01/18/26");
  EXPECT_EQ(p.prd_bgn, "01/12/26");
  EXPECT_EQ(p.ssno, "585-91-6192");
  EXPECT_EQ(p.dept, Decimal(1));
  EXPECT_EQ(p.regionlevy, "CA");
  EXPECT_EQ(p.period, "W");
  EXPECT_EQ(p.paytype, "H");
  p = job_paycheck({line("01", "1", "1", "1")}, payroll::Employee{}, {}, kPeriod, PaycheckFor::Export);
  // Eleven is the width of a number written with its dashes, so the field keeps its length.
  EXPECT_EQ(p.ssno, std::string(11, ' '));
}

// Only neighbouring lines are joined. The last line has the first one's employee number but
// follows 0102, so it starts a third run; a caller wanting one run per employee must pass the
// lines ordered by employee.
TEST(JobPaychecks, RunsOfTheSameEmployee) {
  JobLine a = line("01", "1", "1", "1"), b = a, c = a;
  b.emp_no = "0102";
  std::vector<std::vector<JobLine>> runs = employee_runs({a, a, b, c});
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].size(), 2u);
  EXPECT_EQ(runs[1].front().emp_no, "0102");
}

}  // namespace
}  // namespace jobs
