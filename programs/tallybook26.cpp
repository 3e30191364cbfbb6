// tallybook26: the inactive employees of the company.
#include "reports/employee_lists.h"

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, reports::INACTIVE_LIST.report,
                             [](reports::Frame& f) { reports::STATUS_LIST(f, reports::INACTIVE_LIST); });
}
