// The direct-deposit tab (depositsetup): up to four direct deposits of an employee, each a
// fixed-column text DP1 to DP4 (deposit.h). One record lock for the whole save: all four
// deposits are written, or none when a changed one fails the server's check or the record
// is held elsewhere.
#pragma once

#include "employees/tabframe.h"

namespace employees {

TabProgram depositsetup_program();
int depositsetup_main(int argc, char** argv);

}  // namespace employees
