/*
 * Turns paychecks into page totals in layers. At the bottom are functions on a single Paycheck in
 * memory; above them PaycheckRewrites collects the changed copies, then locks, rechecks and writes
 * them together; on top, the passes walk the table and hand it each chosen row. A TotalsPolicy is
 * passed down through these layers and switches their rules. Preparation has to come before the
 * gross, which multiplies by rates the preparation sets, and both before the adding up. The last
 * part renders totals and labels as HTML and touches no table.
 */
#include "payroll/totals.h"

#include <algorithm>
#include <cctype>

#include "common/pages.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "payroll/paycalc.h"

namespace payroll {
namespace {

const Decimal kOvertime = *Decimal::parse("1.5");
// Overtime and double-time rates that reach this value are set to 0 by prepare_paycheck.
const Decimal kRateCeiling = 1000;

// units × rate when that is not 0, else the stored amount (an amount entered without
// units stays).
void product_or_keep(Decimal& amount, const Decimal& units, const Decimal& rate) {
  // A 0 in either factor leaves the amount alone: 0 × 15.00 keeps a stored 50.00, while 4 × 15.00
  // replaces it with 60.00.
  Decimal p = units * rate;
  if (!p.is_zero()) amount = money(p);
}

int decimals_of(const engine::Table& t, const char* name, int fallback) {
  int i = t.field_index(name);
  return i < 0 ? fallback : t.fields()[static_cast<size_t>(i)].dec;
}

}  // namespace

TotalsPolicy totals_policy(TotalsKind kind, std::string_view method) {
  // Starts from the struct's defaults, so a case sets just what differs. Tallyview with a method
  // other than "B" keeps them all.
  TotalsPolicy p;
  p.kind = kind;
  const bool line = method == "B";
  switch (kind) {
    case TotalsKind::Tallyview:
      p.rates_from_master = line;
      break;
    case TotalsKind::Export:
      p.payrate_from_master = line;
      p.rates_from_master = line;
      p.memo_in_gross = false;
      p.salaried_overtime = true;
      // With both passes off, prepare_paycheck takes its gross from pay_items instead of a
      // provisional sum.
      p.gross_pass = p.totals_pass = method != "C";
      break;
    case TotalsKind::DetailReport:
      p.payrate_from_master = p.rates_from_master = true;
      p.salaried_overtime = true;
      p.totals_pass = false;
      break;
    case TotalsKind::JobCost:
      p.payrate_from_master = p.rates_from_master = true;
      p.tips_in_gross = true;
      p.salaried_regpay = SalariedPay::ProductElsePayrate;
      p.salaried_overtime = true;
      p.split_nonhourly = true;
      break;
  }
  return p;
}

bool RowChoice::counts(const Paycheck& row) const {
  // Both tests have to pass: choosing a department does not open it to a user whose access refuses
  // it.
  if (dept && row.dept != Decimal(*dept)) return false;
  return !access || access->dept_ok(row.dept);
}

// Reading stops at the first character that is not a digit, so "3 Shipping" gives 3. A text
// without leading digits gives 0, the same as "000".
long long department_number(std::string_view choice) {
  size_t i = 0;
  while (i < choice.size() && choice[i] == ' ') ++i;
  long long n = 0;
  for (; i < choice.size() && std::isdigit(static_cast<unsigned char>(choice[i])); ++i) {
    n = n * 10 + (choice[i] - '0');
    // Tested at each digit, so n cannot overflow however long the text is. The result is -1 and
    // not 0 because tallyview_choice takes 0 as no filter: "123456789" selects department -1
    // instead of every department.
    if (n > 99999999) return -1;  // no department has such a number
  }
  return n;
}

RowChoice tallyview_choice(std::string_view choice, const Access* access) {
  RowChoice c;
  long long n = department_number(choice);
  if (n != 0) c.dept = n;
  c.access = access;
  return c;
}

RateScale RateScale::of(const engine::Table& t) {
  // The defaults of a fresh RateScale serve as fallbacks, so a field missing from the table's
  // header keeps its default decimals.
  RateScale s;
  s.payrate = decimals_of(t, "PAYRATE", s.payrate);
  s.otrate = decimals_of(t, "OTRATE", s.otrate);
  s.dtrate = decimals_of(t, "DTRATE", s.dtrate);
  s.sickrate = decimals_of(t, "SICKRATE", s.sickrate);
  s.holrate = decimals_of(t, "HOLRATE", s.holrate);
  return s;
}

Decimal ADD_DED(const Paycheck& row, const Company& co, const TotalsPolicy& p) {
  if (!p.memo_in_gross) return CALC2DED(row, co);
  Decimal sum;
  // The kind comes from the company's slot and the amount from the paycheck: 50.00 in an "I" slot,
  // 20.00 in an "M" slot and 30.00 in a slot of another kind add up to 70.00.
  for (int n = 1; n <= kSlots; ++n)
    if (co.kind(n) == 'I' || co.kind(n) == 'M') sum += row.ded[n];
  return sum;
}

void prepare_paycheck(Paycheck& row, const Employee& emp, const Company& co, const TotalsPolicy& p,
                      const RateScale& scale) {
  if (emp.found) {
    row.emp_no = emp.emp_no;
    row.name = emp.name;
    row.dept = emp.dept;
  }

  // Without a master record the paycheck keeps its identity and is handled as hourly with a master
  // rate of 0, so whatever is derived from the master comes out as 0.
  const std::string paytype = emp.found ? emp.paytype : "H";
  const Decimal master_rate = emp.found ? emp.payrate : Decimal();
  const bool salaried = !paytype.empty() && paytype[0] == 'S';

  Decimal provisional;
  if (!p.gross_pass) {
    // No gross pass follows (the export of termination checks): this gross is the one
    // exported, so it holds every amount of the paycheck, vacation, sick pay and tips
    // included, the salary as the paycheck holds it.
    provisional = pay_items(row);
  } else if (salaried) {
    // The row's stored regular pay plays no part here; gross_paycheck later replaces this figure
    // with a sum of the row's own items.
    provisional = master_rate;
  } else {
    provisional = row.regpay + row.otpay + row.dtpay + row.holpay;
    for (int n = kFirstExtra; n <= kLastExtra; ++n) provisional += row.pay[n];
  }
  if (p.tips_in_gross) provisional += row.cash_tips + row.chrg_tips;

  // Done before the base is chosen below, since the base may be the row's own payrate.
  if (p.payrate_from_master) row.payrate = master_rate.rounded(scale.payrate);
  if (!paytype.empty() && paytype[0] == 'H') {
    // With a master rate of 10 and a row payrate of 12 at this point, rates_from_master gives 15
    // for overtime and 20 for double time; without it they are 18 and 24. The base stays
    // unrounded, and each result is rounded to the decimals of its own field.
    const Decimal base = p.rates_from_master ? master_rate : row.payrate;
    const Decimal ot = base * kOvertime, dt = base * 2;
    // A base of 600 keeps its overtime rate of 900, but its double-time rate of 1200 is over the
    // ceiling and becomes 0.
    row.otrate = ot < kRateCeiling ? ot.rounded(scale.otrate) : Decimal();
    row.dtrate = dt < kRateCeiling ? dt.rounded(scale.dtrate) : Decimal();
    row.sickrate = base.rounded(scale.sickrate);
    row.holrate = base.rounded(scale.holrate);
  } else if (salaried && !co.usejob) {
    // With co.usejob set, a salaried row keeps the rates it has. Pay types that start with neither
    // "H" nor "S" keep theirs in either case.
    row.otrate = row.dtrate = row.sickrate = row.holrate = Decimal();
  }
  row.gross = money(provisional + ADD_DED(row, co, p));
}

// Changes the row in place. The single amounts are settled first and the gross is summed last,
// because pay_items has to see the amounts just rewritten.
void gross_paycheck(Paycheck& row, const Company& co, const TotalsPolicy& p) {
  if (row.salaried()) {
    if (p.salaried_regpay == SalariedPay::ProductElsePayrate) {
      // A payrate of 20 with 40 hours gives 800.00; a payrate of 800 with 0 hours has no product
      // and gives 800.00 as well.
      Decimal reg = row.payrate * row.hours;
      row.regpay = money(reg.is_zero() ? row.payrate : reg);
    }
    if (p.salaried_overtime) {
      // A row whose rates the preparation set to 0 has a 0 product here and so keeps its stored
      // overtime amounts.
      product_or_keep(row.otpay, row.hrsot, row.otrate);
      product_or_keep(row.dtpay, row.hrsdt, row.dtrate);
    }
  } else {
    // Unlike the items further down, these three are overwritten even by a product of 0: a row
    // with 0 hours ends with a regular pay of 0.
    row.regpay = money(row.payrate * row.hours);
    row.otpay = money(row.hrsot * row.otrate);
    row.dtpay = money(row.hrsdt * row.dtrate);
  }
  for (int n = kFirstExtra; n <= kLastExtra; ++n) product_or_keep(row.pay[n], row.units[n], row.rate[n]);
  product_or_keep(row.other, row.units_oth, row.rate_oth);
  product_or_keep(row.holpay, row.holhrs, row.holrate);
  product_or_keep(row.vac, row.vachrs, row.vacrate);
  product_or_keep(row.sick, row.sickhrs, row.sickrate);

  Decimal gross = pay_items(row) + ADD_DED(row, co, p);
  if (p.tips_in_gross) gross += row.cash_tips + row.chrg_tips;
  row.gross = money(gross);
}

Decimal PayrollTotals::hours_and_units() const {
  Decimal h = THOURS + THRSOT + THRSDT + THOLHRS + TSICKHRS + TUNITS_OTH + TVACHRS;
  for (int n = kFirstExtra; n <= kLastExtra; ++n) h += TUNITS[n];
  return h;
}

// Double time is counted in with the other pay, here and in other_pay, because the page has no
// line of its own for it.
Decimal PayrollTotals::other_pay_hours() const { return THOLHRS + TSICKHRS + TUNITS_OTH + TVACHRS + THRSDT; }

Decimal PayrollTotals::other_pay() const { return THOLPAY + TSICK + TOTHER + TVAC + TDTPAY + TNONCASH; }

void add_paycheck(PayrollTotals& t, const Paycheck& r, const TotalsPolicy& p) {
  ++t.paychecks;
  t.THOURS += r.hours;
  t.THRSOT += r.hrsot;
  t.THRSDT += r.hrsdt;
  // Under split_nonhourly, regular pay without hours stays out of TREGPAY; the by() calls below
  // put it into TSALERY instead.
  if (!p.split_nonhourly || !r.hours.is_zero()) t.TREGPAY += r.regpay;
  t.TOTPAY += r.otpay;
  t.TDTPAY += r.dtpay;
  for (int n = kFirstExtra; n <= kLastExtra; ++n) {
    t.TUNITS[n] += r.units[n];
    t.TRATE[n] += r.rate[n];
    t.TPAY[n] += r.pay[n];
  }
  t.TUNITS_OTH += r.units_oth;
  t.TRATE_OTH += r.rate_oth;
  t.TOTHER += r.other;
  t.THOLHRS += r.holhrs;
  t.THOLPAY += r.holpay;
  t.TVACHRS += r.vachrs;
  t.TVAC += r.vac;
  t.TSICKHRS += r.sickhrs;
  t.TSICK += r.sick;
  t.TTIPS += r.tips;
  t.TCASHTIPS += r.cash_tips;
  t.TCHRGTIPS += r.chrg_tips;
  t.TMEALS += r.meals;
  t.TNONCASH += r.noncash;
  t.TGROSS += r.gross;
  for (int n = 1; n <= kSlots; ++n) t.TDED[n] += r.ded[n];
  t.TMANUALPAY += r.manualpay;
  t.TTIPWAGES += r.tips;

  if (p.split_nonhourly) {
    // Each amount is non-hourly when its own hours or units are 0.
    auto by = [&](const Decimal& amount, const Decimal& units) {
      // Take 40 regular hours and an extra pay of 100.00 with 0 units: this adds the 100.00 to
      // TSALERY, while the branch without split_nonhourly looks at regular hours alone and adds
      // nothing.
      if (units.is_zero()) t.TSALERY += amount;
    };
    by(r.regpay, r.hours);
    by(r.otpay, r.hrsot);
    by(r.dtpay, r.hrsdt);
    for (int n = kFirstExtra; n <= kLastExtra; ++n) by(r.pay[n], r.units[n]);
    by(r.other, r.units_oth);
    by(r.vac, r.vachrs);
    by(r.holpay, r.holhrs);
    by(r.sick, r.sickhrs);
  } else if (r.hours.is_zero()) {
    // With 0 regular hours the listed amounts all count as non-hourly, even overtime that has
    // hours: 800.00 regular and 90.00 overtime add 890.00.
    Decimal s = r.regpay + r.otpay + r.dtpay + r.other + r.vac + r.holpay + r.sick;
    for (int n = kFirstExtra; n <= kLastExtra; ++n) s += r.pay[n];
    t.TSALERY += s;
  }
}

// Every total is listed below: a total added to PayrollTotals must be added there too.
static_assert(sizeof(PayrollTotals) == 24 * sizeof(Decimal) + 4 * sizeof(Numbers) + alignof(Decimal));

void add_totals(PayrollTotals& t, const PayrollTotals& o) {
  t.paychecks += o.paychecks;
  // Pointers to members let one loop cover the single figures and a second one the arrays. The
  // size assertion above counts both groups plus the space of the paychecks counter, so a new
  // Decimal or array stops the build until these lists are looked at.
  for (Decimal PayrollTotals::*m :
       {&PayrollTotals::THOURS,     &PayrollTotals::THRSOT,    &PayrollTotals::THRSDT,
        &PayrollTotals::TREGPAY,    &PayrollTotals::TOTPAY,    &PayrollTotals::TDTPAY,
        &PayrollTotals::TUNITS_OTH, &PayrollTotals::TRATE_OTH, &PayrollTotals::TOTHER,
        &PayrollTotals::THOLHRS,    &PayrollTotals::THOLPAY,   &PayrollTotals::TVACHRS,
        &PayrollTotals::TVAC,       &PayrollTotals::TSICKHRS,  &PayrollTotals::TSICK,
        &PayrollTotals::TTIPS,      &PayrollTotals::TCASHTIPS, &PayrollTotals::TCHRGTIPS,
        &PayrollTotals::TMEALS,     &PayrollTotals::TNONCASH,  &PayrollTotals::TGROSS,
        &PayrollTotals::TMANUALPAY, &PayrollTotals::TTIPWAGES, &PayrollTotals::TSALERY})
    t.*m += o.*m;
  for (Numbers PayrollTotals::*m :
       {&PayrollTotals::TUNITS, &PayrollTotals::TRATE, &PayrollTotals::TPAY, &PayrollTotals::TDED})
    for (size_t n = 0; n < (t.*m).size(); ++n) (t.*m)[n] += (o.*m)[n];
}

// ---- the passes on the table ----------------------------------------------------------

PaycheckRewrites::PaycheckRewrites(const GridTables& g, SaveReport& report, Change change, bool wait)
    : g_(g), report_(report), change_(std::move(change)), wait_(wait) {}

// The table must stand on this row's record, because the record number and image are taken from
// there. The change is tried on a copy, so the caller's row still holds the values as read. As
// write() may run the change again, it must work from the paycheck it is handed and not accumulate
// anything.
bool PaycheckRewrites::add(const Paycheck& row) {
  engine::Table& t = g_.T();
  Paycheck probe = row;
  change_(probe);
  if (same_fields(row, probe)) {
    ++report_.stored;
    return false;
  }
  if (std::optional<std::string> field = misfit(t, row, probe)) {
    // A refused paycheck is not queued, so write() will not pass it to the settled callback; the
    // caller has to handle it on the false return.
    report_.refused.push_back(std::string(framework::trim_right(row.name)) + ", field " + *field);
    return false;
  }
  changed_.push_back({t.recno(), std::string(t.record()), std::string(framework::trim_right(row.name)),
                      std::move(probe), false});
  return true;
}

// Locks and rechecks first, then names what could not be locked, writes the held changes, unlocks,
// and settles them. A record dropped during the recheck must have its lock released and its image
// cleared, or the naming loop would report it as locked by someone else.
int PaycheckRewrites::write(const Settled& settled) {
  engine::Table& t = g_.T();
  auto settle = [&](const Paycheck& p, bool stored) {
    if (settled) settled(p, stored);
  };
  // Locked in record order: the locks of neighbouring records join into one range, so the
  // system's lock list stays short however many paychecks are held.
  std::vector<Changed*> order;
  // The pointers stay valid because changed_ is neither extended nor cleared until the end.
  order.reserve(changed_.size());
  for (Changed& c : changed_) order.push_back(&c);
  std::sort(order.begin(), order.end(),
            [](const Changed* a, const Changed* b) { return a->recno < b->recno; });
  int held = 0;
  for (Changed* c : order) {
    if (!g_.lock_paycheck_at(c->recno, !wait_)) continue;  // kept as it stands; named below
    t.go_to(c->recno);
    if (t.eof() || t.deleted()) {  // submitted or removed meanwhile
      t.unlock_record(c->recno);
      c->image.clear();
      continue;
    }
    if (t.record() != c->image) {  // another user changed it meanwhile: worked out again
      const Paycheck now = read_paycheck(t);
      c->after = now;
      change_(c->after);
      std::optional<std::string> field;
      // misfit runs only when the values differ, so an empty field means the changed record
      // already holds the right values; it then counts as stored.
      if (same_fields(now, c->after) || (field = misfit(t, now, c->after))) {
        if (field)
          report_.refused.push_back(c->name + ", field " + *field);
        else
          ++report_.stored;
        t.unlock_record(c->recno);
        c->image.clear();
        settle(now, !field);
        continue;
      }
    }
    c->held = true;
    ++held;
  }
  // The paychecks left as they stand, named in the order the walk met them.
  for (const Changed& c : changed_)
    if (!c.held && !c.image.empty()) {
      report_.not_locked(c.name, g_);
      t.go_to(c.recno);
      // Settled from the record itself and not from c.after, whose values were not written.
      settle(read_paycheck(t), false);
    }
  if (held) {
    engine::Table::Batch batch(t);
    for (const Changed* c : order)
      if (c->held) {
        t.go_to(c->recno);
        write_changes(t, read_paycheck(t), c->after);
      }
    batch.commit();
    // Released only after the commit: an earlier release would let another user change a record
    // between its recheck and its write.
    for (const Changed* c : order)
      if (c->held) t.unlock_record(c->recno);
    report_.stored += held;
    for (const Changed& c : changed_)
      if (c.held) settle(c.after, true);
    t.go_to(t.reccount() + 1);  // the pass ends at the end of the table
  }
  changed_.clear();
  t.commit();
  return held;
}

SaveReport PREPARE_ALL(const GridTables& g, const Company& co, const TotalsPolicy& p, const RowChoice& c) {
  SaveReport report;
  engine::Table& t = g.T();
  const RateScale scale = RateScale::of(t);
  // The pass captures this by reference and may use it again in write(), so it has to live until
  // then.
  EmployeeFinder employees(g.M());
  PaycheckRewrites pass(g, report, [&](Paycheck& r) {
    prepare_paycheck(r, employees.find(framework::trim_right(r.emp_no)), co, p, scale);
  });
  // Starts where the caller left the table; one standing at its end yields no rows and an empty
  // report.
  for (; !t.eof(); t.skip()) {
    const Paycheck row = read_paycheck(t);
    if (c.counts(row)) pass.add(row);
  }
  pass.write();
  return report;
}

SaveReport CALC_GROSS(const GridTables& g, const Company& co, const TotalsPolicy& p, const RowChoice& c) {
  SaveReport report;
  if (!p.gross_pass) return report;
  engine::Table& t = g.T();
  PaycheckRewrites pass(g, report, [&](Paycheck& r) { gross_paycheck(r, co, p); });
  for (t.go_top(); !t.eof(); t.skip()) {
    const Paycheck row = read_paycheck(t);
    if (c.counts(row)) pass.add(row);
  }
  pass.write();
  return report;
}

TotalsRun PREPARE_AND_TOTAL(const GridTables& g, const Company& co, const TotalsPolicy& p,
                            const RowChoice& c) {
  TotalsRun run;
  engine::Table& t = g.T();
  const RateScale scale = RateScale::of(t);
  // The ignored second parameter lets this serve as the settled callback too, so a paycheck is
  // totalled whether or not its change was stored.
  auto total = [&](const Paycheck& row, bool = true) {
    if (p.totals_pass) add_paycheck(run.totals, row, p);
  };
  EmployeeFinder employees(g.M());
  PaycheckRewrites pass(g, run.report, [&](Paycheck& r) {
    prepare_paycheck(r, employees.find(framework::trim_right(r.emp_no)), co, p, scale);
    // Works on the copy just prepared, so the gross uses the new rates without a write and a
    // second walk between them.
    if (p.gross_pass) gross_paycheck(r, co, p);
  });
  for (t.go_top(); !t.eof(); t.skip()) {
    const Paycheck row = read_paycheck(t);
    // A counted paycheck is totalled here when add() returns false, otherwise by write() once its
    // final values are known. One deleted in between is not settled and drops out of the totals.
    if (c.counts(row) && !pass.add(row)) total(row);
  }
  pass.write(total);
  return run;
}

PayrollTotals CURRENT_PAYTOT(const GridTables& g, const TotalsPolicy& p, const RowChoice& c) {
  PayrollTotals totals;
  if (!p.totals_pass) return totals;
  engine::Table& t = g.T();
  for (t.go_top(); !t.eof(); t.skip()) {
    const Paycheck row = read_paycheck(t);
    if (c.counts(row)) add_paycheck(totals, row, p);
  }
  return totals;
}

// ---- the labels -------------------------------------------------------------------------

namespace {

std::string label_text(std::string_view name) {
  // Trimmed before the replacement so that outer blanks do not become underscores: " Paid Leave "
  // gives "Paid_Leave".
  std::string s(framework::trim(name));
  for (char& ch : s)
    if (ch == ' ') ch = '_';
  return s;
}

}  // namespace

TotalsLabels PREP_SAYS(const Company& co) {
  TotalsLabels l;
  for (int n = kFirstExtra; n <= kLastExtra; ++n) {
    // A blank name still gives labels, "(Hrs)" and "(Pay)".
    std::string name = label_text(co.dpay[n]);
    l.extra_hours[n] = name + "(Hrs)";
    l.extra_pay[n] = name + "(Pay)";
  }
  for (int n = 1; n <= kSlots; ++n) l.ded[n] = label_text(co.dname[n]);
  return l;
}

// ---- the totals page ------------------------------------------------------------------------

namespace {

// One line of a column: the label left, the figure right-aligned beside it.
struct Line {
  std::string label;
  Decimal value;
};

// The figure is padded to 12 characters, and the PRE element around it keeps the leading blanks
// that line up the decimal points.
std::string figure(const Decimal& d) { return framework::html_text(d.str(12, 2)); }

std::string column(std::string_view id, int left, int top, std::string_view heading,
                   const std::vector<Line>& lines) {
  std::string html = "<TABLE CLASS=\"totals\" CELLSPACING=\"0\" CELLPADDING=\"1\">";
  // Heading and labels are escaped in this function, so callers pass plain text.
  html += "<TR><TH COLSPAN=\"2\">" + framework::html_text(heading) + "</TH></TR>";
  for (const Line& l : lines)
    html += "<TR><TD CLASS=\"tlabel\">" + framework::html_text(l.label) + "</TD><TD CLASS=\"tfigure\"><PRE>" +
            figure(l.value) + "</PRE></TD></TR>";
  html += "</TABLE>";
  return common::layer(id, left, top, html);
}

std::string picture(const TotalsPageOptions& o, std::string_view name) {
  return "<IMG SRC=\"" + framework::html_attr(common::picture_folder(o.year) + std::string(name)) +
         "\" BORDER=\"0\">";
}

std::string block_figure(std::string_view id, int left, int top, const TotalsPageOptions& o,
                         std::string_view heading_picture, const Decimal& value) {
  return common::layer(
      id, left, top,
      picture(o, heading_picture) + "<BR><SPAN CLASS=\"tbig\"><PRE>" + figure(value) + "</PRE></SPAN>");
}

}  // namespace

std::string totals_page_html(const PayrollTotals& t, const TotalsLabels& l, const TotalsPageOptions& o) {
  // The layers are all placed from this value: a top of 310 puts the figures at 310 and 370, the
  // columns at 440, the note at 840 and the rule at 890.
  const int y = o.top;
  std::string html =
      "<STYLE TYPE=\"text/css\">\r\n"
      "TABLE.totals TH { font-family: Tahoma, Arial; font-size: 13px; color: #006699; text-align: left; }\r\n"
      "TD.tlabel { font-family: Tahoma, Arial; font-size: 12px; width: 150px; }\r\n"
      "TD.tfigure PRE, SPAN.tbig PRE { margin: 0; font-family: 'Courier New', monospace; font-size: 12px; }\r\n"
      "SPAN.tbig PRE { font-size: 15px; font-weight: bold; color: #8b0000; }\r\n"
      "</STYLE>\r\n";

  // Top block: two rows of two figures.
  html += block_figure("TotHours", 60, y, o, "TotHoursUnits.gif", t.hours_and_units());
  html += block_figure("TotHourly", 520, y, o, "TotHourlyPay.gif", t.hourly_pay());
  html += block_figure("TotGross", 60, y + 60, o, "TotGrossPay.gif", t.TGROSS);
  html += block_figure("TotSalary", 520, y + 60, o, "TotNonHourlyPay.gif", t.TSALERY);

  std::vector<Line> hours = {{"Regular_Hours", t.THOURS}, {"Overtime_Hours", t.THRSOT}};
  for (int n = kFirstExtra; n <= kLastExtra; ++n) hours.push_back({l.extra_hours[n], t.TUNITS[n]});
  hours.push_back({"Other_Pay_Hrs", t.other_pay_hours()});
  hours.push_back({"Cash Tips", t.TCASHTIPS});
  hours.push_back({"Charge Tips", t.TCHRGTIPS});
  if (!o.job_cost) hours.push_back({"Total Tips", t.TTIPS});
  hours.push_back({"Meals", t.TMEALS});

  std::vector<Line> pay = {{"Regular_Pay", t.TREGPAY}, {"Overtime_Pay", t.TOTPAY}};
  for (int n = kFirstExtra; n <= kLastExtra; ++n) pay.push_back({l.extra_pay[n], t.TPAY[n]});
  pay.push_back({"Other_Pay", t.other_pay()});

  std::vector<Line> ded;
  for (int n = 1; n <= kSlots; ++n) ded.push_back({l.ded[n], t.TDED[n]});

  const int cols = y + 130;
  html += column("TotHoursCol", 20, cols, "Hours", hours);
  html += column("TotPayCol", 345, cols, "Pay", pay);
  html += column("TotDedCol", 670, cols, "Deductions", ded);

  // Leaves room for the deductions, the longest column: 18 lines, the heading and one spare line
  // at 20 pixels each make 400.
  const int below = cols + 20 * (kSlots + 2);
  html += common::layer("TotNote", 20, below, picture(o, "TotalsNote.gif"));
  html += common::layer("TotRule", 0, below + 50, picture(o, "lastline.gif"));
  return html;
}

}  // namespace payroll
