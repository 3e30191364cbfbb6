// tallybook28: the new-hire report for the state's new-hire agency.
#include "reports/newhire.h"

int main(int argc, char** argv) { return reports::tallybook28_main(argc, argv); }
