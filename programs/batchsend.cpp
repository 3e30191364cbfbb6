// batchsend: submits the current payroll to the bureau as its export file.
#include "payroll/batchsend.h"
#include "common/skeleton.h"

int main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "batchsend";
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { payroll::BATCHSEND(); });
}
