// depositsetup: the employee's direct deposits.
#include "employees/depositsetup.h"

int main(int argc, char** argv) { return employees::depositsetup_main(argc, argv); }
