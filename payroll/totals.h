// The totals of a payroll that is still being entered: the family of passes that the
// totals page, the export, the detailed report and the job-cost totals run over the
// paychecks of the current payroll (or over job cost's work table of the same layout).
//
//   preparation  refreshes each paycheck from the employee master: identity, the rates
//                derived from the pay rate, a provisional gross          (PREPARE_ALL)
//   gross        recomputes each pay amount from units × rate, and the gross  (CALC_GROSS)
//   totals       adds the paychecks into the named running totals        (CURRENT_PAYTOT)
//   labels       the company's names of its extra pay kinds and deductions  (PREP_SAYS)
//
// The four members differ in small rules, gathered in a TotalsPolicy made from the
// member and the entry method:
//
//   TotalsPolicy p = totals_policy(TotalsKind::Tallyview, method);
//   RowChoice c{.dept = chosen, .access = &access};
//   text.go_top();
//   PREPARE_ALL(tables, co, p, c);
//   CALC_GROSS(tables, co, p, c);
//   PayrollTotals t = CURRENT_PAYTOT(tables, p, c);
//
// The passes on the table lock each paycheck (three seconds) while they rewrite it and
// skip one they cannot lock, which keeps its values and is still totalled. The pure
// forms (prepare_paycheck, gross_paycheck, add_paycheck) work on a Paycheck alone, for
// the callers that compute in memory (the export writes the recomputed paychecks into
// its file and deletes the rows; nothing is written back).
//
// Hand-written termination checks (FORCHECK set) go through the passes like every
// paycheck. Two rules hold where the older programs went wrong:
//  - when no gross pass follows the preparation (the export of termination checks), the
//    preparation's gross is the one exported, so it is the sum of every amount the
//    paycheck holds (vacation, sick pay, tips and the rest as well);
//  - a salaried paycheck keeps its regular pay in the export and the detailed report as
//    on the totals page (the pay rate of a salaried row is the salary, so salary × hours
//    is no pay at all). Job cost multiplies as its own rules say.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll/grid_context.h"
#include "payroll/paycheck.h"

namespace payroll {

enum class TotalsKind {
  Tallyview,     // the totals page of the grid
  Export,        // the submission of the payroll (the export file)
  DetailReport,  // the detailed payroll report of the current payroll
  JobCost,       // the job-cost totals over the work table
};

// How the regular pay of a salaried paycheck comes out of the gross pass.
enum class SalariedPay {
  Keep,                // as stored
  ProductElsePayrate,  // PAYRATE × HOURS when not 0, else PAYRATE (job cost)
};

struct TotalsPolicy {
  TotalsKind kind = TotalsKind::Tallyview;
  // Preparation: PAYRATE := the master's pay rate.
  bool payrate_from_master = false;
  // Preparation: the hourly rates (overtime, double time, sick, holiday) are derived
  // from the master's pay rate; otherwise from the paycheck's own PAYRATE.
  bool rates_from_master = false;
  // Provisional and recomputed gross also add CASH_TIPS + CHRG_TIPS (job cost's rows
  // carry the tips apart).
  bool tips_in_gross = false;
  // The deduction kinds added to the gross: "I" and "M", or "I" only (the export, like
  // the grid's own gross).
  bool memo_in_gross = true;
  SalariedPay salaried_regpay = SalariedPay::Keep;
  // Salaried paychecks: OTPAY and DTPAY become hours × rate when that is not 0
  // (otherwise they are kept as stored).
  bool salaried_overtime = false;
  // The non-hourly total counts each amount by its own hours or units (job cost);
  // otherwise every listed amount of a paycheck without regular hours.
  bool split_nonhourly = false;
  // The gross and totals passes run at all (not for termination checks in the export,
  // whose page then shows zeros).
  bool gross_pass = true;
  bool totals_pass = true;
};

// The member's rules for an entry method ("A" detail, "B" line, "C" termination checks).
TotalsPolicy totals_policy(TotalsKind kind, std::string_view method);

// Which paychecks a pass touches.
struct RowChoice {
  // Only paychecks of this department; none: every paycheck.
  std::optional<long long> dept;
  // The signed-in user's department test; null: every department.
  const Access* access = nullptr;

