// tallybook25: the terminated employees of the company.
#include "reports/employee_lists.h"

int main(int argc, char** argv) { return reports::tallybook25_main(argc, argv); }
