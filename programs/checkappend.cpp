// checkappend: adds a paycheck for one employee to the payroll.
#include "payroll/row_actions.h"

int main(int argc, char** argv) { return payroll::checkappend_main(argc, argv); }
