// The records the payroll calculations work on, as plain values:
//
//   Paycheck  one row of the current payroll <code>_TEXT (a paycheck being prepared)
//   Employee  the pay and deduction settings of one <code>_MAST record
//   Company   the deduction kinds, captions and options of the <code>_CO record
//
// The calculations (paycalc.h, deductions.h) take and return these structs and never
// touch a table, so they can be tested on figures alone. Reading them from a table
// and writing a changed paycheck back are here too: write_changes() puts only the
// fields whose value differs, so a store that leaves a field alone never rewrites it,
// and checks first that every new value fits its field, so a row is written whole or
// not at all.
//
// Numbered families use their slot number as index: ded[1]..ded[18], pay[3]..pay[8];
// the other entries stay 0.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/decimal.h"
#include "engine/table.h"

namespace common {
class KeepPlace;
}

namespace payroll {

using engine::Decimal;

inline constexpr int kSlots = 18;      // deduction slots 1..18
inline constexpr int kFirstExtra = 3;  // extra pay types 3..8
inline constexpr int kLastExtra = 8;

using Numbers = std::array<Decimal, kSlots + 1>;

struct Paycheck {
  uint32_t recno = 0;  // where it was read from; 0 for a paycheck built in memory

  std::string name, emp_no, ssno, date, prd_end, prd_bgn, period, paytype, regionlevy;
  std::string comment, myfilter, myserial, forcheck;
  Decimal dept, wcid;

  Decimal hours, payrate, regpay, salary;
  Decimal otrate, hrsot, otpay;
  Decimal dtrate, hrsdt, dtpay;
  Numbers rate, units, pay;  // extra pay types 3..8
  Decimal units_oth, rate_oth, other;
  Decimal sickhrs, sickrate, sick;
  Decimal vachrs, vacrate, vac;
  Decimal holhrs, holrate, holpay;
  Decimal cash_tips, chrg_tips, tips, meals, noncash;
  Numbers ded;  // 1..18
  Decimal gross;
  // The hand-written termination check's own figures.
  Decimal manualpay, netpay, fica, mdcare, st_wh, us_wh, sdi;

  bool salaried() const { return !paytype.empty() && paytype[0] == 'S'; }
  // EMP_NO + MYSERIAL as stored (a row without a serial ends in blanks).
  std::string key() const { return emp_no + myserial; }
  // The same without trailing blanks: the form of the key that posted field names and
  // values carry.
  std::string trimmed_key() const;
};

struct Employee {
  bool found = false;
  uint32_t recno = 0;
  std::string emp_no, name, ssn, period, paytype, eoptions, taxoptions, pcntof, regionlevy;
  Decimal dept, payrate, otrate, othrate, hrs_oth;
  Decimal tips, cash_tips, chrg_tips, meals, fringe;
  Numbers payrate_n;                     // PAYRATE3..PAYRATE8
  Numbers hours_n;                       // HOURS1..HOURS8
  Numbers ded, pcnt, hrate, lmt, tdate;  // the standing deductions, 1..18

  bool salaried() const { return !paytype.empty() && paytype[0] == 'S'; }
  // The method character of slot n (PCNTOF position n); blank when the text is shorter.
  char method(int n) const;
  // Pay hidden on the grid: EOPTIONS position 1 "Y", for registered clients only.
  bool confidential(bool registered) const;
  // Exempt from tax `tax` (1..11, as TAXOPTIONS numbers them).
  bool exempt(int tax) const;
  // Terminated or inactive: never on a payroll.
  bool inactive() const;
};

struct Company {
  std::string name, title, state, pgmoptions;
  bool usedepts = false, usejob = false, usemeals = false, usetips = false;
  std::array<char, kSlots + 1> type{};           // TYPE1..18, blank when empty
  std::array<bool, kSlots + 1> xded{};           // XDED1..18: slot in use
  std::array<std::string, kSlots + 1> dname;     // DNAME1..18, trimmed
  std::array<std::string, kLastExtra + 1> dpay;  // DPAY3..8, trimmed

  char kind(int n) const { return n >= 1 && n <= kSlots ? type[n] : ' '; }
  // The company's caption of extra pay type n, or the built-in one when it has none.
  std::string extra_caption(int n) const;
};

// How pages name a paycheck: its name and key, "BAKER, MARY (0101)".
std::string row_name(const Paycheck& p);

// ---- reading the current record of a table ----

Paycheck read_paycheck(const engine::Table& text);
Employee read_employee(const engine::Table& mast);
Company read_company(const engine::Table& co);

// The master record of an employee number (tag emp_no, exact); found is false when there
// is none. The master's order and position are restored.
Employee find_employee(engine::Table& mast, std::string_view empNo);

// The same for a pass that looks up many employees: the master's order and position are
// restored once, when the finder goes.
class EmployeeFinder {
 public:
  explicit EmployeeFinder(engine::Table& mast);
  ~EmployeeFinder();
  EmployeeFinder(const EmployeeFinder&) = delete;
  EmployeeFinder& operator=(const EmployeeFinder&) = delete;
  Employee find(std::string_view empNo);

 private:
  engine::Table& mast_;
  std::unique_ptr<common::KeepPlace> keep_;
};

// Every field of a paycheck by its name with its value (the numbers, then the texts),
// for a writer that puts a paycheck into a file of its own structure (an export).
std::vector<std::pair<std::string, engine::Value>> paycheck_values(const Paycheck& p);

// ---- writing a paycheck back ----

// The first field whose value in `after` differs from `before` and does not fit the
// field of `text` (too wide for its width and decimals); nothing when all fit.
std::optional<std::string> misfit(const engine::Table& text, const Paycheck& before, const Paycheck& after);

// True when every field write_changes() would write holds the same value in both.
bool same_fields(const Paycheck& a, const Paycheck& b);

// Puts every field whose value in `after` differs from `before` into the current record
// of `text`, which the caller has locked, as one change of the record (one write, one
// index update). Returns the number of fields written. Call misfit() first: a value
// that does not fit raises the engine's width error, and nothing of the row is written.
int write_changes(engine::Table& text, const Paycheck& before, const Paycheck& after);

// The same changes put into `image`, a copy of a record of `text` held in memory (the
// export's record of a paycheck): fields the table lacks are passed over, and a value
// too wide for its field raises the engine's width error.
void encode_changes(const engine::Table& text, std::string& image, const Paycheck& before,
                    const Paycheck& after);

}  // namespace payroll
