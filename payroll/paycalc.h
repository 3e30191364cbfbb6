// Paycheck calculations: gross pay, taxable wages and the taxes of a hand-written
// termination check. Pure functions on the records of paycheck.h; the callers lock,
// load and write the rows.
//
// Every amount is an exact decimal. A product is rounded to the two decimals of its
// field, half away from zero, before it is stored or summed, so a gross is always the
// sum of the amounts as the row holds them: 12.50 × 2.5 × 1.5 = 46.875 becomes 46.88,
// 10.05 × 0.5 = 5.025 becomes 5.03.
#pragma once

#include <vector>

#include "payroll/paycheck.h"

namespace payroll {

// A product or quotient as an amount field keeps it.
inline Decimal money(const Decimal& d) { return d.rounded(2); }

// CALC2DED: the sum of the deductions whose company kind is "I" (income added to pay).
Decimal CALC2DED(const Paycheck& row, const Company& co);

// The paycheck gross (CALC_GR2 without its lock): recomputes the row's amounts and
// returns the new GROSS, also set in `row`.
//  1. hourly rows: REGPAY := PAYRATE × HOURS, OTPAY := HRSOT × PAYRATE × 1.5,
//     DTPAY := HRSDT × PAYRATE × 2 (the row's OTRATE and DTRATE play no part);
//  2. PAY3..8, OTHER, HOLPAY, VAC and SICK := units × rate, each only when that
//     product is not 0 (an amount entered without units stays);
//  3. TIPS := CASH_TIPS + CHRG_TIPS;
//  4. GROSS := every pay amount + TIPS + CALC2DED().
Decimal calc_gross(Paycheck& row, const Company& co);

// The sum of the pay items that every gross starts from: REGPAY, OTPAY, TIPS, DTPAY,
// PAY3..8, OTHER, MEALS, NONCASH, VAC, HOLPAY, SICK (no deductions).
Decimal pay_items(const Paycheck& row);

// FX_READSWITCH: one logical per character of a flag text, true for "Y".
std::vector<bool> FX_READSWITCH(std::string_view flags);

// Where the 24 flags of a tax (1..11, numbered as TAXOPTIONS) start in PGMOPTIONS:
// flag k of the tax is position offset + k. 0 for a tax number outside 1..11.
int tax_block_offset(int tax);

// NEW_CALC_TAXABLE: the taxable wages of `row` for tax `tax`.
//  - the pay items, with the cash and charged tips in place of TIPS;
//  - each deduction slot n with DEDn ≠ 0: kind "I" or "M" is added unless the employee
//    is exempt from the tax (TAXOPTIONS) or flag n of the tax's block is set; kind "D"
//    is taken off when flag n is set;
//  - each extra pay n = 3..8 with PAYn ≠ 0 is taken off when the employee is exempt or
//    flag 16 + n (19..24) is set.
// Exemption changes only how deductions and extra pay count; the other pay items stay
// in the wages.
Decimal NEW_CALC_TAXABLE(const Paycheck& row, const Employee& emp, const Company& co, int tax);

inline constexpr int kTaxFica = 2;  // FICA and Medicare wages
inline constexpr int kTaxSdi = 8;

struct TerminationTaxes {
  Decimal fica, mdcare, sdi;
};

// The employee taxes of a termination check, from its taxable wages (no wage base):
// FICA = FICA wages × 0.062, MDCARE = FICA wages × 0.0145, SDI = SDI wages × 0.009,
// each rounded to two decimals.
TerminationTaxes termination_taxes(const Paycheck& row, const Employee& emp, const Company& co);
// The same into the paycheck's FICA, MDCARE and SDI.
void put_termination_taxes(Paycheck& row, const Employee& emp, const Company& co);

// ---- hand-written termination checks ----
//
// The server works out a hand-written check's gross and net itself, from the amounts
// the paycheck holds: the page cannot (it never shows a confidential employee's pay),
// and what it posts is only its own proposal.

// The check's gross: every pay amount the paycheck holds (pay_items: vacation, sick and
// holiday pay, tips, meals and the rest, not only the regular and extra pay) and its
// income deductions.
Decimal check_gross(const Paycheck& row, const Company& co);

// What comes off the check besides the taxes: the deductions of every kind but "I"
// (income, in the gross) and "M" (a memo amount, which is never paid out of the check).
Decimal check_deductions(const Paycheck& row, const Company& co);

// The check's net: its gross less check_deductions, FICA, MDCARE, SDI and the federal and
// state withholding entered for it.
Decimal check_net(const Paycheck& row, const Company& co);

// GROSS and the net pay (NETPAY and MANUALPAY) from the paycheck's amounts and the
// taxes it holds (put_termination_taxes).
void settle_check(Paycheck& row, const Company& co);

// The amounts of a confidential paycheck that its page leaves out (an hourly paycheck's
// regular pay; sick, vacation and holiday pay), computed as the page computes the amounts
// it shows: units × the paycheck's rate, or the master's pay rate where the paycheck has
// none (hourly pay only); a product of 0 keeps the stored amount, except the regular
// pay of an hourly paycheck, which is always hours × rate.
void confidential_amounts(Paycheck& row, const Employee& emp);

// The sum of those amounts: what the page's proposal of the check's totals must add to
// the amounts it shows.
Decimal confidential_part(const Paycheck& row);

}  // namespace payroll
