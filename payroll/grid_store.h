// Everything that writes the employer's entries into the current payroll: the gross of a
// paycheck (CALC_GR2), the save of each layout, the store of one paycheck's deductions
// and of the other-pay and deductions dialogs.
//
// Rules every store keeps:
//  - a field the post does not carry keeps its stored value; posted numbers lose their
//    commas and a text that is not a number reads 0 (Posted, grid_context.h);
//  - a row is written only under its record lock, one row at a time, and only when it
//    passes the department test (a forged key of another department changes nothing);
//  - a row is written whole or not at all: when a value does not fit its field the row
//    is left as it was and reported;
//  - what could not be written is reported (SaveReport), never passed over in silence.
//
// Each store has a pure part (apply_*) that changes a Paycheck from a post, and a table
// part that finds, locks, rereads, applies, writes and unlocks the row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "payroll/grid_context.h"

namespace payroll {

// ---- the pure parts ----

enum class LineWrite {
  Save,      // the line layout's save: tips are cash + charged
  PreStore,  // before a dialog: TIPS as posted, cash and charged tips left alone
};

// The line layout's fields of the paycheck with this key; false when the post carries
// none of them.
bool apply_line_post(Paycheck& row, const Posted& post, std::string_view key, LineWrite mode);

enum class DeductionPost {
  Rule,  // DEDn by the deduction rule (limits, kind "A")
  Raw,   // DEDn := Units<n> as posted (the termination check's first pass)
};

// The detail form's fields (both detail layouts). `emp` is the paycheck's master record,
// for the limits of the deduction rule.
void apply_detail_post(Paycheck& row, const Posted& post, const Employee& emp, DeductionPost deductions);

// The termination check, after the detail fields (deductions as posted): FORCHECK "X",
// the federal and state withholding as posted, the amounts a confidential paycheck's
// page leaves out (`confidential`), FICA, MDCARE and SDI from the taxable wages, the
// deduction rule (a deduction whose limit is reached ends at 0), and then the gross and
// net pay from the amounts (paycalc.h). The totals and taxes the page posts are its
// proposal only: without the confidential amounts it cannot add them up.
void apply_termination_post(Paycheck& row, const Posted& post, const Employee& emp, const Company& co,
                            bool confidential);

// The deduction rule on slots 1..18 with Units<n> and dAmount<n>.
void apply_deduction_post(Paycheck& row, const Posted& post, const Employee& emp);

// The other-pay dialog's items.
void apply_other_pay_post(Paycheck& row, const Posted& post);

// ---- on the table ----

// Positions the payroll on the paycheck of employee `empNo` whose serial, trimmed,
// equals `serial` trimmed; false (and eof) when there is none.
bool find_paycheck(engine::Table& text, std::string_view empNo, std::string_view serial);
// The same for a whole key (EMP_NO + MYSERIAL).
bool find_paycheck_key(engine::Table& text, std::string_view key);

struct GrossResult {
  bool stored = false;  // the row was locked and written
  bool too_large = false;
  Decimal gross;  // the new gross; 0 when not stored
};

// CALC_GR2 on the current row: under the record lock (three seconds) recompute the
// amounts and the gross, write them, unlock.
GrossResult CALC_GR2(const GridTables& g, const Company& co);

// The line layout's save (refresh in layout "B") or the pre-store of the dialogs: every
// row in employee-number order whose fields are posted.
SaveReport save_lines(const GridTables& g, const Access& access, const Posted& post, LineWrite mode);

// The detail store of layouts "A" and "C" for the paycheck the page showed (`prevempl`:
// EMP_NO followed by MYSERIAL); one lock attempt.
SaveReport store_detail(const GridTables& g, const Access& access, const Posted& post,
                        std::string_view prevempl);

// The termination check's save, which runs before the detail store of the same request:
// the detail fields with the deductions as posted, the totals, FORCHECK "X" and the
// taxes; one lock attempt.
SaveReport save_termination(const GridTables& g, const Access& access, const Posted& post,
                            std::string_view prevempl, bool registered);

// The 18 deductions of one paycheck under the record lock: the paycheck with the full
// key `key` when given, else the first paycheck of `empNo` in employee-number order.
SaveReport store_deductions(const GridTables& g, const Access& access, const Posted& post,
                            std::string_view empNo, std::optional<std::string_view> key);

// The other-pay dialog's store for the paycheck `emp` / `empserial` (the full key).
SaveReport store_other_pay(const GridTables& g, const Access& access, const Posted& post,
                           std::string_view emp, std::string_view empserial);

}  // namespace payroll
