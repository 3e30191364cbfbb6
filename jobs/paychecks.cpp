/*
 * Turns job-cost lines into paychecks. job_paychecks splits the lines into runs with
 * employee_runs, looks up each run's master record and deductions, and has job_paycheck add the
 * lines up per pay kind and place the sums in the paycheck's fields. Lines of one employee must
 * stand together in the input, because a second run makes a second paycheck. While a RowDeductions
 * exists, the payroll table stands in employee-number order.
 */
#include "jobs/paychecks.h"

#include <map>

#include "common/tables.h"
#include "framework/text.h"
#include "payroll/paycalc.h"

namespace jobs {

using payroll::Paycheck;

namespace {

// What the lines of one pay kind add up to.
struct Kind {
  bool seen = false;
  Decimal units, rate, gross, last_gross;
};

// The amount of a rate kind: units x rate when both are not 0; otherwise the sum of the
// gross (regular pay) or the last line's gross.
Decimal rate_amount(const Kind& k, bool sum_of_gross) {
  // Lines of 8 units at 10 and 4 at 12 give 12 units, the last rate 12 and so 144.00; the gross of
  // the lines counts only when the summed units or the rate is 0.
  if (!k.units.is_zero() && !k.rate.is_zero()) return payroll::money(k.units * k.rate);
  return sum_of_gross ? k.gross : k.last_gross;
}

}  // namespace

Paycheck job_paycheck(const std::vector<JobLine>& lines, const payroll::Employee& emp,
                      const payroll::Numbers& deductions, const Period& period, PaycheckFor what) {
  Paycheck p;
  if (lines.empty()) return p;
  std::map<int, Kind> kinds;
  for (const JobLine& l : lines) {
    // The code's text becomes a number, so "01" is found as kind 1.
    const int code = static_cast<int>(Decimal::val(l.rate_type).to_int());
    Kind& k = kinds[code];
    k.seen = true;
    k.units += l.units;
    k.rate = l.rate;
    k.gross += l.gross;
    k.last_gross = l.gross;
  }
  // A kind without lines yields the shared all-zero Kind, so its fields become 0 and the map does
  // not grow.
  auto kind = [&](int code) -> const Kind& {
    static const Kind none;
    auto it = kinds.find(code);
    return it == kinds.end() ? none : it->second;
  };

  p.name = lines.front().name;
  p.emp_no = lines.front().emp_no;
  p.date = period.paydate;
  p.prd_end = period.enddate;
  p.prd_bgn = period.startdate;
  p.ssno = emp.found ? emp.ssn : std::string(11, ' ');
  p.dept = emp.dept;
  p.regionlevy = emp.regionlevy;
  p.period = emp.period;
  p.paytype = emp.paytype;

  // The rate kinds with fields of their own.
  struct Fields {
    int code;
    Decimal Paycheck::*units;
    Decimal Paycheck::*rate;
    Decimal Paycheck::*amount;
  };
  static const Fields rate_kinds[] = {
      {1, &Paycheck::hours, &Paycheck::payrate, &Paycheck::regpay},
      {2, &Paycheck::hrsot, &Paycheck::otrate, &Paycheck::otpay},
      {12, &Paycheck::sickhrs, &Paycheck::sickrate, &Paycheck::sick},
      {13, &Paycheck::vachrs, &Paycheck::vacrate, &Paycheck::vac},
      {14, &Paycheck::holhrs, &Paycheck::holrate, &Paycheck::holpay},
      {16, &Paycheck::hrsdt, &Paycheck::dtrate, &Paycheck::dtpay},
  };
  for (const Fields& f : rate_kinds) {
    const Kind& k = kind(f.code);
    p.*f.units = k.units;
    p.*f.rate = k.rate;
    p.*f.amount = rate_amount(k, f.code == 1);
  }
  // Must follow the loop, which has just set regpay by the units x rate rule.
  if (what == PaycheckFor::Totals && emp.salaried()) p.regpay = kind(1).gross;

  // The extra kinds 03..08 and other pay 09.
  for (int code = 3; code <= 9; ++code) {
    const Kind& k = kind(code);
    Decimal units = k.units, rate = k.rate, amount = rate_amount(k, false);
    // The test is above 0, not unequal to 0, and a kind without lines fails it too. With master
    // values 8 and 12, a kind 03 line holding only a gross of 50 is exported as 8 units, rate 12
    // and amount 50; without a line the amount is 0.
    if (what == PaycheckFor::Export && !(k.units > Decimal() && k.rate > Decimal())) {
      units = code == 9 ? emp.hrs_oth : emp.hours_n[static_cast<size_t>(code)];
      rate = code == 9 ? emp.othrate : emp.payrate_n[static_cast<size_t>(code)];
      amount = k.last_gross;
    } else if (what == PaycheckFor::Export) {
      amount = payroll::money(k.units * k.rate);
    }
    if (code == 9) {
      p.units_oth = units;
      p.rate_oth = rate;
      p.other = amount;
    } else {
      p.units[static_cast<size_t>(code)] = units;
      p.rate[static_cast<size_t>(code)] = rate;
      p.pay[static_cast<size_t>(code)] = amount;
    }
  }

  p.meals = kind(11).gross;
  p.noncash = kind(15).gross;
  p.cash_tips = kind(17).gross;
  p.chrg_tips = kind(18).gross;
  p.tips = kind(10).gross;
  p.ded = deductions;
  if (what == PaycheckFor::Export) {
    // Tips of 5, cash tips of 10 and charge tips of 20 make TIPS 35, so the gross below adds
    // p.tips alone.
    p.tips += p.cash_tips + p.chrg_tips;
    Decimal gross =
        p.regpay + p.otpay + p.holpay + p.dtpay + p.tips + p.other + p.meals + p.sick + p.vac + p.noncash;
    for (int n = payroll::kFirstExtra; n <= payroll::kLastExtra; ++n) gross += p.pay[static_cast<size_t>(n)];
    p.gross = gross;
  }
  return p;
}

std::vector<std::vector<JobLine>> employee_runs(const std::vector<JobLine>& lines) {
  std::vector<std::vector<JobLine>> runs;
  for (const JobLine& l : lines) {
    // Only the latest run is compared. It is never empty, since the line that opens a run is put
    // in at once.
    if (runs.empty() || runs.back().front().emp_no != l.emp_no) runs.emplace_back();
    runs.back().push_back(l);
  }
  return runs;
}

// keep_ is constructed before the body sets the order, so what it puts back is the place from
// before.
RowDeductions::RowDeductions(engine::Table& text) : text_(text), keep_(text) { text.set_order("emp_no"); }

payroll::Numbers RowDeductions::of(std::string_view emp_no) {
  if (!text_.seek(engine::Value(std::string(emp_no)), true)) return {};
  return payroll::read_paycheck(text_).ded;
}

std::vector<Paycheck> job_paychecks(const JobTables& t, const std::vector<JobLine>& lines, const JobState& s,
                                    PaycheckFor what) {
  std::vector<Paycheck> out;
  if (lines.empty()) return out;
  const Period period{lines.front().date, s.enddate, s.startdate};
  payroll::EmployeeFinder employees(t.M());
  RowDeductions deductions(t.T());
  for (const std::vector<JobLine>& run : employee_runs(lines)) {
    const payroll::Employee e = employees.find(run.front().emp_no);
    out.push_back(job_paycheck(run, e, deductions.of(run.front().emp_no), period, what));
  }
  return out;
}

}  // namespace jobs
