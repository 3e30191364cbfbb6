// One request of the payroll grid program, from the verified page state to the page:
//
//  1. the state (grid_state.h), the sort preference, the frequency buttons; a pay date
//     that is not a date ends here with its refusal page;
//  2. the button pressed: the top buttons (the last of printstub, printre, batchsend,
//     leftover, addempl, clearall, refresh, DedSave, addanyem that is pressed), else the
//     first row button ButDel/ButOth/ButDed<key> of a paycheck the user may see, in
//     social-security-number order; its action (a dialog, a save, a deduction store);
//  3. the stores of the dialogs' posts (fromwhere "sidewage" or "deductions");
//  4. the detail store of the paycheck the detail page showed (prevempl);
//  5. the previous-payroll test and the creation of the period's rows;
//  6. the grid of the entry method, or the "No Employees Selected!" page.
//
// Submitting and clearing need the submit right (grid_context.h, Access) on the server
// too; a refused button shows the grid with the reason. Every failed store is reported on
// the page.
#pragma once

#include <functional>
#include <string>

#include "common/locking.h"
#include "common/opener.h"
#include "engine/workspace.h"
#include "framework/output.h"
#include "framework/request.h"
#include "payroll/grid_context.h"
#include "payroll/grid_dialogs.h"
#include "payroll/grid_rows.h"
#include "payroll/grid_state.h"
#include "proof/proof.h"

namespace payroll {

enum class Action {
  None,
  PrintStub,
  PrintList,
  Submit,
  Leftover,
  AddCheck,
  ClearAll,
  Save,
  DedSave,
  AddAny,
  Remove,
  OtherPay,
  Deductions,
};

struct Choice {
  Action action = Action::None;
  std::string emp_no, key;  // of a row button
  // The key of a pressed row button of a paycheck the user may not enter (a forged
  // post), when no other row button was taken.
  std::string refused_key;
};

// The button of a post. Row buttons count only on paychecks that pass the department
// test.
Choice choose_action(const Posted& post, engine::Table& text, const Access& access);

// Everything a grid request works with, explicitly.
struct GridRequest {
  GridRequest(engine::Workspace& w, common::WorkAreas& a, framework::OutputPage& o,
              const framework::FieldList& f)
      : ws(w), areas(a), out(o), fields(f) {}

  engine::Workspace& ws;
  common::WorkAreas& areas;
  framework::OutputPage& out;
  const framework::FieldList& fields;
  std::string query;  // the Query String ("NIL" for none)
  proof::PageStateFields ps;
  Access access;
  std::string year;         // WYEAR
  std::string browser;      // "FF" or "IE"
  std::string sort_folder;  // where paysort.ini lives ("" = working folder)
  int epoch = 1990;
  Clock clock = Clock::now();
  std::function<void(framework::OutputPage&)> banner;
  std::string wageleaf_user;
  common::Sleeper sleep = common::sleep_seconds;
};

// Runs the request (steps 1 to 6). Writes the cookie script first.
void run_grid(GridRequest& request, const GridDialogs& dialogs);

// The program's work inside the page skeleton: builds the GridRequest from the process
// (page state, verified sign-in, departments, settings) and runs it.
void WAGESHEET(const GridDialogs& dialogs);

}  // namespace payroll
