// The totals family: the members' rules on figures alone, then the passes over a current
// payroll on disk (department choice, allowed departments, a paycheck held by another
// user), the labels and the totals page.
#include <gtest/gtest.h>

#include "payroll/tallyview.h"
#include "payroll/totals.h"
#include "tests/payroll/grid_fixture.h"

namespace payroll {
namespace {

using test::D;

Paycheck hourly(const char* rate, const char* hours) {
  Paycheck p;
  p.emp_no = "0101";
  p.paytype = "H";
  p.payrate = D(rate);
  p.hours = D(hours);
  return p;
}

Employee master(const char* paytype, const char* rate) {
  Employee e;
  e.found = true;
  e.emp_no = "0101";
  e.name = "MASTER NAME";
  e.dept = 3;
  e.paytype = paytype;
  e.payrate = D(rate);
  return e;
}

TotalsPolicy policy(TotalsKind k, const char* method = "A") { return totals_policy(k, method); }

TEST(TotalsFamily, PreparationDerivesTheHourlyRatesBelowTheCeiling) {
  struct Case {
    const char* master_rate;
    const char* row_rate;
    const char* method;
    const char* ot;
    const char* dt;
    const char* sick;
  } cases[] = {
      {"400", "10", "B", "600", "800", "400"},        // line layout: the master's rate
      {"700", "10", "B", "0", "0", "700"},            // 1050 and 1400 are not below 1000
      {"400", "12.50", "A", "18.75", "25", "12.50"},  // otherwise the paycheck's own
      {"666.66", "1", "B", "999.99", "0", "666.66"},
  };
  for (const Case& c : cases) {
    Paycheck p = hourly(c.row_rate, "40");
    prepare_paycheck(p, master("H", c.master_rate), Company(), policy(TotalsKind::Tallyview, c.method));
    EXPECT_EQ(p.otrate, D(c.ot)) << c.master_rate << " " << c.method;
    EXPECT_EQ(p.dtrate, D(c.dt)) << c.master_rate << " " << c.method;
    EXPECT_EQ(p.sickrate, D(c.sick));
    EXPECT_EQ(p.holrate, D(c.sick));
    EXPECT_EQ(p.payrate, D(c.row_rate));  // the totals page never changes the pay rate
  }
  // The export's line layout also takes the master's pay rate.
  Paycheck p = hourly("10", "40");
  prepare_paycheck(p, master("H", "400"), Company(), policy(TotalsKind::Export, "B"));
  EXPECT_EQ(p.payrate, D("400"));
}

TEST(TotalsFamily, PreparationIdentityAndProvisionalGross) {
  Company co;
  co.type[2] = 'M';
  co.type[3] = 'I';
  Paycheck p = hourly("10", "40");
  p.name = "OLD NAME";
  p.regpay = D("400");
  p.otpay = D("15");
  p.pay[3] = D("5");
  p.tips = D("99");  // tips are not part of the provisional gross
  p.ded[2] = D("15");
  p.ded[3] = D("2");
  prepare_paycheck(p, master("H", "10"), co, policy(TotalsKind::Tallyview));
  EXPECT_EQ(p.name, "MASTER NAME");
  EXPECT_EQ(p.dept, Decimal(3));
  EXPECT_EQ(p.gross, D("437"));  // 400 + 15 + 5 + the "M" 15 + the "I" 2

  Paycheck e = p;
  prepare_paycheck(e, master("H", "10"), co, policy(TotalsKind::Export));
  EXPECT_EQ(e.gross, D("422"));  // the export adds the "I" deduction only

  // A salaried employee: the master's salary, and no hourly rates without job cost.
  Paycheck s = hourly("10", "0");
  s.otrate = D("15");
  prepare_paycheck(s, master("S", "2000"), co, policy(TotalsKind::Tallyview));
  EXPECT_EQ(s.gross, D("2000"));
  EXPECT_EQ(s.otrate, Decimal());
  co.usejob = true;
  s.otrate = D("15");
  prepare_paycheck(s, master("S", "2000"), co, policy(TotalsKind::Tallyview));
  EXPECT_EQ(s.otrate, D("15"));

  // Not in the master: hourly at rate 0, the paycheck keeps who it is.
  Paycheck m = hourly("20", "1");
  m.name = "NOBODY";
  prepare_paycheck(m, Employee(), Company(), policy(TotalsKind::Tallyview, "B"));
  EXPECT_EQ(m.name, "NOBODY");
  EXPECT_EQ(m.otrate, Decimal());
  EXPECT_EQ(m.sickrate, Decimal());
}

TEST(TotalsFamily, GrossPassProductsAndWhatStays) {
  Company co;
  Paycheck p = hourly("12.50", "40");
  p.hrsot = D("2.5");
  p.otrate = D("18.75");
  p.hrsdt = D("1");
  p.dtrate = D("25.005");
  p.pay[3] = D("25.00");  // no units: the amount entered stays
  p.units[4] = D("2");
  p.rate[4] = D("10");
  p.pay[4] = D("1");
  p.tips = D("3");
  p.meals = D("4");
  p.noncash = D("5");
  gross_paycheck(p, co, policy(TotalsKind::Tallyview));
  EXPECT_EQ(p.regpay, D("500.00"));
  EXPECT_EQ(p.otpay, D("46.88"));  // 46.875 rounded half away from zero
  EXPECT_EQ(p.dtpay, D("25.01"));  // stored at the field's two decimals
  EXPECT_EQ(p.pay[3], D("25.00"));
  EXPECT_EQ(p.pay[4], D("20.00"));
  EXPECT_EQ(p.gross, D("628.89"));

  // An hourly paycheck without hours has no regular pay.
  Paycheck z = hourly("12.50", "0");
  z.regpay = D("99");
  gross_paycheck(z, co, policy(TotalsKind::Tallyview));
  EXPECT_EQ(z.regpay, Decimal());
}

TEST(TotalsFamily, SalariedRegularPayByMember) {
  struct Case {
    TotalsKind kind;
    const char* regpay;
    const char* otpay;
  } cases[] = {
      {TotalsKind::Tallyview, "1000.00", "7.00"},
      {TotalsKind::Export, "1000.00", "30.00"},  // the salary stays; overtime from hours x rate
      {TotalsKind::DetailReport, "1000.00", "30.00"},
      {TotalsKind::JobCost, "160000.00", "30.00"},  // job cost multiplies as its rules say
  };
  for (const Case& c : cases) {
    Paycheck p = hourly("2000", "80");
    p.paytype = "S";
    p.regpay = D("1000.00");
    p.otpay = D("7.00");
    p.hrsot = D("2");
    p.otrate = D("15");
    gross_paycheck(p, Company(), policy(c.kind));
    EXPECT_EQ(p.regpay, D(c.regpay)) << static_cast<int>(c.kind);
    EXPECT_EQ(p.otpay, D(c.otpay)) << static_cast<int>(c.kind);
  }
  Paycheck j = hourly("2000", "0");
  j.paytype = "S";
  gross_paycheck(j, Company(), policy(TotalsKind::JobCost));
  EXPECT_EQ(j.regpay, D("2000"));  // no hours: the salary
}

TEST(TotalsFamily, DeductionKindsInTheGross) {
  Company co;
  co.type[1] = 'D';
  co.type[2] = 'M';
  co.type[3] = 'I';
  Paycheck p = hourly("10", "10");
  p.ded[1] = D("50");
  p.ded[2] = D("15");
  p.ded[3] = D("1");
  Paycheck e = p;
  gross_paycheck(p, co, policy(TotalsKind::Tallyview));
  gross_paycheck(e, co, policy(TotalsKind::Export));
  EXPECT_EQ(p.gross, D("116"));  // no deduction is ever subtracted
  EXPECT_EQ(e.gross, D("101"));
}

// A hand-written check is recomputed like every paycheck. Where no gross pass follows
// (the export of termination checks), the preparation's gross holds every amount of the
// paycheck: vacation pay and tips too, a salary as the paycheck holds it.
TEST(TotalsFamily, ManualChecksAreRecomputedAndTheExportedGrossHoldsEveryAmount) {
  Paycheck p = hourly("10", "40");
  p.forcheck = "X";
  p.regpay = D("123.45");
  p.vac = D("80");
  p.tips = D("5");
  p.gross = D("999.99");
  p.otrate = D("1");
  Paycheck t = p;
  prepare_paycheck(p, master("H", "20"), Company(), policy(TotalsKind::Export, "C"));
  EXPECT_EQ(p.gross, D("208.45"));
  EXPECT_EQ(p.regpay, D("123.45"));
  EXPECT_EQ(p.otrate, D("15"));  // from the paycheck's own rate
  EXPECT_EQ(p.name, "MASTER NAME");

  prepare_paycheck(t, master("H", "20"), Company(), policy(TotalsKind::Tallyview, "C"));
  gross_paycheck(t, Company(), policy(TotalsKind::Tallyview, "C"));
  EXPECT_EQ(t.regpay, D("400"));
  EXPECT_EQ(t.gross, D("485"));

  Paycheck salary;
  salary.paytype = "S";
  salary.regpay = D("900");
  salary.sick = D("50");
  prepare_paycheck(salary, master("S", "1000"), Company(), policy(TotalsKind::Export, "C"));
  EXPECT_EQ(salary.gross, D("950"));
}

TEST(TotalsFamily, NonHourlyTotals) {
  Paycheck salary;
  salary.regpay = D("1000.00");
  salary.gross = D("1000.00");
  Paycheck hours = hourly("10", "8");
  hours.regpay = D("80");
  hours.dtpay = D("12");  // double time without hours
  hours.gross = D("92");
  PayrollTotals t;
  for (const Paycheck* p : {&salary, &hours}) add_paycheck(t, *p, policy(TotalsKind::Tallyview));
  EXPECT_EQ(t.TSALERY, D("1000"));
  EXPECT_EQ(t.hourly_pay(), D("92"));
  EXPECT_EQ(t.TREGPAY, D("1080"));

  PayrollTotals j;
  for (const Paycheck* p : {&salary, &hours}) add_paycheck(j, *p, policy(TotalsKind::JobCost));
  EXPECT_EQ(j.TSALERY, D("1012"));  // each amount by its own hours
  EXPECT_EQ(j.TREGPAY, D("80"));
  EXPECT_EQ(j.paychecks, 2);
}

TEST(TotalsFamily, DepartmentChoiceAndHeading) {
  EXPECT_EQ(department_number("000 --All Departments--"), 0);
  EXPECT_EQ(department_number("   3 Shipping"), 3);
  EXPECT_EQ(department_number("15 Night shift"), 15);
  EXPECT_EQ(department_number(""), 0);
  EXPECT_EQ(department_heading("000 --All Departments--"), "Sorted by Department: All Departments");
  EXPECT_EQ(department_heading("3 Shipping  "), "Sorted by Department: 3 Shipping");
}

TEST(TotalsFamily, LabelsAndPage) {
  Company co;
  co.dpay[3] = "Bonus pay";
  co.dname[1] = "Health plan";
  TotalsLabels l = PREP_SAYS(co);
  EXPECT_EQ(l.extra_hours[3], "Bonus_pay(Hrs)");
  EXPECT_EQ(l.extra_pay[3], "Bonus_pay(Pay)");
  EXPECT_EQ(l.extra_hours[4], "(Hrs)");
  EXPECT_EQ(l.ded[1], "Health_plan");

  PayrollTotals t;
  t.THOURS = D("40");
  t.TGROSS = D("1234.5");
  t.TDED[1] = D("-3");
  TotalsPageOptions o;
  o.year = "26";
  std::string html = totals_page_html(t, l, o);
  for (const char* s : {"Regular_Hours", "Overtime_Hours", "Bonus_pay(Hrs)", "Other_Pay_Hrs", "Cash Tips",
                        "Charge Tips", "Total Tips", "Meals", "Regular_Pay", "Overtime_Pay", "Other_Pay",
                        "Health_plan", "       40.00", "     1234.50", "       -3.00", "/htms/htms26/"})
    EXPECT_NE(html.find(s), std::string::npos) << s;
  o.job_cost = true;
  EXPECT_EQ(totals_page_html(t, l, o).find("Total Tips"), std::string::npos);
}

// ---- the passes on a payroll on disk ----

class TotalsTables : public test::GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    add(areas.NCOMPANY, {{"USEDEPTS", true}, {"TYPE2", "M"}});
    employee("0101", "ANN", {{"DEPT", 1}, {"PAYRATE", D("10")}});
    employee("0102", "BOB", {{"DEPT", 3}, {"PAYRATE", D("20")}});
    employee("0103", "CID", {{"DEPT", 3}, {"PAYRATE", D("30")}});
    for (auto [emp, name, dept, ssn] :
         {std::tuple{"0101", "ANN", 1, "111-11-1111"}, std::tuple{"0102", "BOB", 3, "222-22-2222"},
          std::tuple{"0103", "CID", 3, "333-33-3333"}})
      add(areas.N_TEXT, {{"EMP_NO", emp},
                         {"NAME", name},
                         {"DEPT", dept},
                         {"SSNO", ssn},
                         {"PAYTYPE", "H"},
                         {"PAYRATE", D("10")},
                         {"HOURS", D("10")},
                         {"DED2", D("1")}});
  }

