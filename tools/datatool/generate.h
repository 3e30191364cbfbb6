// The bureau data tool's generator: the content of one data folder of one payroll
// year, as the desktop product would hold it. Deterministic: the same options give
// the same records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datatool/record.h"

namespace datatool {

struct Options {
  std::string year = "26";  // the payroll year, two digits
  uint64_t seed = 1;
  int employees = 8;                   // per company; the first eight cover every kind of employee
  int pay_dates = 6;                   // weekly pay dates of history from the first Friday of the year
  bool demo = false;                   // the demo site's folder: company DEM and the demo users
  std::vector<std::string> companies;  // codes to generate; empty: every company of the set
  bool desktop_tags = true;            // the desktop product's own tags beside the portal's
  // When set, the name of every company's first employee (0101) in the master and its
  // history: tests use it to see how pages show a stored name (markup, quotes).
  std::string first_employee_name;
};

// The companies of a folder: ABC (departments, job cost, tips, several states) and
// XYZ (no departments), or DEM for the demo site.
std::vector<std::string> company_codes(bool demo);

// A known sign-in of a generated folder, for tests and the demo.
struct Credential {
  std::string kind;      // "user" (webusers), "staff" (webloc), "employee" (<code>_MAST)
  std::string company;   // company code; empty for staff
  std::string name;      // user or staff name, or the employee number
  std::string password;  // as typed at sign-in
  std::string rights;    // webusers RIGHTS
  std::string depts;     // webusers DEPT_ACC
  bool active = true;
};
std::vector<Credential> credentials(const Options& options);

// Sends every table of the folder to the sink, portal and bureau tables first.
// Tables the portal creates itself when missing (weblog, webloclg, <code>_TEXT,
// <code>_JTMP) are not part of it.
void generate(const Options& options, TableSink& sink);

// The calendar year of a two-digit payroll year (epoch 1990).
int calendar_year(const std::string& yy);

}  // namespace datatool
