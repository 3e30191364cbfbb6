/*
 * Checks the payroll table for another pay date and fills it with paychecks built from the
 * employee master. create_period_rows first settles the creation way, which then steers who gets a
 * row, which extra fields are set and how the result is counted. for_each_eligible brings the
 * master to one employee after another. Each one taken is read, turned into a Paycheck by
 * new_paycheck, tested for fit, appended under a lock and written. The appends share one batch,
 * committed after the walk.
 */
#include "payroll/grid_rows.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <unordered_set>

#include "common/tables.h"
#include "framework/text.h"
#include "payroll/deductions.h"
#include "payroll/paycalc.h"

namespace payroll {
namespace {

// A negative index, for a field the table lacks, gives empty text; cast to size_t it would become
// a huge field number.
std::string raw_text(const engine::Table& t, int index) {
  return index < 0 ? std::string() : std::string(t.raw(static_cast<size_t>(index)));
}

// Pads but never cuts: 61 in width 5 gives "00061", and a longer number comes back whole.
std::string zero_padded(long long v, size_t width) {
  std::string s = std::to_string(v);
  return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}

// WCID of each department number, looked up once per department.
class DepartmentClasses {
 public:
  explicit DepartmentClasses(engine::Table* dept) : dept_(dept) {}
  Decimal of(const Decimal& deptNo) {
    // The key is the same text department_wcid seeks, so equal keys must give equal results. A
    // department that is not found is cached too, as zero.
    std::string key = deptNo.str(4, 0);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    Decimal wcid = department_wcid(dept_, deptNo);
    cache_.emplace(key, wcid);
    return wcid;
  }

 private:
  engine::Table* dept_;
  std::map<std::string, Decimal> cache_;
};

}  // namespace

Decimal department_wcid(engine::Table* dept, const Decimal& deptNo) {
  if (!dept) return Decimal();
  if (dept->order() != "deptname") dept->set_order("deptname");
  // An order still empty after set_order leaves nothing to seek in, so the result is zero as for
  // an unknown department.
  if (dept->order().empty() || !dept->seek(engine::Value(deptNo.str(4, 0)), true)) return Decimal();
  return dept->get_number("WCID");
}

Clock Clock::now() {
  // One reading of the time gives both date and seconds, so the two cannot fall on different sides
  // of midnight.
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  Clock c;
  c.today = engine::Date::from_ymd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  c.seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return c;
}

PreviousPayroll previous_payroll(engine::Table& text, std::string_view paydate, int epoch) {
  PreviousPayroll r;
  text.set_order("filetext");
  text.go_top();
  if (text.eof()) return r;  // empty
  r.stored_date = text.get_string("DATE");
  // Compared as dates, not as characters, with the same epoch for both. Only the first row is
  // read, which relies on the table holding a single pay date.
  r.exists = engine::Date::ctod(r.stored_date, epoch) != engine::Date::ctod(paydate, epoch);
  return r;
}

std::string row_serial(const Clock& clock, uint32_t recno) {
  // On June 3, 2024 at 01:01:05, record 42 gives "20240603" + "03665" + "0000000042". The widths
  // hold any second of a day and any 32-bit record number, so the length stays at 23.
  return clock.today.dtos() + zero_padded(clock.seconds, 5) + zero_padded(recno, 10);
}

Paycheck new_paycheck(const Employee& e, const Decimal& wcid, const PeriodRequest& req, CreationWay way) {
  Paycheck p;
  p.name = e.name;
  p.ssno = e.ssn;
  p.emp_no = e.emp_no;
  p.date = req.paydate;
  p.prd_end = req.enddate;
  p.prd_bgn = req.startdate;
  p.dept = e.dept;
  p.wcid = wcid;
  p.regionlevy = e.regionlevy;
  p.period = e.period;
  p.paytype = e.paytype;
  p.payrate = e.payrate;
  const bool salaried = e.salaried();
  // For a salaried employee the rate is the pay of the whole period: it goes into salary and
  // regpay without being multiplied by the hours, which are still stored. An hourly rate of 15.50
  // with 40 hours gives a regpay of 620.00.
  if (salaried) p.salary = money(e.payrate);
  p.hours = e.hours_n[1];
  p.regpay = salaried ? money(e.payrate) : money(e.payrate * e.hours_n[1]);
  p.otrate = e.otrate;
  p.hrsot = e.hours_n[2];
  p.otpay = money(e.otrate * e.hours_n[2]);
  // Only selection rows of hourly employees get a double-time rate; the other ways leave the field
  // at its default.
  if (way == CreationWay::Selection && !salaried) p.dtrate = e.payrate * Decimal(2);
  for (int n = kFirstExtra; n <= kLastExtra; ++n) {
    p.rate[n] = e.payrate_n[n];
    p.units[n] = e.hours_n[n];
    p.pay[n] = money(e.payrate_n[n] * e.hours_n[n]);
  }
  p.rate_oth = e.othrate;
  p.units_oth = e.hrs_oth;
  p.other = money(e.othrate * e.hrs_oth);
  p.cash_tips = e.cash_tips;
  p.chrg_tips = e.chrg_tips;
  p.tips = e.tips;
  p.meals = e.meals;
  p.noncash = e.fringe;
  if (!salaried) p.sickrate = p.vacrate = p.holrate = e.payrate;
  for (int n = 1; n <= kSlots; ++n) p.ded[n] = DED_LIMIT(e.ded[n], e.lmt[n], e.tdate[n], e.method(n));
  if (way == CreationWay::TopUp || way == CreationWay::Selection) p.myfilter = req.filter;
  return p;
}

namespace {

// Whether the employee the master is on is not terminated or inactive and passes the
// department test (the master's field numbers looked up once).
class Eligible {
 public:
  // The field numbers belong to this master table, so the object must be called with the same
  // table. It keeps a reference to the access data, which must outlive it.
  Eligible(const engine::Table& mast, const Access& access)
      : access_(access), period_(mast.field_index("PERIOD")), dept_(mast.field_index("DEPT")) {}
  bool operator()(const engine::Table& mast) const {
    const std::string_view period = period_ < 0 ? std::string_view() : mast.raw(static_cast<size_t>(period_));
    // Only the first letter of PERIOD decides. An empty or absent PERIOD passes this test and goes
    // on to the department test.
    if (!period.empty() && (period[0] == 'T' || period[0] == 'I')) return false;
    return access_.dept_ok(dept_ < 0 ? Decimal() : mast.get_number(static_cast<size_t>(dept_)));
  }

