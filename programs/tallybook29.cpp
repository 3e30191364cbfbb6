// tallybook29: stand-in for the employee profile, a report of the bureau's desktop side.
#include "reports/standins.h"

int main(int argc, char** argv) { return reports::tallybook29_main(argc, argv); }
