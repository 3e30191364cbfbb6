// The list of employees an employee page offers (GET_DED_ARRAY, and the record page's and
// tabs' lists): the master's employees that pass the department test of the sign-in, in the
// order of the master's tag "names".
//
// An employee passes when the sign-in is verified bureau staff, or the company does not use
// departments, or the user's allowed list is empty, or the employee's department as four
// digits is in that list (department_passes, webusers.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table.h"

namespace common {

struct ListedEmployee {
  std::string emp_no;
  std::string name;  // trimmed
  long long dept = 0;
  uint32_t recno = 0;
};

// The employees that pass, in the order of the tag "names" (record order when the index
// has none). The master's order and record are kept.
std::vector<ListedEmployee> visible_employees(engine::Table& master, bool staff, bool usedepts,
                                              const std::vector<std::string>& depts);

// A list entry: NAME padded to 30 characters, " (", EMP_NO, ")": the number stands in
// characters 33 to 36.
std::string employee_entry(const ListedEmployee& e);
// The employee number of a posted entry: the four characters after its last "(" (a name
// may hold one); "" when the entry has none.
std::string number_in_entry(std::string_view entry);
// Where the employee of this number stands in the list.
std::optional<size_t> find_listed(const std::vector<ListedEmployee>& list, std::string_view emp_no);

// GET_DED_ARRAY: the entries of the process's master for the verified sign-in.
std::vector<std::string> GET_DED_ARRAY();

}  // namespace common
