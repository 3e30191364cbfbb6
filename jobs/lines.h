// The job-cost lines: each says that one employee earned one kind of pay on one job for
// the pay date. They live in <code>_JTMP (no index: read from the top) until the payroll
// is submitted. Each employee with lines also has one row in the current payroll
// <code>_TEXT, which carries the employee's deductions.
//
// Saving the entry page (SAVE_DATA) replaces the lines of the employee it showed by the
// posted ones, as one change: the posted lines are checked first (a line whose numbers
// do not fit its fields, or whose kind or job is not offered, refuses the whole save and
// the page shows what was typed with the reason), the employee's stored lines are
// locked, the new lines appended, and only then are the old ones deleted. A line held
// by another program, or an append that finds no lock, leaves every line as it was and
// says so.
//
// Posted line n: nCol1_n the pay kind entry, nCol2_n units, nCol3_n rate, nCol4_n gross,
// nCol5_n the job entry (lists.h); numbers read as the grid reads them (commas dropped,
// what is not a number is 0).
//
// Which posted lines are written:
//   - a kind with units and rate: job, kind and gross given (gross not 0) and units
//     below 1000; units and rate are kept when units x rate, to the cent, is the gross,
//     otherwise both are stored as 0 and only the gross stays;
//   - tips "10", meals "11", non-cash fringe "15": job, kind and gross given; units and
//     rate 0; tips also TIPS := gross.
// A line without job, kind or gross is an empty line of the page and simply not written.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jobs/context.h"
#include "jobs/lists.h"
#include "payroll/paycheck.h"

namespace jobs {

struct JobLine {
  uint32_t recno = 0;
  std::string date, prd_end, prd_bgn, emp_no, name, jobdesc, paydescr, rate_type;
  Decimal jobid, sub, dept, units, rate, gross, tips, wcrate;
};
JobLine read_line(const engine::Table& jtmp);
// The lines of one employee (EMP_NO as stored or trimmed), in table order.
std::vector<JobLine> lines_of(engine::Table& jtmp, std::string_view emp_no);
// Every line, in table order.
std::vector<JobLine> all_lines(engine::Table& jtmp);
// The employee numbers (trimmed) that have lines.
std::set<std::string> employees_with_lines(engine::Table& jtmp);

// ---- a posted line ----

struct PostedLine {
  int n = 0;
  std::string kind_entry, job_entry;
  std::string units_text, rate_text, gross_text;  // as typed, for showing them again
  Decimal units, rate, gross;
};
std::vector<PostedLine> read_posted_lines(const framework::FieldList& posted, int count);

// True when units x rate, rounded to the cent, is the gross rounded to the cent.
bool units_and_rate_kept(const Decimal& units, const Decimal& rate, const Decimal& gross);

enum class LineFault {
  None,
  Empty,        // no job, kind or gross: an empty line, not written
  Units1000,    // units of 1000 or more
  UnknownKind,  // a kind the company's lines cannot have
  UnknownJob,   // a job that is not a defined job
  TooWide,      // a number that does not fit its field
  NotANumber,   // units, rate or gross typed as something that is not a number
};
const char* fault_text(LineFault f);

// What a posted line becomes in the table.
struct LineValues {
  std::string kind, paydescr, jobdesc;
  long job = 0;
  Decimal units, rate, gross, tips;
};
struct LineVerdict {
  LineFault fault = LineFault::None;
  LineValues values;
  std::string field;  // the field a TooWide number does not fit; the column and text of
                      // a NotANumber
};
LineVerdict judge_line(const PostedLine& line, const std::vector<PayKind>& kinds,
                       const std::vector<Job>& jobs);

// ---- the employee's payroll row ----

// The row job cost keeps per employee: name, number, dates, tax state and frequency, the
// standing pay items of the master, and the standing deductions capped by their limits.
payroll::Paycheck job_payroll_row(const payroll::Employee& e, const JobState& s);
enum class RowOutcome { Had, Added, Refused, TooLarge };
// Appends `row` to the current payroll (one append, 3 s): Added, Refused when the append
// found no lock, TooLarge when a value does not fit its field (nothing written).
RowOutcome append_payroll_row(const JobTables& t, const payroll::Paycheck& row);
// Adds the row when the current payroll has none for the employee (one append, 3 s).
RowOutcome ensure_payroll_row(const JobTables& t, const payroll::Employee& e, const JobState& s);

// ---- workers' compensation ----

// GETWCIDRATE: WCRATE of the class in <code>_WCID (tag idcodes), when the company uses
// workers' compensation; 0 otherwise or when there is no such class.
Decimal GETWCIDRATE(const JobTables& t, bool usewc, const Decimal& wcid);
// GETWCID_RATE: the same for the class of an employee of the master.
Decimal GETWCID_RATE(const JobTables& t, bool usewc, std::string_view emp_no);

// ---- saving ----

struct LineSave {
  bool attempted = false;            // there was an employee to save for
  int written = 0;                   // lines written
  std::vector<std::string> refused;  // "line 2: ..." for each line that refused the save
  bool held = false;                 // a stored line was held by another program: nothing changed
  bool append_refused = false;       // an append found no lock: nothing changed
  RowOutcome row = RowOutcome::Had;
  bool changed() const { return attempted && refused.empty() && !held && !append_refused; }
  // What the page tells the user, "" when the save went through.
  std::string message() const;
};

// SAVE_DATA for `emp` (an employee of the user's list) with the posted lines.
LineSave SAVE_DATA(const JobTables& t, const Worker& emp, const std::vector<PostedLine>& posted,
                   const JobState& s, const std::vector<PayKind>& kinds, const std::vector<Job>& jobs);

// Deletes these records of `t` (locked by the caller) as one change of the table.
void delete_records(engine::Table& t, const std::vector<uint32_t>& recnos);

// ---- the salaried employees ----

struct SalariedResult {
  int lines_added = 0, rows_added = 0;
  int refused = 0;  // appends that found no lock
};
// INCLUDE_SALARIED: every salaried active employee the user may see gets a regular line
// (the master JOBID, else the first job with a number; written back into the master
// with one lock attempt) and a payroll row, unless they have one already.
SalariedResult INCLUDE_SALARIED(const JobTables& t, const payroll::Access& access, const JobState& s);

}  // namespace jobs
