/*
 * Turns a paycheck's hours, units and rates into amounts, and those into gross, taxable wages,
 * taxes and net. Two paths share pay_items and CALC2DED: calc_gross recomputes the amounts before
 * adding them, while check_gross adds what the row already holds. For a termination check the
 * order matters: the amounts must be in place before put_termination_taxes, and the taxes before
 * settle_check. Functions that take a non-const row change it in memory only.
 */
#include "payroll/paycalc.h"

namespace payroll {
namespace {

const Decimal kOvertime = Decimal::from_units(15, 1);  // 1.5
const Decimal kDouble = Decimal(2);
const Decimal kFicaRate = Decimal::from_units(62, 3);       // 0.062
const Decimal kMedicareRate = Decimal::from_units(145, 4);  // 0.0145
const Decimal kSdiRate = Decimal::from_units(9, 3);         // 0.009

// units × rate into `amount`, unless the product is 0.
void product_into(Decimal& amount, const Decimal& units, const Decimal& rate) {
  // Rounding comes before the zero test, so 0.1 × 0.04 = 0.004 counts as 0 and leaves the amount
  // as it was.
  Decimal p = money(units * rate);
  if (!p.is_zero()) amount = p;
}

// Flag k (1..24) of the block at `offset` of the option text; past the end reads "N".
bool flag_set(const std::string& options, int offset, int k) {
  // Offset 144 with flag 19 is position 163, index 162. A short option text therefore reads as
  // unset flags, not out of bounds.
  size_t pos = static_cast<size_t>(offset + k);  // 1-based position
  return pos >= 1 && pos <= options.size() && options[pos - 1] == 'Y';
}

}  // namespace

Decimal CALC2DED(const Paycheck& row, const Company& co) {
  Decimal sum;
  for (int n = 1; n <= kSlots; ++n)
    if (co.kind(n) == 'I') sum += row.ded[n];
  return sum;
}

Decimal pay_items(const Paycheck& r) {
  Decimal sum =
      r.regpay + r.otpay + r.tips + r.dtpay + r.other + r.meals + r.noncash + r.vac + r.holpay + r.sick;
  for (int n = kFirstExtra; n <= kLastExtra; ++n) sum += r.pay[n];
  return sum;
}

Decimal calc_gross(Paycheck& r, const Company& co) {
  // Salaried rows keep the stored regular, overtime and double-time pay. For hourly rows these are
  // overwritten even by 0, so clearing the hours clears the pay.
  if (!r.salaried()) {
    r.regpay = money(r.payrate * r.hours);
    r.otpay = money(r.hrsot * r.payrate * kOvertime);
    r.dtpay = money(r.hrsdt * r.payrate * kDouble);
  }
  for (int n = kFirstExtra; n <= kLastExtra; ++n) product_into(r.pay[n], r.units[n], r.rate[n]);
  product_into(r.other, r.units_oth, r.rate_oth);
  product_into(r.holpay, r.holhrs, r.holrate);
  product_into(r.vac, r.vachrs, r.vacrate);
  product_into(r.sick, r.sickhrs, r.sickrate);
  r.tips = r.cash_tips + r.chrg_tips;
  // Must come last, because pay_items reads TIPS and the amounts set above.
  r.gross = pay_items(r) + CALC2DED(r, co);
  return r.gross;
}

std::vector<bool> FX_READSWITCH(std::string_view flags) {
  std::vector<bool> v;
  v.reserve(flags.size());
  for (char c : flags) v.push_back(c == 'Y');
  return v;
}

int tax_block_offset(int tax) {
  switch (tax) {
    case 1:
      return 0;
    case 2:
      return 24;
    case 3:
      return 48;
    case 4:
      return 72;
    case 5:
      return 96;
    // Taxes 6, 7, 9, 10 and 11 share one block of flags, so a flag changed there affects all five.
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
      return 120;
    case 8:
      return 144;
    default:
      return 0;
  }
}

Decimal NEW_CALC_TAXABLE(const Paycheck& r, const Employee& emp, const Company& co, int tax) {
  const int offset = tax_block_offset(tax);
  const bool exempt = emp.exempt(tax);
  // Adds the two tip fields directly, so the result does not depend on TIPS having been refreshed.
  Decimal wages = r.regpay + r.otpay + r.cash_tips + r.chrg_tips + r.dtpay + r.other + r.meals + r.noncash +
                  r.vac + r.holpay + r.sick;
  for (int n = kFirstExtra; n <= kLastExtra; ++n) wages += r.pay[n];
  for (int n = 1; n <= kSlots; ++n) {
    if (r.ded[n].is_zero()) continue;
    char kind = co.kind(n);
    bool flag = flag_set(co.pgmoptions, offset, n);
    // The flag works in opposite directions: it keeps an "I" or "M" slot out of the wages but
    // takes a "D" slot off them. From wages of 600.00, an unflagged "I" slot of 50.00 gives
    // 650.00, and a flagged "D" slot of 40.00 then gives 610.00. Other kinds change nothing.
    if (kind == 'I' || kind == 'M') {
      if (!exempt && !flag) wages += r.ded[n];
    } else if (kind == 'D') {
      if (flag) wages -= r.ded[n];
    }
  }
  // Extra pay was added in full above, so this takes back exactly what does not count. PAY3 is
  // governed by flag 19.
  for (int n = kFirstExtra; n <= kLastExtra; ++n)
    if (!r.pay[n].is_zero() && (exempt || flag_set(co.pgmoptions, offset, 16 + n))) wages -= r.pay[n];
  return wages;
}

TerminationTaxes termination_taxes(const Paycheck& row, const Employee& emp, const Company& co) {
  // One wage figure serves both FICA and Medicare: 1000.00 gives 62.00 and 14.50.
  Decimal fica = NEW_CALC_TAXABLE(row, emp, co, kTaxFica);
  Decimal sdi = NEW_CALC_TAXABLE(row, emp, co, kTaxSdi);
  return {money(fica * kFicaRate), money(fica * kMedicareRate), money(sdi * kSdiRate)};
}

void put_termination_taxes(Paycheck& row, const Employee& emp, const Company& co) {
  const TerminationTaxes taxes = termination_taxes(row, emp, co);
  row.fica = taxes.fica;
  row.mdcare = taxes.mdcare;
  row.sdi = taxes.sdi;
}

Decimal check_gross(const Paycheck& row, const Company& co) {
  return money(pay_items(row) + CALC2DED(row, co));
}

Decimal check_deductions(const Paycheck& row, const Company& co) {
  Decimal sum;
  for (int n = 1; n <= kSlots; ++n)
    if (co.kind(n) != 'I' && co.kind(n) != 'M') sum += row.ded[n];
  return sum;
}

Decimal check_net(const Paycheck& row, const Company& co) {
  // Works the gross out afresh instead of reading GROSS, so a stale stored value has no effect.
  // The taxes are taken as the row holds them.
  return check_gross(row, co) - check_deductions(row, co) - row.fica - row.mdcare - row.sdi - row.us_wh -
         row.st_wh;
}

void settle_check(Paycheck& row, const Company& co) {
  row.gross = check_gross(row, co);
  row.netpay = row.manualpay = check_net(row, co);
}

void confidential_amounts(Paycheck& row, const Employee& emp) {
  const bool salaried = row.salaried();
  // The rate the page would have shown: the paycheck's, or the master's for hourly pay.
  auto rate_of = [&](Decimal& rate) {
    // The reference writes the master's rate into the paycheck itself, not just into this
    // calculation. A salaried row keeps its zero rate, so the product is 0 and the stored amount
    // stays.
    if (rate.is_zero() && !salaried) rate = emp.payrate;
    return rate;
  };
  if (!salaried) row.regpay = money(rate_of(row.payrate) * row.hours);
  product_into(row.sick, row.sickhrs, rate_of(row.sickrate));
  product_into(row.vac, row.vachrs, rate_of(row.vacrate));
  product_into(row.holpay, row.holhrs, rate_of(row.holrate));
}

// Adds the amounts as stored, so confidential_amounts has to run first if they are to reflect the
// current hours and rates.
Decimal confidential_part(const Paycheck& row) { return row.regpay + row.sick + row.vac + row.holpay; }

}  // namespace payroll
