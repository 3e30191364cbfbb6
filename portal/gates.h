// The sign-in programs at the web server's root: portalgate (employers and employees),
// staffgate (the bureau's staff) and demogate (the demo site).
//
// They hold no credentials and check none. Each finds the installed payroll years, checks
// that the newest installation's data folder is reachable and writes a form that posts to
// the login hub (gatehouse) of the chosen year's installation:
//
//   portalgate   no kind yet: two buttons that post back with the kind;
//                "Regular": user id, password, year (xyz "XYZ", employee "F");
//                "Employee": employee id, password, year (xyz "XYZ", employee "T")
//   staffgate    the year only (hlocal "T", fromhtm "T"): the hub asks for the password
//   demogate     user id and password (xyz "ZYX"), to the newest installation
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/request.h"
#include "portal/installation.h"

namespace portal {

enum class Gate { Portal, Staff, Demo };

// The kind of sign-in portalgate shows: "Regular", "Employee" or "" (the choice), from its
// image buttons lemployer and lemployee (a positive .x value).
std::string login_kind(const framework::FieldList& fields);

// The options of a year choice: the installed years, newest first, one preselected.
std::string year_options(const std::vector<YearFolder>& years, std::string_view preselected);

// The programs' main routines.
int portalgate_main(int argc, char** argv);
int staffgate_main(int argc, char** argv);
int demogate_main(int argc, char** argv);

}  // namespace portal
