// wagesheet: the payroll entry grid.
#include "payroll/wagesheet.h"

int main(int argc, char** argv) { return payroll::wagesheet_main(argc, argv); }
