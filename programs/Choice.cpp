// Choice: the payroll-entry chooser (stand-in for the bureau's own), run as choice.dll.
#include "payroll/chooser.h"

int main(int argc, char** argv) { return payroll::choice_main(argc, argv); }
