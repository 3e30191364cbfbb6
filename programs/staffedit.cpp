// staffedit: an employee's master record, its save and change log, the web access.
#include "employees/staffedit.h"

int main(int argc, char** argv) { return employees::staffedit_main(argc, argv); }
