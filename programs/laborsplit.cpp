// laborsplit: job cost, the payroll of a company that pays by job.
#include "jobs/laborsplit.h"

int main(int argc, char** argv) { return jobs::laborsplit_main(argc, argv); }
