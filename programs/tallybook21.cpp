// tallybook21: stand-in for the job-cost detail, a report of the bureau's desktop side.
#include "reports/standins.h"

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, reports::JOB_COST_DETAIL,
                             [](reports::Frame& f) { reports::STANDIN(f); });
}
