// The company's further tax states (<code>_STCO) as the reports label them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace reports {

struct CompanyStates {
  // The state code of each row in table order; at least four entries, blank ("  ") where
  // the table has fewer rows or cannot be opened.
  std::vector<std::string> states;
  // Local caption k (1 to 5) at [k - 1]: the last row's STATE + "-" + its LOC<k>ID, blank
  // when that identifier is empty or the table has no rows.
  std::array<std::string, 5> locals;
};

// The company-states list of the process's company, read from <code>_STCO (opened shared
// for the read and closed again).
CompanyStates GET5STATES();

}  // namespace reports
