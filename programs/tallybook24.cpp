// tallybook24: the changes of the employee records, or the employees hired in a range.
#include "reports/changes.h"

int main(int argc, char** argv) { return reports::tallybook24_main(argc, argv); }
