// batchsend: submits the current payroll to the bureau as its export file.
#include "payroll/batchsend.h"

int main(int argc, char** argv) { return payroll::batchsend_main(argc, argv); }