  PayrollTotals tally(const char* choice, const Access& access) {
    return tally_current_payroll(*tables, tables->company(), "A", tallyview_choice(choice, &access));
  }
};

TEST_F(TotalsTables, ChoiceAndAllowedDepartmentsDecideTheRows) {
  Access all;
  all.usedepts = true;
  PayrollTotals t = tally("000 --All Departments--", all);
  EXPECT_EQ(t.paychecks, 3);
  EXPECT_EQ(t.TGROSS, D("303"));  // 100 each, and the memo deduction of 1
  EXPECT_EQ(tally("3 Shipping", all).paychecks, 2);

  Access limited = all;
  limited.depts = {"0003"};
  t = tally("000 --All Departments--", limited);
  EXPECT_EQ(t.paychecks, 2);
  EXPECT_EQ(tally("1 Office", limited).paychecks, 0);

  // The passes wrote the recomputed rows back.
  for (const Paycheck& p : rows()) {
    EXPECT_EQ(p.regpay, D("100")) << p.name;
    EXPECT_EQ(p.otrate, D("15")) << p.name;
  }
}

TEST_F(TotalsTables, APaycheckHeldByAnotherUserKeepsItsValuesAndIsTotalled) {
  // Another program's handle on the same file holds BOB's paycheck.
  auto other = engine::Table::open(text().path(), engine::OpenMode::Shared, ws.settings, &driver);
  other->set_order("");
  other->go_to(2);
  ASSERT_TRUE(other->lock_record());
  other->put("GROSS", engine::Value(D("7")));

  Access all;
  const TotalsPolicy p = totals_policy(TotalsKind::Tallyview, "A");
  text().set_order("filetext");
  text().go_top();
  SaveReport prep = PREPARE_ALL(*tables, tables->company(), p, RowChoice{});
  SaveReport gross = CALC_GROSS(*tables, tables->company(), p, RowChoice{});
  PayrollTotals t = CURRENT_PAYTOT(*tables, p, RowChoice{});
  EXPECT_EQ(prep.stored, 2);
  EXPECT_EQ(gross.locked, std::vector<std::string>{"BOB"});
  EXPECT_EQ(t.paychecks, 3);
  EXPECT_EQ(t.TGROSS, D("209"));  // 101 + 101 + BOB's 7 as it stands
  other->unlock_all();
}

