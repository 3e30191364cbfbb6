// regionlevy: the state tax tab of an employee: exemptions, non-residence, attributes.
#include "employees/regionlevy.h"

int main(int argc, char** argv) { return employees::regionlevy_main(argc, argv); }
