// The lists the employee pages are built from: the employees the signed-in user may see,
// and the choices of department, workers' compensation class and tax state.
//
// An employee (or a department) is visible when the sign-in is verified bureau staff, or
// the company does not use departments, or the user's allowed list is empty, or its
// department as four digits is in that list. Every list is read afresh at each display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/employeelist.h"
#include "engine/table.h"

namespace employees {

// Who may see what: from the verified sign-in (never from the request).
struct Visibility {
  bool staff = false;
  bool usedepts = false;
  std::vector<std::string> depts;  // four digits each
  bool passes(long long dept) const;
};
// The process's sign-in (common::session(): LLOCAL, USEDEPTS, ADEPTSOK).
Visibility session_visibility();

// The visible employees of the master in the order of its tag "names", their list entries
// and the number in a posted entry (common/employeelist.h).
using common::employee_entry;
using common::find_listed;
using common::ListedEmployee;
using common::number_in_entry;
std::vector<ListedEmployee> visible_employees(engine::Table& master, const Visibility& v);

// One choice of a selection list: the text shown and posted, and the number it stands for.
struct Choice {
  std::string text;
  long long number = 0;
};

// The visible departments in department-number order: DEPTID as four characters right-
// aligned, a blank, DEPDESC.
std::vector<Choice> department_choices(engine::Table* departments, const Visibility& v);
// Every workers' compensation class: WCID as four characters right-aligned, a blank,
// WCDESC (cut to `description_width` characters when given).
std::vector<Choice> class_choices(engine::Table* classes, size_t description_width = 0);

// The entry of `choices` whose number is `stored`, else the first (0 for an empty list).
size_t chosen_index(const std::vector<Choice>& choices, long long stored);
// The number a posted choice stands for, when it is one of the choices offered (the
// value of its first four characters); nothing otherwise.
std::optional<long long> posted_choice(const std::vector<Choice>& choices, std::string_view posted);

// The tax states: the company's state, then the non-blank STATE of the first five rows of
// <code>_STCO, opened here in a work area of its own, shared and read only. Nothing when
// the states table cannot be opened.
std::optional<std::vector<std::string>> tax_states(const std::string& data_folder,
                                                   std::string_view company_code,
                                                   std::string_view company_state);

}  // namespace employees
