// tallybook18: the employee master list with department and company totals.
#include "reports/masterlist.h"

int main(int argc, char** argv) { return reports::tallybook18_main(argc, argv); }
