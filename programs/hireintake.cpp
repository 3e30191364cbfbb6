// hireintake: a new employee, numbered after the highest, with an initial web password.
#include "employees/hireintake.h"

int main(int argc, char** argv) { return employees::hireintake_main(argc, argv); }
