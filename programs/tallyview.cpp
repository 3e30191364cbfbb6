// tallyview: the totals of the current payroll, by department.
#include "common/skeleton.h"
#include "payroll/tallyview.h"

int main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "tallyview";
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { payroll::TALLYVIEW(); });
}