// A paycheck that another user changes between the walk that read it and the lock that
// the pass then takes is brought up to date from the record as the lock reread it: the
// other user's hours are kept, paid and totalled.
TEST_F(TotalsTables, APaycheckChangedBeforeItsLockIsWorkedOutAgainOnTheReread) {
  auto desktop = other_handle();
  desktop->go_to(2);
  ASSERT_TRUE(desktop->lock_record());
  int sleeps = 0;
  tables->sleep = [&](double) {
    if (++sleeps == 1) {
      desktop->put("HOURS", engine::Value(D("20")));
      desktop->unlock_all();
    }
  };
  Access all;
  SaveReport r;
  PayrollTotals t =
      tally_current_payroll(*tables, tables->company(), "A", tallyview_choice("000 --All", &all), &r);
  EXPECT_EQ(sleeps, 1);
  EXPECT_EQ(tally_notice(r), "");
  EXPECT_EQ(t.THOURS, D("40"));
  EXPECT_EQ(t.TGROSS, D("403"));  // BOB's 20 hours at 10, and each memo deduction of 1
  std::vector<Paycheck> stored = rows();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].hours, D("20"));
  EXPECT_EQ(stored[1].regpay, D("200"));
  EXPECT_EQ(stored[1].gross, D("201"));
  EXPECT_EQ(stored[1].otrate, D("15"));
}

