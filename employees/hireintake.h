// hireintake: a new employee. An empty employee form prefilled with the company's
// defaults; a save with the mandatory data (first and last name, address, state, an SSN
// with a digit) that no employee has yet adds a master record under the next free
// employee number, with an initial web password shown once to the user who added it, and
// shows the empty form again (the pay rate kept) for the next hire.
//
// Numbers: two requests adding employees at the same moment never get the same number.
// Each appends its record first (locked while it is being filled) and numbers it after
// the highest number the others hold; a request waits while a record appended before its
// own is still being filled, so the records are numbered in the order they were appended.
#pragma once

#include <string_view>

namespace employees {

inline constexpr std::string_view HIREINTAKE_TITLE = "Wagora WEB - New Employe Data";

void HIREINTAKE();
int hireintake_main(int argc, char** argv);

}  // namespace employees
