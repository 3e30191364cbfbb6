// tallybook27: stand-in for the active employees, a report of the bureau's desktop side.
#include "reports/standins.h"

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, reports::ACTIVE_EMPLOYEES,
                             [](reports::Frame& f) { reports::STANDIN(f); });
}
