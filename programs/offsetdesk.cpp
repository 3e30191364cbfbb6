// offsetdesk: the employee's standing deductions and reimbursements.
#include "employees/offsetdesk.h"

int main(int argc, char** argv) { return employees::offsetdesk_main(argc, argv); }
