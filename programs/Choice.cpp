// Choice: the payroll-entry chooser (stand-in for the bureau's own), run as choice.dll.
#include "common/skeleton.h"
#include "payroll/chooser.h"

int main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "Choice";
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { payroll::CHOOSER(); });
}
