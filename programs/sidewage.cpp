// sidewage: a stand-in for the employee's other-pay page (the bureau's own): shows, saves nothing.
#include "employees/sidewage.h"

int main(int argc, char** argv) { return employees::sidewage_main(argc, argv); }
