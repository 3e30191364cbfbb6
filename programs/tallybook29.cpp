// tallybook29: stand-in for the employee profile, a report of the bureau's desktop side.
#include "reports/standins.h"

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, reports::EMPLOYEE_PROFILE,
                             [](reports::Frame& f) { reports::STANDIN(f); });
}
