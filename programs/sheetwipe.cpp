// sheetwipe: clears the payroll.
#include "payroll/row_actions.h"

int main(int argc, char** argv) { return payroll::sheetwipe_main(argc, argv); }
