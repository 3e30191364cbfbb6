// tallybook24: the changes of the company's employee records, or the employees hired in a range.
#include "reports/changes.h"

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, reports::CHANGES_REPORT,
                             [](reports::Frame& f) { reports::EMPLOYEE_CHANGES(f); });
}
