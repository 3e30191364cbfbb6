// The eighteen deduction slots of a paycheck: the standing deduction a new paycheck
// gets, the rule by which a posted amount is stored, and the slot model that every page
// showing a paycheck's deductions draws from (the grid's detail layouts, the deductions
// dialog, the job-cost deductions).
//
// Where the data of slot n come from:
//   company  <code>_CO  XDEDn (slot in use), DNAMEn (caption), TYPEn (kind: "I" income
//                        added to pay, "M" memo, "D" taken before the taxes its option
//                        flags name, anything else an ordinary deduction)
//   employee <code>_MAST DEDn (amount per paycheck), PCNTn (percent), HRATEn (per hour),
//                        LMTn (limit, 0 none), TDATEn (taken to date), and the method
//                        character at position n of PCNTOF (blank: no standing deduction;
//                        "P" percent of gross, "G"/"D" of disposable income, "H" per hour,
//                        "A" or anything else a fixed amount)
//   paycheck <code>_TEXT DEDn (the amount on this paycheck)
//
// Using the model:
//
//   std::vector<DeductionSlot> slots = deduction_slots(row, emp, co);
//   for (const DeductionSlot& s : slots) {   // slots[0] is slot 1
//     ... s.caption, s.proposal, s.comment, s.kind, s.default_amount ...
//   }
//   DetailCell c = detail_cell(slots[n - 1]);   // what the detail layouts show
//
// and on the way back, for each slot posted as Units<n> with kind dAmount<n>:
//
//   row.ded[n] = deduction_rule(TESTLIMITS(emp, n), postedKind, postedAmount, row.ded[n]);
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "payroll/paycheck.h"

namespace payroll {

// DED_LIMIT: the standing deduction put on a new paycheck.
//  1. method blank: 0;
//  2. limit ≠ 0 and taken to date > limit: 0;
//  3. limit ≠ 0 and taken to date + amount > limit: what is left, limit − taken to date;
//  4. otherwise the amount.
Decimal DED_LIMIT(const Decimal& amount, const Decimal& limit, const Decimal& toDate, char method);

// TESTLIMITS for slot n: false when the employee has no master record or the slot's
// limit is set and reached (LMTn > 0 and TDATEn ≥ LMTn). The amount plays no part.
bool TESTLIMITS(const Employee& emp, int n);

// The deduction rule of a store: limit reached → 0; posted kind "A" (a fixed amount the
// user may enter) → the posted amount, uncapped; otherwise the amount stays.
Decimal deduction_rule(bool withinLimit, std::string_view postedKind, const Decimal& posted,
                       const Decimal& current);

struct DeductionSlot {
  int n = 0;
  bool in_use = false;                                 // XDEDn
  std::string caption;                                 // DNAMEn
  char company_kind = ' ';                             // TYPEn
  char method = ' ';                                   // the raw PCNTOF character
  Decimal amount, percent, hour_rate, limit, to_date;  // the employee's settings
  Decimal row_amount;                                  // DEDn of the paycheck

  // The standing amount the employee's settings call for: DEDn, 0 when the method is
  // blank or both an amount and a percent are set, 0 when the limit is reached, the rest
  // of the limit when DEDn + taken to date reaches it.
  Decimal proposal;
  // The employee has an amount, percent or hour rate, a limit, and has reached it.
  bool limit_exceeded = false;
  // What the slot's method means, or "Limit Exceeded".
  std::string comment;
  // The method with a blank read as "A"; only "A" is posted as dAmount<n>.
  char kind = 'A';
  // The amount an editable slot starts with: the paycheck's DEDn, or when that is 0 and
  // the method is not blank, the percent when set, else the amount.
  Decimal default_amount;

  bool has_percent_or_amount() const { return !percent.is_zero() || !amount.is_zero(); }
  bool has_proposal() const { return !proposal.is_zero(); }
  // Something for the comment column: a proposal, percent, amount or reached limit.
  bool shows_comment() const { return has_proposal() || has_percent_or_amount() || limit_exceeded; }
};

DeductionSlot deduction_slot(const Paycheck& row, const Employee& emp, const Company& co, int n);
std::vector<DeductionSlot> deduction_slots(const Paycheck& row, const Employee& emp, const Company& co);

// How the detail layouts of the grid show a slot.
enum class CellShape {
  NotUsed,   // read-only 0.00 and "* NOT USED! *"
  NoLine,    // the slot gets no line
  Editable,  // an input Units<n> holding `value`
  Text,      // `value` as text, `value` posted hidden as Units<n>
  Hidden,    // an empty cell, `value` posted hidden as Units<n>
};

struct DetailCell {
  CellShape shape = CellShape::NoLine;
  Decimal value;                 // shown or posted
  Decimal posted;                // posted as Units<n> (differs from value for a reached limit)
  bool post_kind_a = false;      // hidden dAmount<n> "A"
  bool post_kind_blank = false;  // hidden dAmount<n> ""
  bool read_only = false;        // an Editable cell that may not be changed
};

DetailCell detail_cell(const DeductionSlot& s);

// How the deductions dialogs (the grid's and job cost's) show a slot: whether it has a
// line, what the line shows as text, and what it posts as Units<n> and dAmount<n>.
//
//   a line: for a slot the company uses, one the employee has a percent, amount or
//     proposal on, or whose method is "A" or "D" (the raw character: an unused slot
//     with a blank method and nothing set has none); never for a percent method ("P",
//     "D") without percent and proposal;
//   no proposal, percent or amount: an editable amount checked as a number (the default
//     amount); with the limit reached the amount as text and nothing posted; dAmount "A"
//     for kind "A" in both cases;
//   no proposal but a percent or an amount: the amount as text when the comment begins
//     "Sche" or the limit is reached; then kind "A" an editable amount (unchecked) with
//     dAmount "A", any other kind the amount hidden with dAmount blank;
//   a proposal: the proposal as text for "Sche" comments and kinds "G" and "D"; the
//     proposal hidden.
// With `offered` (job cost, which offers what its payroll row holds) that amount stands
// for the default amount and the proposal everywhere.
struct DialogCell {
  bool line = false;            // the slot gets a line
  std::optional<Decimal> text;  // shown as text
  enum class Input { None, Checked, Unchecked, Hidden } input = Input::None;
  Decimal value;                    // what the input holds
  std::optional<char> posted_kind;  // dAmount<n>: 'A', ' ' (blank), or none
};
DialogCell dialog_cell(const DeductionSlot& s, const Decimal* offered = nullptr);

}  // namespace payroll
