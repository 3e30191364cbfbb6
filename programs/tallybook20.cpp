// tallybook20: stand-in for the job-cost summary, a report of the bureau's desktop side.
#include "reports/standins.h"

int main(int argc, char** argv) { return reports::tallybook20_main(argc, argv); }
