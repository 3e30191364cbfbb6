// tallybook18: the employee master list with department and company totals.
#include "reports/masterlist.h"

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, reports::MASTER_LIST,
                             [](reports::Frame& f) { reports::MASTER_LIST_REPORT(f); });
}
