// The main menu: the page the login hub shows after every verified employer, demo or
// bureau staff sign-in and after every return from another program.
//
// It names the company and offers one entry per function the rights code allows, each a
// small form posting the page state (and the entry's own fields) to the entry's program
// in this payroll year's installation; the user administration for a company's
// administrator; log-off. The programs apply the same rights table themselves
// (common::rights_allow): the menu only leaves out what they would refuse.
//
//   rights  new employee  change employee  payroll  reports  checks  pay stubs
//   1                                                yes
//   2                     yes                        yes
//   3       yes           yes                        yes
//   4                                      yes
//   5                                      yes      yes
//   6       yes           yes
//   9, 0    yes           yes              yes      yes      yes     yes
#pragma once

#include <string>
#include <vector>

#include "common/pages.h"
#include "proof/proof.h"

namespace framework {
class OutputPage;
}

namespace portal {

// What the login hub established for the request.
struct MenuInput {
  proof::PageStateFields state;  // outgoing xxUname, xxUpass (the proof), hregister, haddendum, hcompany
  std::string rights;            // CRIGHTS
  bool staff = false;            // LLOCAL: verified bureau staff
  bool usedepts = false;         // the company works with departments
  bool has_departments = false;  // the user has at least one allowed department
  bool administrator = false;    // not staff, and the user's record in this company has rights "0"
  std::string server_stage;      // xxServer: "T" staff, "W" the client-code stage, "F" none
  std::string year;              // the payroll year
  std::string user_agent;        // "FF" or "IE"
};

struct MenuEntry {
  std::string form;                                         // "newe"
  std::string picture;                                      // "option1.gif"
  std::string label;                                        // what the picture says
  std::string target;                                       // "hireintake.dll"
  std::vector<std::pair<std::string, std::string>> fields;  // hidden fields after the page state
  std::string window;                                       // target window, "" for this one
  bool department_rule = true;                              // subject to the department alert
};

// The function entries the rights allow, in menu order.
std::vector<MenuEntry> menu_entries(const MenuInput& in);

// The four lines of the department alert.
extern const std::vector<std::string> DEPARTMENT_ALERT;

// True when an entry subject to the department rule works for this sign-in.
bool departments_allow(const MenuInput& in);

// Writes the page (after the HTTP header) into `page`, with this banner.
void write_main_menu(framework::OutputPage& page, const MenuInput& in, const common::BannerInput& banner);

// The main menu of the current process: the banner of its data folder, NHOUT.
void MAIN_MENU(const MenuInput& in);

}  // namespace portal
