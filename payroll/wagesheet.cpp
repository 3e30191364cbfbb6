#include "payroll/wagesheet.h"

#include "common/skeleton.h"
#include "payroll/grid_dispatch.h"
#include "payroll/submit_dialog.h"

namespace payroll {

int wagesheet_main(int argc, char** argv) {
  static const GridDialogs dialogs = [] {
    GridDialogs d;
    d.submit = DISPREEX;
    return d;
  }();
  common::PageOptions options;
  options.name = "wagesheet";
  options.query = GRID_QUERY;
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { WAGESHEET(dialogs); });
}

}  // namespace payroll
