// withholdform: the employee's 2020 W-4 form.
#include "employees/withholdform.h"

int main(int argc, char** argv) { return employees::withholdform_main(argc, argv); }
