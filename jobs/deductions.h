// Job-cost deductions: the eighteen deduction slots of an employee in job cost are kept
// on the employee's payroll row (lines.h), the first current-payroll row with the
// employee's number. The page is the twin of the grid's deductions dialog: the same
// slots, names and kinds (payroll/deductions.h), offering what the row holds.
//
//   DEDUCTIONS_PAGE  the page of the current employee (buttons lprintD, AllSave,
//                    back1tojo); the employee travels as ecurrent
//   SAVE_DEDS        stores the posted amounts of the slots posted with kind "A" under
//                    the row's lock (no limit test), or appends the row with them
//   PRINTDEDUCTIONS  the deductions of every payroll row the user may see
#pragma once

#include <string>

#include "jobs/context.h"
#include "jobs/lists.h"
#include "jobs/page.h"

namespace jobs {

// What a save of the deductions did.
enum class DedSave {
  NotPosted,   // the post carried no slot amounts: nothing to save
  Saved,       // the row's slots were written
  Added,       // the employee had no row: one was added with the amounts
  Held,        // the row is in use by another program: nothing written
  Refused,     // the append found no lock: nothing written
  TooLarge,    // an amount does not fit its field: nothing written
  NotANumber,  // an amount is typed as something that is not a number: nothing written
};
// The user's message for an outcome, "" when it went through.
std::string ded_save_message(DedSave d);

// SAVE_DEDS for `emp` (an employee of the user's list).
DedSave SAVE_DEDS(const JobTables& t, const Worker& emp, const framework::FieldList& posted,
                  const JobState& s);

// The deductions page of `emp`; `lines` is carried back to the entry page, `notice` is
// what the page opens with (script text, already escaped).
void DEDUCTIONS_PAGE(const JobPage& p, const JobTables& t, const Worker& emp, int lines,
                     std::string_view notice);

// The deductions report: every payroll row whose department the user may see with at
// least one slot not 0, the employee's slots and total, the grand total.
void PRINTDEDUCTIONS(const JobPage& p, const JobTables& t, const payroll::Access& access,
                     std::string_view ecurrent, int lines);

}  // namespace jobs
