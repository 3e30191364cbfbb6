// leavebook: the older form of the state tax tab (exemptions and non-residence only).
#include "employees/regionlevy.h"

int main(int argc, char** argv) { return employees::leavebook_main(argc, argv); }
