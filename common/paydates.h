// The pay dates a company has: every distinct pay date of its pay history, then every check
// date of its tax table not yet among them, the whole list sorted as texts ("mm/dd/yy":
// within one payroll year the text order is the date order). The report programs take the
// last as their default pay date.
#pragma once

#include <string>
#include <vector>

#include "engine/table.h"

namespace common {

// Either table may be null. The tables' orders and records are kept.
std::vector<std::string> pay_dates(engine::Table* history, engine::Table* taxes);

// GET_PAYD: the same for the process's pay history (_DET) and tax table (_TAX).
std::vector<std::string> GET_PAYD();

}  // namespace common
