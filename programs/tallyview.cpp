// tallyview: the totals of the current payroll, by department.
#include "payroll/tallyview.h"
#include "common/skeleton.h"

int main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "tallyview";
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { payroll::TALLYVIEW(); });
}
