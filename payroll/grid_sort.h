// The grid's order, one preference per installation: paysort.ini in the program's
// working folder (the installation's year folder).
//
//   ; Start comment
//   [MAIN]
//   Desc=Application program
//   Ver=Version 2.2
//   [SORTT]
//   howt=WDEPT                 (or WNAME)
//   ; End comment
//
// A missing file is written with WDEPT. The sort-by-name button alone writes WNAME, the
// sort-by-department button alone WDEPT; otherwise the file is read. The file is always
// written whole under a name of this process and renamed into place, so a request that
// reads it while another writes never sees half a file.
#pragma once

#include <string>

namespace payroll {

inline constexpr const char* kSortByDept = "WDEPT";
inline constexpr const char* kSortByName = "WNAME";

struct SortPreference {
  std::string howsort;   // CHOWSORT: WDEPT or WNAME
  std::string previous;  // the order in force before this request
  bool changed() const { return howsort != previous; }
};

// The preference of this request. `folder` is where paysort.ini lives ("" = working
// folder). A file that cannot be written leaves the order of this request in force.
SortPreference sort_preference(const std::string& folder, bool sortname, bool sortdept);

// The file's text for an order.
std::string paysort_text(const std::string& howsort);

}  // namespace payroll
