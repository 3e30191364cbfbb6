// tallybook25: the terminated employees of the company.
#include "reports/employee_lists.h"

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, reports::TERMINATED_LIST.report,
                             [](reports::Frame& f) { reports::STATUS_LIST(f, reports::TERMINATED_LIST); });
}
