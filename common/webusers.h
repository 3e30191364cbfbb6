// Web users and their departments.
//
// An employer's web users are records of webusers: PAYID (company code), WEB_ID and
// WEB_PSWD (upper-cased and scrambled, scramble.h), RIGHTS, DEPT_ACC (allowed department
// numbers, four digits each, run together), ACTIVE. A user may be limited to some of the
// company's departments; the list is loaded into ADEPTSOK once per request and list and
// report programs skip the rows of other departments (department_passes).
//
// A user of a company that works with departments and has no list yet gets the list of
// every department the company has, written into the record on first use under one lock
// attempt; a refused lock writes nothing and the request goes on without a limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/opener.h"
#include "engine/table.h"
#include "engine/workspace.h"

namespace common {

// The record number of the first user in the table's active order whose WEB_ID equals
// `web_id` exactly (same length, same bytes) and whose PAYID is `company`; 0 when none.
// The table's position is restored.
uint32_t find_web_user(engine::Table& users, std::string_view web_id, std::string_view company);

// The staff member's name as the page state carries it: trimmed, upper-cased and
// scrambled like a web user's name.
std::string staff_subject(std::string_view localuser);
// The record number of the first webloc record whose staff name matches `subject`; 0.
uint32_t find_staff(engine::Table& webloc, std::string_view subject);

// DEPT_ACC cut into four-character pieces (the trimmed text; a shorter tail is a piece).
std::vector<std::string> cut_dept_list(std::string_view dept_acc);
// One department of the company: DEPTID as four digits, DEPDESC trimmed.
struct Department {
  std::string code, description;
};
// The company's departments in department-number order (the order of the tag deptname,
// STR(DEPTID,4,0), whichever order the table is in). The table's position is restored.
std::vector<Department> departments_in_order(engine::Table& departments);
// Every department of the company as DEPT_ACC writes them: each DEPTID as four digits,
// in department-number order. The table's position is restored.
std::string all_departments_text(engine::Table& departments);

// What filling the list did, for the caller and the tests.
enum class DeptFill {
  FromRecord,   // DEPT_ACC held a list
  NoLimit,      // no list, and the company does not use departments
  WroteAll,     // no list: every department was written into the record
  LockRefused,  // no list, the record lock was refused: nothing written
  TooLong,      // no list, every department does not fit DEPT_ACC: nothing written
};

struct DeptResult {
  std::vector<std::string> depts;
  DeptFill how = DeptFill::FromRecord;
};

// The allowed departments of the user at record `user_record` of `users` (steps after the
// record was found and verified): cut from DEPT_ACC, or, when that is empty and
// `usedepts`, every department written back first. `departments` may be null (no
// department table: nothing to write). The users table's record is restored.
DeptResult load_allowed_depts(engine::Table& users, uint32_t user_record, bool usedepts,
                              engine::Table* departments);

// The company's USEDEPTS setting from its settings table (first record); false when the
// table or the field is missing.
bool company_uses_departments(engine::Table* company);

// The department test of list and report programs: the row of department `dept` is
// shown when the sign-in is verified bureau staff, or the company does not use
// departments, or there is no list, or the number as four digits is in the list.
bool department_passes(bool staff, bool usedepts, const std::vector<std::string>& allowed, long long dept);
// The same with the process's sign-in (CHECK_SIGNIN), company setting and ADEPTSOK.
bool DEPT_OK(long long dept);

// Finds the signed-in web user `user_name` of the page's company, verifies the sign-in
// with `proof` (a refusal shows the wrong-identification page and ends the program) and
// fills ADEPTSOK. Needs the tables of OPEN_FILES.
void FILL_ALLOWED_DEPTS_ARRAY(std::string_view user_name, std::string_view proof);

}  // namespace common
