// checkdrop: removes one paycheck from the payroll.
#include "payroll/row_actions.h"

int main(int argc, char** argv) { return payroll::checkdrop_main(argc, argv); }
