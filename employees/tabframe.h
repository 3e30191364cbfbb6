// The frame of the employee setting tabs (regionlevy, leavebook, withholdform,
// depositsetup, offsetdesk, and the stand-in sidewage): how a tab is entered, which
// employee it shows, when it saves, how it moves to another employee, the tab row, and the
// page for a request without a usable company.
//
// Entered by the employee tab query (from the record page or another tab: show only), or
// by a post of the tab's own form (field "from" "1"): every such post first saves the tab's
// fields for the employee the form carried, then moves (the arrows step through the visible
// employees in employee-number order, the list chooses one) and shows. A link never saves.
// Only employees the sign-in may see are shown or saved: any other shows the first visible
// employee, and a post for it saves nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "employees/page.h"
#include "employees/recordform.h"
#include "employees/tabs.h"
#include "engine/table.h"
#include "framework/request.h"

namespace employees {

// What a tab's own pieces get.
struct TabView {
  const PageFrame& frame;
  engine::Table& master;  // on the shown employee's record (at eof() for an empty form)
  engine::Table& company;
  const CompanyDefaults& co;
  std::string emp_no;  // the shown employee's number ("" for none)
};

// What a save did.
struct TabSave {
  bool locked = false;                 // the record was held elsewhere: nothing written
  std::vector<std::string> not_saved;  // fields whose posted value was not stored
  std::string problem;                 // a refusal of the whole save, said on the page
};

struct TabProgram {
  Tab tab = Tab::Tax;
  std::string name;       // the program, "regionlevy"
  std::string title;      // the page's title
  std::string form;       // the form's name
  std::string action;     // the program the form posts to ("" : this one)
  std::string help_page;  // Help1()'s page
  std::string title_picture, title_alt;
  bool key_in_emp_no = false;     // the form names its employee in Emp_no (else in hssn)
  bool four_char_number = false;  // the query's employee number is cut to four characters
  std::string problem_title = "Wagora WEB - User Login Problem";
  bool deposit_problem_page = false;  // the direct-deposit tab's own page for that case
  // Saves the posted fields for the employee `emp_no`, whose record the master stands on
  // (visible to the sign-in). Null for a tab that saves nothing.
  std::function<TabSave(engine::Table& master, const framework::FieldList& posted)> save;
  // The tab's fields, scripts for the head, and hidden fields of its own.
  std::function<std::string(const TabView&)> fields;
  std::function<std::string(const TabView&)> scripts;
  std::function<std::string(const TabView&)> hidden;
};

// The record lock of a tab's save: one attempt, or the library's three seconds.
bool lock_shown_record(engine::Table& master, bool one_attempt);

// The whole program once the sign-in has verified and the tables are open.
void run_tab(const TabProgram& tab);
// The program's main routine for a tab.
int tab_main(int argc, char** argv, const TabProgram& tab);

}  // namespace employees
