// tallyview: the totals of the current payroll, by department.
#include "payroll/tallyview.h"

int main(int argc, char** argv) { return payroll::tallyview_main(argc, argv); }
