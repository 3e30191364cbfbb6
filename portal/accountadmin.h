// Web-user administration, accountadmin: a company's administrator (rights "0") lists
// the company's web users, adds users, changes a user's name, password, rights, contact
// name and phone, assigns the departments a user may see, and deletes users. The page
// posts back to itself until the user returns to the main menu.
//
// The posted form carries the page state and the selected user as the record number of
// the user's webusers record (hreperempl, prevempl). That number is a hint from the
// browser and nothing more: every use checks again that it names a live record of the
// signed-in company, so that no post reaches another company's user.
//
// Names and passwords are stored upper-cased and scrambled (scramble.h), as the desktop
// product reads them. A stored password is never shown or sent to the browser; the
// check that a name and password pair is not taken compares every record's password in
// constant time. Writes take one lock attempt; a refused lock writes nothing and the
// page says so.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table.h"
#include "framework/request.h"

namespace portal {

// The access-rights labels, in the order the choice offers them.
extern const std::array<std::string_view, 8> RIGHTS_LABELS;
// The label of a rights code: the one that begins with it; the code itself when none does.
std::string rights_label(std::string_view code);
// The code a posted label stands for: its first character when that begins one of the
// labels; "" otherwise.
std::string rights_of_label(std::string_view label);

// The requests, in the order the buttons are tested (the save actions first).
enum class AdminRequest {
  SaveChange,       // usrsaveChange: save the edited user
  SaveNew,          // usrsaveNew: add a user
  New,              // usrnew: the page in new-user mode
  Change,           // usrchange: the page in change mode
  SaveDepartments,  // fromSetupDept: save the department boxes
  Departments,      // usrdepartment: the department assignment page
  Delete,           // usrdelete
  Show,             // none: a name clicked in the list, or the first visit
};
AdminRequest admin_request(const framework::FieldList& fields);

// What is wrong with a typed user name or password (already trimmed).
enum class CredentialFault {
  None,
  Empty,
  Characters,  // anything but the letters A-Z, a-z and the digits 0-9
};
CredentialFault credential_fault(std::string_view typed);

// One user of the list.
struct WebUser {
  uint32_t recno = 0;
  std::string name;  // the plain user name
  std::string contact, rights, phone, dept_acc;
};
// The company's users in the order of the tag webuser2 (PAYID); the table's order and
// position are kept.
std::vector<WebUser> company_users(engine::Table& users, std::string_view company);

// The record number `key` names when it is a live record of `company`; 0 otherwise.
uint32_t user_of_company(engine::Table& users, std::string_view key, std::string_view company);

// Whether a user name and password (stored forms) may be given to the record `except`
// (0 for a new user).
enum class Clash {
  None,
  Pair,           // another record, of any company, has this name and password
  NameInCompany,  // another user of the company has this name: the sign-in check finds
                  // users by name, so the second would get the first one's rights
};
Clash credential_clash(engine::Table& users, std::string_view web_id, std::string_view web_pswd,
                       std::string_view company, uint32_t except);

// DEPT_ACC of the boxes that a department post checked ("on"): the four-digit codes of
// the company's departments, in department-number order, run together. Boxes of codes
// that are not departments of the company count for nothing.
std::string checked_departments(engine::Table& departments, const framework::FieldList& posted);

// The program's main routine.
int accountadmin_main(int argc, char** argv);

}  // namespace portal
