// staffedit: one employee's master record as an editable form, moving between the
// employees the signed-in user may see (in name order, never saving on a move), saving the
// form with every change written to the change log under the same record lock, and, for
// the company's administrator or bureau staff, resetting or disabling the employee's web
// access.
//
// Entered from the main menu (a post with employee number "0000": the first employee in
// name order), from its own forms, or from the tabs with the employee record query.
#pragma once

#include <string>
#include <string_view>

#include "framework/request.h"

namespace employees {

inline constexpr std::string_view STAFFEDIT_TITLE = "Wagora WEB - Change Employe Data";

// What a post asks for. Reset and disable save the form as well, and are what they are
// only for an administrator (rights "0") or bureau staff; for anyone else a plain save.
enum class RecordAction { Show, Save, Reset, Disable };
RecordAction record_action(const framework::FieldList& posted, bool administrator);

// The program's work once the sign-in has verified and the tables are open.
void STAFFEDIT();
// The program's main routine.
int staffedit_main(int argc, char** argv);

}  // namespace employees