// The totals page's passes wait for a held paycheck once (the gross pass does not wait
// for it again) and for a payroll held as a whole once, and the page says which paychecks
// are totalled as stored.
TEST_F(TotalsTables, AHeldPaycheckOrPayrollIsWaitedForOnceAndNamed) {
  int sleeps = 0;
  tables->sleep = [&](double) { ++sleeps; };
  Access all;
  auto tally_with = [&](SaveReport& r) {
    return tally_current_payroll(*tables, tables->company(), "A", tallyview_choice("000 --All", &all), &r);
  };
  auto desktop = other_handle();
  desktop->go_to(2);
  ASSERT_TRUE(desktop->lock_record());
  SaveReport r;
  EXPECT_EQ(tally_with(r).paychecks, 3);
  EXPECT_EQ(sleeps, 6);
  EXPECT_EQ(tally_notice(r),
            "In use by another user, totalled as stored without being brought up to date: BOB.");
  desktop->unlock_all();

  ASSERT_TRUE(desktop->lock_file());
  reopen_payroll();
  sleeps = 0;
  r = SaveReport();
  PayrollTotals t = tally_with(r);
  EXPECT_EQ(sleeps, 6);
  EXPECT_EQ(t.paychecks, 3);
  EXPECT_TRUE(r.payroll_held);
  EXPECT_EQ(tally_notice(r),
            "The payroll is in use by another program. The paychecks were not brought up to "
            "date and are totalled as stored.");
  desktop->unlock_all();
  r = SaveReport();
  tally_with(r);
  EXPECT_EQ(tally_notice(r), "");
}

}  // namespace
}  // namespace payroll
