// The texts of one pay stub, computed from one paycheck and what surrounds it.
//
// A pay stub is 271 display texts in six blocks, in the field order of the stub work
// table (stub_fields()):
//
//   header    TOPRIGHT TITLE ADDR ADDR1 NAME SSN DEPT STATUS PRD_END DATE CHECK
//   earnings  L<row><col>, 19 rows of description, hours, rate, amount
//   summary   M11..M14, M21..M24: year to date, current, deductions, net pay
//   messages  B1..B6: three pairs of lines
//   taxes     R<row><col>, 51 rows of description, this period, year to date
//   bottom    V1..V17: the void notice or the direct-deposit advice
//
// Every text is computed by the functions below from plain rows (row.h), so the rules
// can be checked on figures alone; wageleaf.h reads the rows from the tables and writes
// the texts into the work table. Each block fills its rows from the top with the rows
// that are shown and leaves the rest blank; stub_values() then cuts every text to its
// field's width and writes an empty text as a single blank, as the work table holds it.
//
// Number texts:
//   stored form  the field's value in the field's own width and decimals (STR)
//   cell         the stored form padded on the left to 12
//   year cell    a year-to-date sum with 2 decimals in 12 characters
//
// Deposit accounts are never written whole: the deposit lines carry the last five
// characters of the account behind asterisks, and the social security number only its
// last four digits.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field.h"
#include "statements/row.h"

namespace statements {

inline constexpr int kStubFields = 271;
inline constexpr int kEarningsRows = 19;
inline constexpr int kTaxRows = 51;
inline constexpr int kBottomLines = 17;

// The 271 character fields of the stub work table, in order. The second bottom line
// is wider than the others: it carries the company's title, 85 blanks and the pay date.
const engine::Layout& stub_fields();
// The position of a field in stub_fields() (case ignored), -1 when there is none.
int stub_field_index(std::string_view name);

// What one pay stub is computed from.
struct StubInputs {
  Row paycheck;                  // the paycheck's row of <code>_DET
  Row employee;                  // the employee's record of <code>_MAST (empty when there is none)
  Row company;                   // the record of <code>_CO
  Row program;                   // the first record of PRTAX
  std::span<const Row> states;   // the rows of <code>_STCO in table order
  std::span<const Row> history;  // every live pay-history row of the employee
  int epoch = 1990;
};

// 271 texts in the order of stub_fields(), each cut to its field and an empty one " ".
using StubValues = std::vector<std::string>;
StubValues stub_values(const StubInputs& in);

// The texts of one field of a stub by name ("" when the name is not a stub field).
std::string_view stub_value(const StubValues& values, std::string_view name);

// The blocks, uncut: 11, 76, 8, 6, 153 and 17 texts.
std::vector<std::string> header_block(const StubInputs& in);
std::vector<std::string> earnings_block(const StubInputs& in);
std::vector<std::string> summary_block(const StubInputs& in);
std::vector<std::string> messages_block(const StubInputs& in);
std::vector<std::string> taxes_block(const StubInputs& in);
std::vector<std::string> bottom_block(const StubInputs& in);

// The year to date of a pay-history field: the sum over the employee's rows whose DATE,
// read as a date, is on or before the pay date (the paychecks of that date included).
Decimal CALCULATE_PRIOR(std::span<const Row> history, engine::Date payDate, std::string_view field,
                        int epoch = 1990);

// The memo deductions (company TYPE<n> "M") of the paycheck (DED<n>) and of the year
// (the master's YTDDED<n>).
Decimal CURR_MEMO(const Row& paycheck, const Row& company);
Decimal YTD_MEMO(const Row& employee, const Row& company);

// The codes of the company's states 2 to 5 (code[2]..code[5]) and the captions of the
// local taxes 1 and 2 (local[1], local[2]); blank where there is none.
struct OtherStates {
  std::array<std::string, 6> code;
  std::array<std::string, 3> local;
};
OtherStates GET5STATES(const Row& company, std::span<const Row> states);

// The bottom lines V1..V17 of a direct deposit, with or without the check's own lines.
std::vector<std::string> PRT_DIR_3RD(const StubInputs& in, bool hasCheck);

// The deposit line of a deposit text DP<n>: the bank and routing columns, the account
// masked to its last five characters, the amount's last columns; "" when it is empty.
std::string deposit_line(std::string_view deposit);
// The last five characters of the account columns, filled on the left with "*" to 13.
std::string masked_account(std::string_view deposit);

}  // namespace statements
