// staffpick: the employee selection for a new payroll.
#include "payroll/staffpick.h"

int main(int argc, char** argv) { return payroll::staffpick_main(argc, argv); }
