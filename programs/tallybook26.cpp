// tallybook26: the inactive employees of the company.
#include "reports/employee_lists.h"

int main(int argc, char** argv) { return reports::tallybook26_main(argc, argv); }
