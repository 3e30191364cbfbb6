// Employee numbers and zero-padded number texts.
//
// An employee number (EMP_NO) is four digits with leading zeros. A new employee gets the
// next number after the highest one of the master's live records, at least 0101; four
// digits are all the field holds, so there is none after 9999.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/decimal.h"
#include "engine/table.h"

namespace common {

// What a walk over the master's live records (in record order, record `except` left out)
// found: the highest numeric value of a non-blank EMP_NO, and the records whose EMP_NO is
// blank. The master's order and record are kept.
struct EmployeeNumbers {
  long long highest = 0;
  std::vector<uint32_t> blank;
};
EmployeeNumbers scan_employee_numbers(engine::Table& master, uint32_t except = 0);

// The number after `highest`, at least "0101"; "" when it would pass 9999.
std::string next_employee_number(long long highest);

// GET_NEXT_EMPNO: the next employee number of the process's master ("" past 9999).
std::string GET_NEXT_EMPNO();

// STRZERO: `value` right-aligned in `length` characters with `decimals` decimals, the
// leading blanks written as zeros; a minus sign stays in front of the zeros (-5 in four
// places gives "-005"); a value too wide stays the asterisks of STR().
std::string STRZERO(const engine::Decimal& value, int length = 10, int decimals = 0);
// The same for a text, read as its numeric value first.
std::string STRZERO(std::string_view value, int length = 10, int decimals = 0);

}  // namespace common
