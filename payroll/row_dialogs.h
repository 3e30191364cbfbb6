// The confirmation pages of the grid that hand a change of the payroll's rows to an
// action program: adding a paycheck for an employee (checkappend), removing one paycheck
// (checkdrop) and clearing the whole payroll (sheetwipe). They change nothing themselves
// (the grid's line pre-store runs before the add dialog of the line layout); each has a
// way back to the grid without acting.
//
// The add dialog offers the employees of the payroll's frequency (the PERIOD of its
// first paycheck in employee-number order) in the user's departments, neither
// terminated nor inactive, in upper-cased name order; employees who already have a
// paycheck are offered too (the new one is an extra check).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "payroll/grid_dialogs.h"

namespace payroll {

// The frequency the add dialog offers: the PERIOD of the payroll's first paycheck in
// employee-number order; nothing when the payroll has no paycheck.
std::optional<std::string> offered_frequency(engine::Table& text);

// The add dialog's options, "<EMP_NO> - <NAME>", in upper-cased name order.
std::vector<std::string> add_candidates(engine::Table& mast, const Access& access, std::string_view period);

// The grid's add hook (DISPADDEMP). An empty payroll ends the request with the
// something-wrong page.
void DISPADDEMP(DialogContext& c);
// The grid's remove hook (DISPDELETE): the paycheck `c.key`.
void DISPDELETE(DialogContext& c);
// The grid's clear hook (DISPCLEARALL); the grid has checked the right to clear.
void DISPCLEARALL(DialogContext& c);

}  // namespace payroll
