/*
 * Reads, checks and stores the job-cost lines, and sees to it that an employee with lines also has
 * a payroll row. Posted fields become PostedLine entries, judge_line turns each into values to
 * store or a fault, and SAVE_DATA replaces all stored lines of the employee with the good ones in
 * one batch. INCLUDE_SALARIED takes a shorter way and makes one regular line for each salaried
 * employee who has none. Both write through write_line and get the payroll row from
 * ensure_payroll_row. Records are locked before they are changed, and the locks are released only
 * after the batch has ended.
 */
#include "jobs/lines.h"

#include "jobs/definitions.h"

#include "common/locking.h"
#include "common/tables.h"
#include "framework/text.h"
#include "payroll/grid_rows.h"
#include "payroll/paycalc.h"

namespace jobs {

using payroll::Employee;
using payroll::Paycheck;

namespace {

// A field the table does not have reads as zero, so a table with fewer columns can still be read.
Decimal number(const engine::Table& t, std::string_view name) {
  return t.has_field(name) ? t.get_number(name) : Decimal();
}

// A missing field reads as empty text. Only trailing blanks go; leading ones are part of the
// value.
std::string text(const engine::Table& t, std::string_view name) {
  return t.has_field(name) ? std::string(framework::trim_right(t.get_string(name))) : std::string();
}

// The widths of the line fields that posted numbers go into.
struct Width {
  const char* field;
  int len, dec;
};
// The table's own width counts when a table is given and has the field; otherwise the width passed
// in does. With 6 and 2, 999.99 just fits and 1000.00 does not.
bool fits(const engine::Table* t, const Width& w, const Decimal& v) {
  int len = w.len, dec = w.dec;
  if (t) {
    int i = t->field_index(w.field);
    if (i >= 0) {
      len = t->fields()[static_cast<size_t>(i)].len;
      dec = t->fields()[static_cast<size_t>(i)].dec;
    }
  }
  return v.to_field(len, dec).has_value();
}
constexpr Width kUnits{"UNITS", 6, 2}, kRate{"RATE", 9, 2}, kGross{"GROSS", 10, 2};

// Whether the employee passes the department test (department 0 always does).
bool visible(const payroll::Access& access, const Decimal& dept) {
  return dept.is_zero() || access.dept_ok(dept);
}

}  // namespace

// ---- reading ----

JobLine read_line(const engine::Table& t) {
  JobLine l;
  // SAVE_DATA finds the record again by this number, to lock it and later delete it.
  l.recno = t.recno();
  l.date = text(t, "DATE");
  l.prd_end = text(t, "PRD_END");
  l.prd_bgn = text(t, "PRD_BGN");
  l.emp_no = text(t, "EMP_NO");
  l.name = text(t, "NAME");
  l.jobdesc = text(t, "JOBDESC");
  l.paydescr = text(t, "PAYDESCR");
  l.rate_type = text(t, "RATE_TYPE");
  l.jobid = number(t, "JOBID");
  l.sub = number(t, "SUB");
  l.dept = number(t, "DEPT");
  l.units = number(t, "UNITS");
  l.rate = number(t, "RATE");
  l.gross = number(t, "GROSS");
  l.tips = number(t, "TIPS");
  l.wcrate = number(t, "WCRATE");
  return l;
}

// Scans the whole table in record order and compares numbers without trailing blanks. The lines
// are returned as copies, so the caller may move the table while going through them. Without an
// EMP_NO field the result is empty.
std::vector<JobLine> lines_of(engine::Table& jtmp, std::string_view emp_no) {
  common::KeepPlace keep(jtmp, common::KeepPlace::kRecordOrder);
  const std::string want = std::string(framework::trim_right(emp_no));
  const int f = jtmp.field_index("EMP_NO");
  std::vector<JobLine> out;
  for (jtmp.go_top(); !jtmp.eof(); jtmp.skip())
    if (f >= 0 && std::string(framework::trim_right(jtmp.raw(static_cast<size_t>(f)))) == want)
      out.push_back(read_line(jtmp));
  return out;
}

std::vector<JobLine> all_lines(engine::Table& jtmp) {
  common::KeepPlace keep(jtmp, common::KeepPlace::kRecordOrder);
  std::vector<JobLine> out;
  for (jtmp.go_top(); !jtmp.eof(); jtmp.skip()) out.push_back(read_line(jtmp));
  return out;
}

// The numbers are stored without trailing blanks, so a caller must trim its own number before
// looking it up.
std::set<std::string> employees_with_lines(engine::Table& jtmp) {
  common::KeepPlace keep(jtmp, common::KeepPlace::kRecordOrder);
  std::set<std::string> out;
  const int f = jtmp.field_index("EMP_NO");
  if (f < 0) return out;
  for (jtmp.go_top(); !jtmp.eof(); jtmp.skip())
    out.insert(std::string(framework::trim_right(jtmp.raw(static_cast<size_t>(f)))));
  return out;
}

// ---- posted lines ----

std::vector<PostedLine> read_posted_lines(const framework::FieldList& posted, int count) {
  // Gives one entry for each number from 1 to count, even when none of its fields were posted;
  // judge_line then finds such a line empty. The typed text is kept beside the parsed number,
  // because the number alone cannot tell bad text apart and the page has to show what was typed.
  std::vector<PostedLine> out;
  auto value = [&](const std::string& name) {
    const std::string* v = posted.find(name);
    // A posted nil marker counts the same as a field that was not posted.
    return !v || *v == framework::kNil ? std::string() : *v;
  };
  for (int n = 1; n <= count; ++n) {
    const std::string k = std::to_string(n);
    PostedLine l;
    l.n = n;
    l.kind_entry = value("nCol1_" + k);
    l.units_text = value("nCol2_" + k);
    l.rate_text = value("nCol3_" + k);
    l.gross_text = value("nCol4_" + k);
    l.job_entry = value("nCol5_" + k);
    l.units = payroll::posted_number(l.units_text);
    l.rate = payroll::posted_number(l.rate_text);
    l.gross = payroll::posted_number(l.gross_text);
    out.push_back(std::move(l));
  }
  return out;
}

// Both sides are rounded to cents before they are compared: 7.25 units at 13.33 make 96.6425,
// which agrees with a gross of 96.64.
bool units_and_rate_kept(const Decimal& units, const Decimal& rate, const Decimal& gross) {
  return (units * rate).rounded(2) == gross.rounded(2);
}

const char* fault_text(LineFault f) {
  switch (f) {
    case LineFault::None:
    case LineFault::Empty:
      return "";
    case LineFault::Units1000:
      return "the units must be below 1000";
    case LineFault::UnknownKind:
      return "the pay kind is not one of the list";
    case LineFault::UnknownJob:
      return "the job is not one of the list";
    case LineFault::TooWide:
      return "a number is too large for its field";
    case LineFault::NotANumber:
      return "not a number:";
  }
  return "";
}

// The order of the tests decides the outcome. Bad numbers come first, then emptiness, and only
// then the kind and the job, so a line without a job or an amount is dropped quietly even if its
// kind is unknown. The values may be used only when the fault is None, since a later test can fail
// after some are filled in.
LineVerdict judge_line(const PostedLine& line, const std::vector<PayKind>& kinds,
                       const std::vector<Job>& jobs) {
  LineVerdict v;
  // Typed text that is not a number refuses the line, even one that is otherwise empty.
  for (auto [column, text] :
       {std::pair{"units", &line.units_text}, {"rate", &line.rate_text}, {"gross", &line.gross_text}}) {
    if (!payroll::posted_amount(*text)) {
      v.fault = LineFault::NotANumber;
      v.field = std::string(column) + " \"" + std::string(framework::trim(*text)) + "\"";
      return v;
    }
  }
  const std::string code = kind_of_entry(line.kind_entry);
  const std::optional<long> job = job_of_entry(line.job_entry);
  // The gross is rounded before the test, so 0.004 counts as no amount and the line as empty.
  if (std::string(framework::trim(line.kind_entry)).empty() || !job || *job == 0 ||
      line.gross.rounded(2).is_zero()) {
    v.fault = LineFault::Empty;
    return v;
  }
  const PayKind* kind = find_kind(kinds, code);
  if (!kind) {
    v.fault = LineFault::UnknownKind;
    return v;
  }
  const Job* known = nullptr;
  // The loop runs to the end, so of two jobs with the same number the later one gives the
  // description.
  for (const Job& j : jobs)
    if (j.number == *job) known = &j;
  if (!known) {
    v.fault = LineFault::UnknownJob;
    return v;
  }
  LineValues& x = v.values;
  x.kind = code;
  // The list's own text, not the posted one.
  x.paydescr = kind_description(kind->entry).substr(0, 10);
  x.job = known->number;
  x.jobdesc = known->description;
  x.gross = line.gross.rounded(2);
  // Such a kind stores its gross and drops any typed units and rate. Code "10" has the gross
  // stored as tips as well.
  if (kind->amount_only) {
    if (code == "10") x.tips = x.gross;
  } else {
    // Tested before the widths, so that too many units get their own message. It applies even to
    // units that would be dropped below.
    if (line.units >= Decimal(1000)) {
      v.fault = LineFault::Units1000;
      return v;
    }
    // The gross decides. For 40 units at 12.50 and a gross of 510.00 the product is 500.00, so
    // only the 510.00 is stored and units and rate stay unset.
    if (units_and_rate_kept(line.units, line.rate, line.gross)) {
      x.units = line.units;
      x.rate = line.rate;
    }
  }
  // Checks the values to be stored, not the typed ones, so a rate dropped above cannot refuse the
  // line. No table is passed, so the constant widths apply.
  for (auto [w, value] : {std::pair{kUnits, x.units}, {kRate, x.rate}, {kGross, x.gross}}) {
    if (!fits(nullptr, w, value)) {
      v.fault = LineFault::TooWide;
      v.field = w.field;
      return v;
    }
  }
  return v;
}

// ---- the payroll row ----

Paycheck job_payroll_row(const Employee& e, const JobState& s) {
  payroll::PeriodRequest req;
  req.paydate = s.paydate;
  req.enddate = s.enddate;
  req.startdate = s.startdate;
  Paycheck p = payroll::new_paycheck(e, Decimal(), req, payroll::CreationWay::Full);
  // Job cost keeps the standing pay items and deductions only: the lines say what was
  // paid, and the export takes the rest from the master.
  p.ssno.clear();
  p.paytype.clear();
  p.salary = p.cash_tips = p.chrg_tips = Decimal();
  p.sickrate = p.vacrate = p.holrate = Decimal();
  p.regpay = payroll::money(e.payrate * e.hours_n[1]);
  if (!e.found) {
    p.regionlevy = "  ";
    p.period = " ";
  }
  return p;
}

namespace {

bool has_payroll_row(engine::Table& text, std::string_view emp_no) {
  common::KeepPlace keep(text);
  text.set_order("emp_no");
  return text.seek(engine::Value(std::string(emp_no)), true);
}

}  // namespace

// An existing row is left as it is, so this can be called after every save without adding a second
// row or overwriting deductions.
RowOutcome ensure_payroll_row(const JobTables& t, const Employee& e, const JobState& s) {
  if (has_payroll_row(t.T(), e.emp_no)) return RowOutcome::Had;
  return append_payroll_row(t, job_payroll_row(e, s));
}

RowOutcome append_payroll_row(const JobTables& t, const Paycheck& row) {
  engine::Table& text = t.T();
  const Paycheck blank;
  // Checked before the append, so a number too wide for its field leaves the table untouched.
  if (payroll::misfit(text, blank, row)) return RowOutcome::TooLarge;
  // The row arrives with its contents, as one change.
  engine::Table::Batch batch(text);
  if (!common::record_add(t.ws, kLockSeconds, t.text, t.sleep)) return RowOutcome::Refused;
  // Remembered so that the lock on the new record can be released by number at the end, after the
  // contents are committed.
  const uint32_t recno = text.recno();
  payroll::write_changes(text, blank, row);
  batch.commit();
  text.commit();
  text.unlock_record(recno);
  return RowOutcome::Added;
}

// ---- workers' compensation ----

Decimal GETWCIDRATE(const JobTables& t, bool usewc, const Decimal& wcid) {
  // The rate is zero when the company does not use it, when there is no table, and when the code
  // or its tag is not found. The search key is the code as text, four wide and without decimals.
  engine::Table* w = t.W();
  if (!usewc || !w) return Decimal();
  common::KeepPlace keep(*w);
  if (!w->set_order("idcodes") || !w->seek(engine::Value(wcid.str(4, 0)), true)) return Decimal();
  return w->get_number("WCRATE");
}

// Goes from the employee number to the master's WCID and from there to the rate. An employee not
// found gives zero.
Decimal GETWCID_RATE(const JobTables& t, bool usewc, std::string_view emp_no) {
  if (!usewc) return Decimal();
  engine::Table& m = t.M();
  common::KeepPlace keep(m);
  if (!m.set_order("emp_no") || !m.seek(engine::Value(std::string(emp_no)), true)) return Decimal();
  return GETWCIDRATE(t, usewc, m.get_number("WCID"));
}

// ---- saving ----

std::string LineSave::message() const {
  // Later tests overwrite earlier ones: refused lines win over a refused append, and that over a
  // held line. Trouble with the payroll row is told only when nothing else went wrong, as the
  // lines are stored then. LABORSPLIT splits the text at its line breaks.
  std::string s;
  if (held) s = "A line of this employee is in use by another program. Nothing was saved, please try again.";
  if (append_refused)
    s = "The job-cost lines could not be added right now. Nothing was saved, please try again.";
  if (!refused.empty()) {
    s = "Nothing was saved:";
    for (const std::string& r : refused) s += "\n" + r;
  }
  if (s.empty() && (row == RowOutcome::Refused || row == RowOutcome::TooLarge))
    s = "The lines were saved, but the employee's payroll row (deductions) could not be added.";
  return s;
}

namespace {

// Writes to the record the table stands on, so the caller must have just appended it. Only the
// number and name of the worker are used, which lets INCLUDE_SALARIED pass one with nothing else
// filled in.
void write_line(engine::Table& jtmp, const Worker& emp, const LineValues& v, const JobState& s,
                const Decimal& wcrate) {
  common::put_named(jtmp, {
                              {"JOBID", engine::Value(Decimal(v.job))},
                              {"JOBDESC", engine::Value(v.jobdesc)},
                              {"NAME", engine::Value(emp.name)},
                              {"EMP_NO", engine::Value(emp.emp_no)},
                              {"DATE", engine::Value(s.paydate)},
                              {"PRD_END", engine::Value(s.enddate)},
                              {"PRD_BGN", engine::Value(s.startdate)},
                              {"PAYDESCR", engine::Value(v.paydescr)},
                              {"RATE_TYPE", engine::Value(v.kind)},
                              {"UNITS", engine::Value(v.units)},
                              {"RATE", engine::Value(v.rate)},
                              {"GROSS", engine::Value(v.gross)},
                              {"TIPS", engine::Value(v.tips)},
                              {"WCRATE", engine::Value(wcrate)},
                          });
}

}  // namespace

// Replaces the employee's lines as a whole instead of matching old to new. With two lines stored
// and three posted, one of them empty, two records are added and the two old ones deleted. If all
// posted lines are empty the stored ones go and none follow. A blank employee number returns with
// nothing attempted.
LineSave SAVE_DATA(const JobTables& t, const Worker& emp, const std::vector<PostedLine>& posted,
                   const JobState& s, const std::vector<PayKind>& kinds, const std::vector<Job>& jobs) {
  LineSave r;
  if (emp.emp_no.empty()) return r;
  r.attempted = true;
  engine::Table& jtmp = t.L();

  // 1. The posted lines, all checked before anything is written.
  std::vector<LineValues> lines;
  for (const PostedLine& p : posted) {
    LineVerdict v = judge_line(p, kinds, jobs);
    // This is how a line is removed: once its gross is cleared no new record is written for it,
    // and the old one goes with the rest.
    if (v.fault == LineFault::Empty) continue;
    if (v.fault != LineFault::None) {
      std::string why = fault_text(v.fault);
      if (v.fault == LineFault::NotANumber) why += " " + v.field;
      if (v.fault == LineFault::TooWide) why += ": " + v.field;
      r.refused.push_back("line " + std::to_string(p.n) + ": " + why);
      // Goes on after a fault, so that the message names all the refused lines at once.
      continue;
    }
    lines.push_back(v.values);
  }
  if (!r.refused.empty()) return r;

  // 2. The employee's stored lines, each locked.
  std::vector<uint32_t> old;
  for (const JobLine& l : lines_of(jtmp, emp.emp_no)) {
    jtmp.go_to(l.recno);
    if (!common::lock_record(t.ws, kLockSeconds, t.jtmp, t.sleep)) {
      // The guard below does not exist yet, so the locks taken so far are given back by hand.
      for (uint32_t o : old) jtmp.unlock_record(o);
      r.held = true;
      return r;
    }
    old.push_back(l.recno);
  }

  // 3. As one change of the table: the new lines, then the old ones go. An append that
  // finds no lock rolls the change back, and the old lines stay as they were.
  const Decimal wcrate = GETWCID_RATE(t, t.uses_wc(), emp.emp_no);
  std::vector<uint32_t> added;
  // Releases the locks on every way out, the early return after a refused append included. It is
  // declared outside the batch's block and so outlives the batch: the records stay locked until
  // the change is committed or rolled back. It refers to the lists, so it also sees records added
  // later.
  struct Unlock {
    engine::Table& t;
    const std::vector<uint32_t>& a;
    const std::vector<uint32_t>& b;
    ~Unlock() {
      for (uint32_t r : a) t.unlock_record(r);
      for (uint32_t r : b) t.unlock_record(r);
    }
  } unlock{jtmp, added, old};
  {
    engine::Table::Batch batch(jtmp);
    for (const LineValues& v : lines) {
      if (!common::record_add(t.ws, kLockSeconds, t.jtmp, t.sleep)) {
        r.append_refused = true;
        return r;
      }
      added.push_back(jtmp.recno());
      write_line(jtmp, emp, v, s, wcrate);
    }
    for (uint32_t o : old) {
      jtmp.go_to(o);
      jtmp.delete_record();
    }
    batch.commit();
  }
  r.written = static_cast<int>(added.size());

  // 4. The employee's payroll row, which carries the deductions.
  if (r.written > 0) r.row = ensure_payroll_row(t, payroll::find_employee(t.M(), emp.emp_no), s);
  return r;
}

// All the records go in one batch. It takes no locks itself, and an empty list does not open a
// batch.
void delete_records(engine::Table& t, const std::vector<uint32_t>& recnos) {
  if (recnos.empty()) return;
  engine::Table::Batch batch(t);
  for (uint32_t r : recnos) {
    t.go_to(r);
    t.delete_record();
  }
  batch.commit();
}

// ---- the salaried employees ----

namespace {

// The first job definition whose number is not 0, or nothing.
std::optional<long> first_job(const JobTables& t) {
  engine::Table* jm = t.J();
  if (!jm) return std::nullopt;
  common::KeepPlace keep(*jm);
  for (jm->go_top(); !jm->eof(); jm->skip()) {
    long n = static_cast<long>(jm->get_number("JOBID").to_int());
    if (n != 0) return n;
  }
  return std::nullopt;
}

}  // namespace

// Can be run again without doubling anything: employees who already have lines get no other, and
// ensure_payroll_row keeps an existing row. One employee can count twice in refused, once for the
// payroll row and once for the line.
SalariedResult INCLUDE_SALARIED(const JobTables& t, const payroll::Access& access, const JobState& s) {
  SalariedResult r;
  engine::Table& m = t.M();
  engine::Table& jtmp = t.L();
  const std::set<std::string> have = employees_with_lines(jtmp);
  const bool usewc = t.uses_wc();
  common::KeepPlace keep(m);
  m.set_order("active");
  for (m.go_top(); !m.eof(); m.skip()) {
    const Employee e = payroll::read_employee(m);
    if (!e.salaried() || e.inactive() || !visible(access, e.dept)) continue;
    long job = static_cast<long>(m.get_number("JOBID").to_int());
    if (job == 0) {
      if (std::optional<long> first = first_job(t)) {
        job = *first;
        const uint32_t rec = m.recno();
        // The master keeps the chosen job only if its record can be locked. The line made below
        // uses that job either way.
        if (m.lock_record(rec)) {
          m.put("JOBID", engine::Value(Decimal(job)));
          m.commit();
          m.unlock_record(rec);
        }
      }
    }
    const Decimal wcid = m.get_number("WCID");
    RowOutcome row = ensure_payroll_row(t, e, s);
    if (row == RowOutcome::Added) ++r.rows_added;
    if (row == RowOutcome::Refused) ++r.refused;
    // Comes after the payroll row on purpose: an employee who has lines but no row still gets the
    // row.
    if (have.count(std::string(framework::trim_right(e.emp_no)))) continue;
    LineValues v;
    v.kind = "01";
    // Ten characters, the length to which judge_line cuts a description.
    v.paydescr = "Regular Pa";
    v.job = job;
    v.jobdesc = defined_job_description(t, job).value_or("");
    // The pay rate is taken as the whole gross of the line; units and rate stay unset.
    v.gross = e.payrate.rounded(2);
    Worker w;
    w.emp_no = e.emp_no;
    w.name = std::string(framework::trim_right(e.name));
    const Decimal wcrate = GETWCIDRATE(t, usewc, wcid);
    engine::Table::Batch batch(jtmp);  // the line arrives with its contents
    // The batch belongs to this employee alone, so a refused append skips one line and keeps those
    // already added.
    if (!common::record_add(t.ws, kLockSeconds, t.jtmp, t.sleep)) {
      ++r.refused;
      continue;
    }
    const uint32_t rec = jtmp.recno();
    write_line(jtmp, w, v, s, wcrate);
    batch.commit();
    jtmp.commit();
    jtmp.unlock_record(rec);
    ++r.lines_added;
  }
  return r;
}

}  // namespace jobs
