// wagesheet: the payroll entry grid.
#include "common/skeleton.h"
#include "payroll/grid_dispatch.h"
#include "payroll/submit_dialog.h"

int main(int argc, char** argv) {
  // The dialogs of the grid's buttons are filled in here as their modules are added.
  static const payroll::GridDialogs dialogs = [] {
    payroll::GridDialogs d;
    d.submit = payroll::DISPREEX;
    return d;
  }();
  common::PageOptions options;
  options.name = "wagesheet";
  options.query = payroll::GRID_QUERY;
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { payroll::WAGESHEET(dialogs); });
}
