#include "payroll/grid_store.h"

#include "framework/text.h"
#include "payroll/deductions.h"
#include "payroll/paycalc.h"

namespace payroll {
namespace {

// field := the posted number, when the post carries it. True when it did (a text that
// is not a number too: the row is refused for it).
bool take(const Posted& post, std::string_view name, Decimal& field) {
  std::optional<Decimal> v = post.number(name);
  if (v) field = *v;
  return v || post.has(name);
}

std::string k(int n) { return std::to_string(n); }

// units, rate and amount of an item of the other-pay dialog: the amount is units × rate,
// or the posted amount when that product is 0.
void other_pay_item(const Posted& post, const std::string& units, const std::string& rate,
                    const std::string& pay, Decimal& u, Decimal& r, Decimal& amount) {
  bool any = take(post, units, u);
  any = take(post, rate, r) || any;
  std::optional<Decimal> posted = post.number(pay);
  if (!any && !posted) return;
  Decimal product = money(u * r);
  if (!product.is_zero())
    amount = product;
  else if (posted)
    amount = *posted;
}

// A row is refused when a field of the post read for it since `mark` is not a number:
// each is named (a line-layout field without the row's key) with its text. True then.
bool not_numbers(const Posted& post, size_t mark, const Paycheck& row, SaveReport& report) {
  const std::vector<Posted::NotANumber> bad = post.not_numbers_since(mark);
  const std::string key = row.trimmed_key();
  for (const Posted::NotANumber& b : bad) {
    std::string field = b.field;
    if (field.size() > key.size() && field.ends_with(key)) field.resize(field.size() - key.size());
    report.not_numbers.push_back(row_name(row) + ", field " + field + " \"" + b.text + "\"");
  }
  return !bad.empty();
}

// A row refused because `field` cannot hold its new value.
std::string misfit_name(const Paycheck& p, const std::string& field) {
  return row_name(p) + ", field " + field;
}

// Locks the current row (three seconds, or one attempt), rereads it, lets `apply` change
// it from `post` and writes it back whole; the outcome goes into `report`.
template <class Apply>
void write_row(const GridTables& g, const Posted& post, bool once, SaveReport& report, Apply apply) {
  engine::Table& t = g.T();
  const uint32_t recno = t.recno();
  if (!g.lock_paycheck(once)) {
    report.not_locked(row_name(read_paycheck(t)), g);
    return;
  }
  const Paycheck before = read_paycheck(t);
  Paycheck after = before;
  const size_t mark = post.notes();
  apply(after);
  if (not_numbers(post, mark, before, report)) {
    // nothing of the row is stored
  } else if (std::optional<std::string> field = misfit(t, before, after)) {
    report.refused.push_back(misfit_name(before, *field));
  } else {
    write_changes(t, before, after);
    ++report.stored;
  }
  t.unlock_record(recno);
}

// A dialog's store found the paycheck it names (`found`, the table on it) and the user may
// enter its department; otherwise the report says which key was not stored and why. A
// post that names no paycheck at all is no store.
bool allowed_here(engine::Table& t, const Access& access, bool found, const std::string& named,
                  SaveReport& report) {
  if (!found) {
    if (!named.empty()) report.missing.push_back(named);
    return false;
  }
  if (!access.dept_ok(t.get_number("DEPT"))) {
    report.not_allowed.push_back(named);
    return false;
  }
  return true;
}

}  // namespace

// ---- pure parts ----

bool apply_line_post(Paycheck& row, const Posted& post, std::string_view key, LineWrite mode) {
  const std::string kk(key);
  bool any = take(post, "Salary" + kk, row.regpay);
  any = take(post, "Hours" + kk, row.hours) || any;
  any = take(post, "HrsOT" + kk, row.hrsot) || any;
  if (mode == LineWrite::Save) {
    bool tips = take(post, "Cash_Tips" + kk, row.cash_tips);
    tips = take(post, "Chrg_Tips" + kk, row.chrg_tips) || tips;
    if (tips) row.tips = row.cash_tips + row.chrg_tips;
    any = any || tips;
  } else {
    any = take(post, "Tips" + kk, row.tips) || any;
  }
  return any;
}

void apply_detail_post(Paycheck& row, const Posted& post, const Employee& emp, DeductionPost deductions) {
  if (row.salaried()) {
    if (take(post, "Salary", row.regpay)) row.hours = row.payrate = Decimal();
  } else {
    take(post, "Hours", row.hours);
    take(post, "Payrate", row.payrate);
    take(post, "Regpay", row.regpay);
  }
  take(post, "Hrsot", row.hrsot);
  take(post, "OTrate", row.otrate);
  take(post, "OTpay", row.otpay);
  for (int n = kFirstExtra; n <= kLastExtra; ++n) {
    take(post, "oUnits" + k(n), row.units[n]);
    take(post, "Rate" + k(n), row.rate[n]);
    take(post, "Pay" + k(n), row.pay[n]);
  }
  take(post, "Units_oth", row.units_oth);
  take(post, "Rate_oth", row.rate_oth);
  take(post, "Other", row.other);
  bool tips = take(post, "cashTipsGross", row.cash_tips);
  tips = take(post, "chrgTipsGross", row.chrg_tips) || tips;
  if (tips) row.tips = row.cash_tips + row.chrg_tips;
  take(post, "MealsGross", row.meals);
  take(post, "SickUnits", row.sickhrs);
  take(post, "SickRate", row.sickrate);
  take(post, "SickGross", row.sick);
  take(post, "vacUnits", row.vachrs);
  take(post, "VacRate", row.vacrate);
  take(post, "VacGross", row.vac);
  take(post, "HolUnits", row.holhrs);
  take(post, "Holrate", row.holrate);
  take(post, "HolGross", row.holpay);
  take(post, "NonGross", row.noncash);
  take(post, "DoubleUnits", row.hrsdt);
  take(post, "DoubleRate", row.dtrate);
  take(post, "DoubleGross", row.dtpay);
  if (deductions == DeductionPost::Raw) {
    for (int n = 1; n <= kSlots; ++n) take(post, "Units" + k(n), row.ded[n]);
  } else {
    apply_deduction_post(row, post, emp);
  }
}

void apply_termination_post(Paycheck& row, const Posted& post, const Employee& emp, const Company& co,
                            bool confidential) {
  take(post, "STATEWT", row.st_wh);
  take(post, "FEDWT", row.us_wh);
  row.forcheck = "X";
  if (confidential) confidential_amounts(row, emp);
  put_termination_taxes(row, emp, co);  // on the deductions as posted
  apply_deduction_post(row, post, emp);
  settle_check(row, co);
}

void apply_deduction_post(Paycheck& row, const Posted& post, const Employee& emp) {
  for (int n = 1; n <= kSlots; ++n) {
    std::optional<Decimal> amount = post.number("Units" + k(n));
    if (!amount) continue;
    row.ded[n] = deduction_rule(TESTLIMITS(emp, n), post.value("dAmount" + k(n)), *amount, row.ded[n]);
  }
}

void apply_other_pay_post(Paycheck& row, const Posted& post) {
  for (int n = kFirstExtra; n <= kLastExtra; ++n)
    other_pay_item(post, "Units" + k(n), "Rate" + k(n), "Pay" + k(n), row.units[n], row.rate[n], row.pay[n]);
  other_pay_item(post, "Units9", "Rate9", "Pay9", row.units_oth, row.rate_oth, row.other);
  take(post, "Pay11", row.meals);
  other_pay_item(post, "Units12", "Rate12", "Pay12", row.sickhrs, row.sickrate, row.sick);
  other_pay_item(post, "Units13", "Rate13", "Pay13", row.vachrs, row.vacrate, row.vac);
  other_pay_item(post, "Units14", "Rate14", "Pay14", row.holhrs, row.holrate, row.holpay);
  take(post, "Pay15", row.noncash);
  take(post, "Units16", row.hrsdt);
  if (std::optional<Decimal> rate = post.number("Rate26")) row.dtpay = money(row.hrsdt * *rate);
}

// ---- on the table ----

bool find_paycheck(engine::Table& t, std::string_view empNo, std::string_view serial) {
  if (empNo.size() != 4) {
    t.go_bottom();
    t.skip(1);
    return false;
  }
  const std::string want(framework::trim_right(serial));
  t.set_order("emp_no");
  if (!t.seek(engine::Value(std::string(empNo)), true)) return false;
  const int fEmp = t.field_index("EMP_NO"), fSerial = t.field_index("MYSERIAL");
  for (; !t.eof(); t.skip()) {
    if (t.raw(static_cast<size_t>(fEmp)) != empNo) break;
    if (framework::trim_right(t.raw(static_cast<size_t>(fSerial))) == want) return true;
  }
  t.go_bottom();
  t.skip(1);
  return false;
}

bool find_paycheck_key(engine::Table& t, std::string_view key) {
  if (key.size() < 4) return find_paycheck(t, "", "");
  return find_paycheck(t, key.substr(0, 4), key.substr(4));
}

GrossResult CALC_GR2(const GridTables& g, const Company& co) {
  GrossResult r;
  engine::Table& t = g.T();
  const uint32_t recno = t.recno();
  {
    // A row whose figures stand as computed needs neither lock nor write.
    const Paycheck now = read_paycheck(t);
    Paycheck computed = now;
    calc_gross(computed, co);
    if (same_fields(now, computed)) {
      r.stored = true;
      r.gross = now.gross;
      return r;
    }
  }
  if (!g.lock_paycheck()) return r;
  const Paycheck before = read_paycheck(t);
  Paycheck after = before;
  calc_gross(after, co);
  if (misfit(t, before, after)) {
    r.too_large = true;
  } else {
    write_changes(t, before, after);
    r.stored = true;
    r.gross = read_paycheck(t).gross;
  }
  t.unlock_record(recno);
  return r;
}

// Every row of the post is locked first (three seconds each) and read again under its
// lock; then all of them are written as one change of the payroll, so that a save is
// stored whole or not at all.
SaveReport save_lines(const GridTables& g, const Access& access, const Posted& post, LineWrite mode) {
  SaveReport report;
  engine::Table& t = g.T();
  t.set_order("emp_no");
  struct Change {
    uint32_t recno;
    Paycheck before, after;
  };
  std::vector<Change> changes;
  for (t.go_top(); !t.eof(); t.skip()) {
    Paycheck row = read_paycheck(t);
    const std::string key = row.trimmed_key();
    Paycheck probe = row;
    const size_t probeMark = post.notes();
    if (!apply_line_post(probe, post, key, mode)) continue;
    if (!access.dept_ok(row.dept)) continue;
    // A line the post leaves as it stands, every posted text a number, needs no lock and
    // no write: a dialog's pre-store of unchanged lines locks nothing.
    if (same_fields(row, probe) && post.notes() == probeMark) continue;
    const uint32_t recno = t.recno();
    if (!g.lock_paycheck(false)) {
      report.not_locked(row_name(row), g);
      continue;
    }
    Change c{recno, read_paycheck(t), {}};
    c.after = c.before;
    const size_t mark = post.notes();
    apply_line_post(c.after, post, key, mode);
    if (not_numbers(post, mark, c.before, report)) {
      t.unlock_record(recno);
      continue;
    }
    if (std::optional<std::string> field = misfit(t, c.before, c.after)) {
      report.refused.push_back(misfit_name(c.before, *field));
      t.unlock_record(recno);
      continue;
    }
    changes.push_back(std::move(c));
  }
  if (!changes.empty()) {
    engine::Table::Batch batch(t);
    for (const Change& c : changes) {
      t.go_to(c.recno);
      write_changes(t, c.before, c.after);
    }
    batch.commit();
    report.stored += static_cast<int>(changes.size());
  }
  for (const Change& c : changes) t.unlock_record(c.recno);
  t.commit();
  return report;
}

SaveReport store_detail(const GridTables& g, const Access& access, const Posted& post,
                        std::string_view prevempl) {
  SaveReport report;
  if (!allowed_here(g.T(), access, find_paycheck_key(g.T(), prevempl), std::string(prevempl), report))
    return report;
  const Employee emp = find_employee(g.M(), prevempl.substr(0, 4));
  write_row(g, post, true, report,
            [&](Paycheck& p) { apply_detail_post(p, post, emp, DeductionPost::Rule); });
  g.T().commit();
  return report;
}

SaveReport save_termination(const GridTables& g, const Access& access, const Posted& post,
                            std::string_view prevempl, bool registered) {
  SaveReport report;
  if (!allowed_here(g.T(), access, find_paycheck_key(g.T(), prevempl), std::string(prevempl), report))
    return report;
  const Employee emp = find_employee(g.M(), prevempl.substr(0, 4));
  const Company co = g.company();
  write_row(g, post, true, report, [&](Paycheck& p) {
    apply_detail_post(p, post, emp, DeductionPost::Raw);
    apply_termination_post(p, post, emp, co, emp.confidential(registered));
  });
  g.T().commit();
  return report;
}

SaveReport store_deductions(const GridTables& g, const Access& access, const Posted& post,
                            std::string_view empNo, std::optional<std::string_view> key) {
  SaveReport report;
  engine::Table& t = g.T();
  const std::string named(key ? *key : empNo);
  bool found;
  if (key) {
    found = key->size() >= 4 && key->substr(0, 4) == empNo && find_paycheck_key(t, *key);
  } else {
    t.set_order("emp_no");
    found = empNo.size() == 4 && t.seek(engine::Value(std::string(empNo)), true);
  }
  if (!allowed_here(t, access, found, named, report)) return report;
  const Employee emp = find_employee(g.M(), empNo);
  write_row(g, post, false, report, [&](Paycheck& p) { apply_deduction_post(p, post, emp); });
  t.commit();
  return report;
}

SaveReport store_other_pay(const GridTables& g, const Access& access, const Posted& post,
                           std::string_view emp, std::string_view empserial) {
  SaveReport report;
  engine::Table& t = g.T();
  const bool found =
      empserial.size() >= 4 && empserial.substr(0, 4) == emp && find_paycheck_key(t, empserial);
  if (!allowed_here(t, access, found, std::string(empserial), report)) return report;
  write_row(g, post, false, report, [&](Paycheck& p) { apply_other_pay_post(p, post); });
  t.commit();
  return report;
}

}  // namespace payroll
