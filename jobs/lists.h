// The lists of the job-cost entry page, as the page shows and posts them.
//
// Every entry is a fixed-width text, because the page shows the lists in a fixed-width
// font and the program reads the posted entry back by position:
//
//   pay kind   "(01) Regular Pay    "       "(" kind ") " + 15 characters
//   job        "(0001) Main Street Store"   "(" number as 4 digits ") " + description
//   employee   "Dep-0001  BAKER,_MARY________________(0101) Prd-W  Hrly-Pay (.........)"
//              "Dep-" dept as 4 digits, 2 blanks, the name trimmed and padded with "_" to
//              30, "(" number ")", " Prd-" period, 2 blanks, "Salaried " or "Hrly-Pay ",
//              "(processed)" when the employee has job-cost lines, "(.........)" when not
//
// The scripts of the page take the employee's default rates and units from two texts
// of fixed-width numbers (rates_text, units_text), one per pay kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payroll/paycheck.h"

namespace jobs {

using engine::Decimal;
using payroll::Company;
using payroll::Employee;

// ---- pay kinds ----

struct PayKind {
  std::string code;          // "01".."18"
  std::string entry;         // "(01) Regular Pay    "
  bool amount_only = false;  // tips "10", meals "11", non-cash fringe "15": no units or rate
};

// The kinds the company's lines may have, in list order: "10", "17", "18" only with
// USETIPS, "11" only with USEMEALS.
std::vector<PayKind> pay_kinds(const Company& co);
// The kind of a code among `kinds`, or null.
const PayKind* find_kind(const std::vector<PayKind>& kinds, std::string_view code);
// Kinds whose line holds an amount without units and rate.
bool amount_only_kind(std::string_view code);
// The kind code of a posted entry: its characters 2 and 3.
std::string kind_of_entry(std::string_view entry);
// The description a line stores (PAYDESCR): the entry from its sixth character on.
std::string kind_description(std::string_view entry);

// ---- jobs ----

struct Job {
  long number = 0;
  std::string description;  // trimmed
  std::string entry;        // "(0001) Main Street Store"
};
std::string job_entry(long number, std::string_view description);
// The job number of a posted entry (characters 2 to 5), nothing when they are no number.
std::optional<long> job_of_entry(std::string_view entry);

// ---- employees ----

struct Worker {
  std::string emp_no;  // as stored, four characters
  std::string name;    // trimmed
  std::string period, paytype;
  Decimal dept;
  bool salaried = false;
  bool processed = false;  // has job-cost lines
  std::string entry;
};
std::string worker_entry(const Decimal& dept, std::string_view name, std::string_view emp_no,
                         std::string_view period, bool salaried, bool processed);
// The employee number an entry names: the four characters in the brackets before
// " Prd-", found from the right so that brackets in a name do not mislead it.
std::string worker_number(std::string_view entry);

// ---- the employee's defaults for the page's scripts ----

// The regular rate (9 wide, 3 decimals), then for kinds 02 to 16 one rate each 7 wide
// with 2 decimals: overtime 1.5 x the rate (0 when salaried), PAYRATE3..8, OTHRATE,
// TIPS, MEALS, the rate for sick, vacation and holiday pay, 0 for non-cash fringe, double
// time 2 x the rate (0 when salaried).
std::string rates_text(const Employee& e);
// HOURS1..HOURS8 and HRS_OTH (10 wide, 2 decimals each), then 1.00 seven times.
std::string units_text(const Employee& e);

}  // namespace jobs
