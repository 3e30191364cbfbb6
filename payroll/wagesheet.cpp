#include "payroll/wagesheet.h"

#include "common/skeleton.h"
#include "payroll/deductions_dialog.h"
#include "payroll/grid_dispatch.h"
#include "payroll/other_pay_dialog.h"
#include "payroll/payroll_list.h"
#include "payroll/row_dialogs.h"
#include "payroll/submit_dialog.h"

namespace payroll {

int wagesheet_main(int argc, char** argv) {
  static const GridDialogs dialogs = [] {
    GridDialogs d;
    d.submit = DISPREEX;
    d.print_list = DISPPRINTREP;
    d.leftovers = LISTLEFTOVERS;
    d.add_check = DISPADDEMP;
    d.clear_all = DISPCLEARALL;
    d.remove = DISPDELETE;
    d.other_pay = DISPOTHPAY;
    d.deductions = DISPDEDUCT;
    return d;
  }();
  common::PageOptions options;
  options.name = "wagesheet";
  options.query = GRID_QUERY;
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { WAGESHEET(dialogs); });
}

}  // namespace payroll
