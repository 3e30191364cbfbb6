// batchdrop: deletes an export file of the company.
#include "payroll/batchdrop.h"

int main(int argc, char** argv) { return payroll::batchdrop_main(argc, argv); }
