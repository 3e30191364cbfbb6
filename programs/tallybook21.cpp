// tallybook21: stand-in for the job-cost detail, a report of the bureau's desktop side.
#include "reports/standins.h"

int main(int argc, char** argv) { return reports::tallybook21_main(argc, argv); }
