// tallybook28: the new-hire report for the state's new-hire agency.
#include "reports/newhire.h"

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, reports::NEW_HIRE_REPORT,
                             [](reports::Frame& f) { reports::NEW_HIRES(f); });
}
