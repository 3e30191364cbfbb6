// An employee's eighteen standing deductions as the deductions and W-4 tabs show and save
// them: the method of each slot (a character of PCNTOF: "A" amount, "P" percent, "H" per
// hour, "G" garnishment, "D" disposable earnings, blank none), its amount DEDn, percent
// PCNTn, hourly rate HRATEn, amount taken to date TDATEn and limit LMTn, the company's
// caption DNAMEn, and the agencies (PAYEES, four characters a slot, never written here).
//
//   std::vector<DeductionRow> rows = GET_DATA_DED(master, company, agencies);
//   DeductionPost post = TAKE_ARR_VAR(P().AFIELDARRAY);
//   DeductionSave s = GO_SAVE_DED(ws, areas.NMASTER, emp_no, post);
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table.h"
#include "engine/workspace.h"
#include "framework/request.h"

namespace common {

inline constexpr int DEDUCTION_SLOTS = 18;

// The method choices of a slot; the last stands for none.
extern const std::vector<std::string> DEDUCTION_METHODS;  // "Amount" ... "<< None >>"

// What the tab shows of slot n.
struct DeductionRow {
  int n = 0;
  char method = ' ';
  std::string caption;                // the first 15 characters of DNAMEn
  std::string ded, tdate, lmt;        // picture ######.##
  std::string pcnt, hrate;            // picture ###.###
  std::string payee;                  // the slot's four characters of PAYEES
  std::vector<std::string> agencies;  // the agency choices (not shown by the tabs)
  // The method choices as the page offers them and the one selected: a stored method that
  // is none of the five is offered as it is, so that a save keeps it.
  std::vector<std::string> choices() const;
  size_t chosen() const;
};

// GET_DATA_DED: the slots of the master's current record with the company's captions.
// `agencies` (<code>_MDED) may be null.
std::vector<DeductionRow> GET_DATA_DED(const engine::Table& master, const engine::Table& company,
                                       engine::Table* agencies);

// The posted values of the slots (TAKE_ARR_VAR); nothing where the post does not carry the
// field.
struct DeductionPost {
  std::array<std::optional<char>, DEDUCTION_SLOTS + 1> method;  // aray<n>: first letter, blank for "<..."
  std::array<std::optional<std::string>, DEDUCTION_SLOTS + 1> ded, pcnt, hrate, lmt, tdate, payto;
};
DeductionPost TAKE_ARR_VAR(const framework::FieldList& posted);

enum class SaveOutcome { Saved, NotFound, Locked };
struct DeductionSave {
  SaveOutcome outcome = SaveOutcome::Saved;
  std::vector<std::string> not_saved;  // fields whose value did not fit (kept as stored)
};
// GO_SAVE_DED: the employee `emp_no` (tag emp_no, exactly) locked for up to three seconds,
// PCNTOF and the five numbers of each slot written (a text that is no number gives 0; a
// slot field the post does not carry keeps its value). The master's order and record
// are kept.
DeductionSave GO_SAVE_DED(engine::Workspace& ws, engine::Area master, std::string_view emp_no,
                          const DeductionPost& post);

// JAVA_OFFSETDESK: the deductions and withholding tabs' style and scripts (help, warning,
// number and percent checks, which inputs a slot's method allows).
std::string JAVA_OFFSETDESK(std::string_view year);

}  // namespace common
