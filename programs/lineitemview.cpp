// lineitemview: the detailed payroll report, paycheck by paycheck.
#include "payroll/lineitemview.h"

int main(int argc, char** argv) { return payroll::lineitemview_main(argc, argv); }
