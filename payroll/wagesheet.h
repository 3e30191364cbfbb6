// The payroll entry grid as a program (wagesheet): the grid (grid_dispatch.h) with the
// dialogs of its buttons (grid_dialogs.h). A dialog's module is hooked in here when it
// is added; a button without one shows the grid again.
#pragma once

namespace payroll {

// The program's main routine.
int wagesheet_main(int argc, char** argv);

}  // namespace payroll
