// The dialogs the grid's buttons open (submit confirmation, payroll list, missing
// employees, add, remove and clear, other pay, deductions) are pages of the grid
// program written by their own modules. The grid calls them through these hooks, which
// the program fills in (payroll/wagesheet.cpp); a hook left empty makes its button act
// like no button at all.
//
// What the grid has done when a hook is called:
//  - the page state is read and verified, the tables are open, the cookie script is
//    written;
//  - for other pay, deductions and (in the line layout) add: the line pre-store of the
//    posted line values has run, and `prestore` says what it could not store;
//  - for a row button: the paycheck of `key` is in the payroll and in the user's
//    departments;
//  - for submit and clear: the user's right to submit and clear the payroll is checked.
//
// What a hook does: writes its whole page into `out` and returns. For submit, the
// payroll list, add and clear the grid then closes the response and still runs its
// stores and row creation without output; for the others the request ends. A hook may
// also end the request itself with a page of common/pages.h.
#pragma once

#include <functional>
#include <string>

#include "framework/output.h"
#include "payroll/grid_context.h"
#include "payroll/grid_page.h"
#include "payroll/grid_state.h"
#include "proof/proof.h"

namespace payroll {

struct DialogContext {
  framework::OutputPage& out;
  const GridTables& tables;
  const Access& access;
  const GridState& state;
  const proof::PageStateFields& ps;
  const Posted& post;
  std::string year;     // WYEAR
  std::string browser;  // YUSERAGENT
  // The paycheck of a row button: its employee number and its key (EMP_NO + MYSERIAL,
  // trimmed).
  std::string emp_no, key;
  // The grid's page of this request: its banner, pictures, footer and hidden state.
  GridPage& grid;
  // What the line pre-store before the dialog could not store.
  SaveReport prestore;
};

struct GridDialogs {
  std::function<void(DialogContext&)> submit;      // batchsend: the submit confirmation
  std::function<void(DialogContext&)> print_list;  // printre: the printable payroll list
  std::function<void(DialogContext&)> leftovers;   // leftover: employees missing from the payroll
  std::function<void(DialogContext&)> add_check;   // addempl: add a paycheck
  std::function<void(DialogContext&)> clear_all;   // clearall: clear the payroll
  std::function<void(DialogContext&)> remove;      // ButDel<key>: remove a paycheck
  std::function<void(DialogContext&)> other_pay;   // ButOth<key>: the other-pay dialog
  std::function<void(DialogContext&)> deductions;  // ButDed<key>: the deductions dialog
};

}  // namespace payroll
