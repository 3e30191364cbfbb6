// The employee lists of the reports menu that follow the frame without a setup page:
//
//   tallybook25  terminated employees (PERIOD "T")
//   tallybook26  inactive employees (PERIOD "I")
//
// Every request produces the report at once: the employees of the status that pass the
// department test, in name order, on the page, in the workbook and in the PDF.
#pragma once

#include <string>
#include <vector>

#include "reports/frame.h"

namespace reports {

struct StatusListSpec {
  ReportSpec report;
  char status;                  // 'T' or 'I'
  std::string_view title;       // "Terminated Employees Report"
  std::string_view heading;     // the status column's heading: "PERIOD" or "STATUS"
  bool centred = false;         // the status and end-date cells centred
  std::string_view work_table;  // "_r26": opened and emptied, not used further; "" none
};

extern const StatusListSpec TERMINATED_LIST;
extern const StatusListSpec INACTIVE_LIST;

// One listed employee.
struct StatusRow {
  std::string emp_no, name, period, hired, ended;
};

// The program's work.
void STATUS_LIST(Frame& f, const StatusListSpec& spec);

// The programs' main routines.
int tallybook25_main(int argc, char** argv);
int tallybook26_main(int argc, char** argv);

}  // namespace reports
