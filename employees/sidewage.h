// sidewage: a stand-in for the employee's other-pay page, which belongs to the bureau's
// own programs. The tabs link to it with the employee tab query; it shows, in the tabs'
// frame, the employee's standing pay items that the bureau's payroll program keeps (rates
// of the extra pay types, fixed hours and units, other pay, tips, meals, fringe) and
// changes nothing.
#pragma once

#include "employees/tabframe.h"

namespace employees {

TabProgram sidewage_program();
int sidewage_main(int argc, char** argv);

}  // namespace employees
