// tallybook27: stand-in for the active employees, a report of the bureau's desktop side.
#include "reports/standins.h"

int main(int argc, char** argv) { return reports::tallybook27_main(argc, argv); }