 private:
  const Access& access_;
  int period_, dept_;
};

}  // namespace

std::optional<std::vector<uint32_t>> eligible_in_name_order(
    engine::Table& mast, const Access& access, const std::function<bool(engine::Table&)>& wanted) {
  const Eligible eligible(mast, access);
  // The order of the tests matters: wanted is asked last, so a caller that counts inside it counts
  // eligible employees only.
  return common::records_in_tag_order(
      mast, "active", [&](engine::Table& m) { return !m.deleted() && eligible(m) && wanted(m); });
}

void for_each_eligible(engine::Table& mast, const Access& access,
                       const std::function<void(engine::Table&)>& visit,
                       const std::function<bool(engine::Table&)>& wanted) {
  if (wanted) {
    // Without a list, because the master has no tag "active", control falls through to the walk
    // below.
    if (std::optional<std::vector<uint32_t>> recnos = eligible_in_name_order(mast, access, wanted)) {
      common::KeepPlace keep(mast, common::KeepPlace::kRecordOrder);
      const Eligible eligible(mast, access);
      for (uint32_t recno : *recnos) {
        mast.go_to(recno);
        // Read again here: one that another program has ended meanwhile is left out.
        if (!mast.deleted() && eligible(mast)) visit(mast);
      }
      return;
    }
  }
  common::KeepPlace keep(mast);
  mast.set_order("active");
  const Eligible eligible(mast, access);
  // Here wanted is asked right before the visit, not for all employees ahead of it.
  for (mast.go_top(); !mast.eof(); mast.skip())
    if (eligible(mast) && (!wanted || wanted(mast))) visit(mast);
}

CreationResult create_period_rows(const GridTables& g, const Access& access, const PeriodRequest& req,
                                  const Clock& clock) {
  engine::Table& text = g.T();
  engine::Table& mast = g.M();
  CreationResult r;

  text.set_order("filetext");
  text.go_top();
  // Taken before any row is added, since it separates full creation from top-up. A selection
  // request on an empty table still runs as a selection.
  const bool empty = text.eof();
  if (!req.from_selection && empty)
    r.way = CreationWay::Full;
  else if (!req.from_selection && !req.deleted_marker && !req.noadd)
    r.way = CreationWay::TopUp;
  else if (req.from_selection)
    r.way = CreationWay::Selection;
  // The rows there are, where the count says them (a count walks the whole table).
  const bool counted = r.way == CreationWay::None || r.way == CreationWay::Selection;
  const long existing = counted ? static_cast<long>(text.count()) : 0;
  if (r.way == CreationWay::None) {
    r.count = existing;
    return r;
  }

  // Who has a row already (top-up adds only the others).
  std::unordered_set<std::string> haveRow;
  if (r.way == CreationWay::TopUp) {
    int empNo = text.field_index("EMP_NO");
    // No order is needed to collect the numbers, so the rows are read in record order; filetext is
    // set again afterwards.
    text.set_order("");
    for (text.go_top(); !text.eof(); text.skip()) haveRow.insert(raw_text(text, empNo));
    text.set_order("filetext");
  }

  const int fEmpNo = mast.field_index("EMP_NO"), fPeriod = mast.field_index("PERIOD");
  // Whether the employee the master is on gets a row.
  auto gets_row = [&](engine::Table& m) {
    const std::string empNo = raw_text(m, fEmpNo);
    // Ticked employees are taken whatever their pay frequency and whether or not they have a row.
    // Without a selected function nobody is taken.
    if (r.way == CreationWay::Selection) return req.selected && req.selected(framework::trim_right(empNo));
    if (req.filter != "A" && framework::trim_right(raw_text(m, fPeriod)) != req.filter) return false;
    return r.way != CreationWay::TopUp || !haveRow.count(empNo);
  };
  // Top-up counts every eligible employee of the filter.
  auto wanted = [&](engine::Table& m) {
    // Counted before the test for an existing row: with 10 eligible employees of whom 7 have rows,
    // count becomes 10 and created 3.
    if (r.way == CreationWay::TopUp &&
        (req.filter == "A" || framework::trim_right(raw_text(m, fPeriod)) == req.filter))
      ++r.count;
    return gets_row(m);
  };

  DepartmentClasses classes(g.D());
  const Paycheck blank;
  // Every new row is written with its contents, and all of them as one change of the
  // payroll: a program that dies half-way leaves the pay period as it found it. The
  // change begins with the first row (most requests of a payroll add none).
  std::optional<engine::Table::Batch> batch;
  for_each_eligible(
      mast, access,
      [&](engine::Table&) {
        // Calls gets_row and not wanted, which would raise the top-up count a second time.
        if (!gets_row(mast)) return;  // as read again
        Employee e = read_employee(mast);
        Paycheck p = new_paycheck(e, classes.of(e.dept), req, r.way);
        // Tested before the append, so an employee whose pay does not fit leaves no blank row
        // behind.
        if (misfit(text, blank, p)) {
          ++r.too_large;
          return;
        }
        if (!batch) batch.emplace(text);
        if (!common::record_add(g.ws, kLockSeconds, g.text, g.sleep)) {
          ++r.append_refused;
          return;
        }
        const uint32_t recno = text.recno();
        // The serial contains the record number, which exists only once the row is appended.
        if (r.way == CreationWay::Selection) p.myserial = row_serial(clock, recno);
        write_changes(text, blank, p);
        if (req.gross) {
          // The gross worked out on the row as stored (its fields' widths and decimals), as
          // the page's pass would.
          const Paycheck stored = read_paycheck(text);
          Paycheck grossed = stored;
          calc_gross(grossed, *req.gross);
          // The gross is written only when it changes something and fits. Otherwise the row stays
          // as first stored and still counts as created.
          if (!same_fields(stored, grossed) && !misfit(text, stored, grossed))
            write_changes(text, stored, grossed);
        }
        text.unlock_record(recno);
        ++r.created;
      },
      wanted);
  if (batch) {
    batch->commit();
    text.commit();
  }

  // Refused and unfitting employees are not in created, so a full creation in which every one
  // failed gives 0. A selection adding 2 rows to 12 gives 14; top-up keeps the count made in
  // wanted.
  if (r.way == CreationWay::Full) r.count = r.created;
  if (r.way == CreationWay::Selection) r.count = existing + r.created;
  return r;
}

}  // namespace payroll