  bool counts(const Paycheck& row) const;
};

// The department choice of the totals page as the grid's list posts it ("000 --All
// Departments--", "3 Shipping"): the number at its start, blanks before it skipped; 0 for
// all departments.
long long department_number(std::string_view choice);
// The choice as the pass filter of the totals page: 0 is every department.
RowChoice tallyview_choice(std::string_view choice, const Access* access);

// The decimals of the rate fields the preparation writes, from the table's header (a
// desktop-made table may differ from this installation's layout).
struct RateScale {
  int payrate = 3, otrate = 3, dtrate = 3, sickrate = 3, holrate = 2;
  static RateScale of(const engine::Table& t);
};

// ---- the pure forms --------------------------------------------------------------

// ADD_DED: the current paycheck's deductions of the kinds the member adds to the gross.
Decimal ADD_DED(const Paycheck& row, const Company& co, const TotalsPolicy& p);

// The preparation of one paycheck with its master record (`emp.found` false: none).
void prepare_paycheck(Paycheck& row, const Employee& emp, const Company& co, const TotalsPolicy& p,
                      const RateScale& scale = {});
// The gross pass on one paycheck.
void gross_paycheck(Paycheck& row, const Company& co, const TotalsPolicy& p);

// The running totals, named as the totals page knows them.
struct PayrollTotals {
  Decimal THOURS, THRSOT, THRSDT, TREGPAY, TOTPAY, TDTPAY;
  Numbers TUNITS, TRATE, TPAY;  // 3..8; TRATE is a sum of rates and never shown
  Decimal TUNITS_OTH, TRATE_OTH, TOTHER;
  Decimal THOLHRS, THOLPAY, TVACHRS, TVAC, TSICKHRS, TSICK;
  Decimal TTIPS, TCASHTIPS, TCHRGTIPS, TMEALS, TNONCASH;
  Decimal TGROSS;
  Numbers TDED;  // 1..18
  Decimal TMANUALPAY, TTIPWAGES;
  Decimal TSALERY;  // the non-hourly pay
  int paychecks = 0;

  // What the page shows beside the named totals.
  Decimal hours_and_units() const;  // every hour and unit
  Decimal hourly_pay() const { return TGROSS - TSALERY; }
  Decimal other_pay_hours() const;  // holiday, sick, other, vacation and double-time hours
  Decimal other_pay() const;        // holiday, sick, other, vacation, double time, non-cash
};

void add_paycheck(PayrollTotals& t, const Paycheck& row, const TotalsPolicy& p);
// The totals of other paychecks added in (every named total and the count).
void add_totals(PayrollTotals& t, const PayrollTotals& other);

// ---- the passes on the table -------------------------------------------------------

// The changes one pass works out for the paychecks it walks, written as one change of the
// payroll. A paycheck the pass leaves as it is is neither locked nor written. The others
// are locked when the walk is over, in record order (three seconds each, or one try
// without `wait`), and their change is worked out again on the record as the lock reread
// it when another user changed it since the walk read it; a paycheck that cannot be
// locked, or whose new values do not fit its fields, keeps its values. write() puts every
// held change in one batch and releases the locks.
class PaycheckRewrites {
 public:
  using Change = std::function<void(Paycheck&)>;
  // What became of each paycheck add() took: as written (`stored`), or as it stands
  // because its lock was refused or its new values do not fit (not `stored`). One that
  // was removed meanwhile is not named.
  using Settled = std::function<void(const Paycheck&, bool stored)>;

  PaycheckRewrites(const GridTables& g, SaveReport& report, Change change, bool wait = true);
  // The paycheck at the table's current record, as read. False when the change leaves it
  // as it is or its new values do not fit (then it is in the report's refused list).
  bool add(const Paycheck& row);
  // The number of paychecks written.
  int write(const Settled& settled = {});

 private:
  struct Changed {
    uint32_t recno;
    std::string image;  // the record as the walk read it; cleared once it is gone or settled
    std::string name;
    Paycheck after;
    bool held;
  };
  const GridTables& g_;
  SaveReport& report_;
  Change change_;
  bool wait_;
  std::deque<Changed> changed_;  // in the walk's order; never moved once added
};

// From the current row of the paycheck table to its end, in its active order.
SaveReport PREPARE_ALL(const GridTables& g, const Company& co, const TotalsPolicy& p, const RowChoice& c);
// From the top.
SaveReport CALC_GROSS(const GridTables& g, const Company& co, const TotalsPolicy& p, const RowChoice& c);
PayrollTotals CURRENT_PAYTOT(const GridTables& g, const TotalsPolicy& p, const RowChoice& c);

// PREPARE_ALL, CALC_GROSS and CURRENT_PAYTOT from the top as one walk: each paycheck's
// two changes worked out together (and written once, when they leave it changed), and the
// totals added from the paychecks as they stand at the end (as written, or as stored for a
// paycheck that could not be brought up to date).
struct TotalsRun {
  SaveReport report;
  PayrollTotals totals;
};
TotalsRun PREPARE_AND_TOTAL(const GridTables& g, const Company& co, const TotalsPolicy& p,
                            const RowChoice& c);

// ---- the labels ----------------------------------------------------------------------

struct TotalsLabels {
  std::array<std::string, kLastExtra + 1> extra_hours, extra_pay;  // 3..8: "Bonus(Hrs)"
  std::array<std::string, kSlots + 1> ded;                         // 1..18
};

// PREP_SAYS: names trimmed, inner blanks written as "_".
TotalsLabels PREP_SAYS(const Company& co);

// ---- the totals page -------------------------------------------------------------------

struct TotalsPageOptions {
  std::string year;       // pictures of /htms/htms<yy>/
  int top = 300;          // where the blocks start on the page
  bool job_cost = false;  // the hours column shows cash and charged tips only
};

// The totals blocks (positioned layers): hours and pay figures, the hours, pay and
// deduction columns, the note and the closing rule. Every figure is STR(x, 12, 2).
std::string totals_page_html(const PayrollTotals& t, const TotalsLabels& labels, const TotalsPageOptions& o);

}  // namespace payroll
