// The direct-deposit text of the employee master (DP1 to DP4), the fixed-column format the
// bureau's desktop product reads:
//
//   columns  1-20  bank name                      (a blank in 21)
//           22-30  routing (transit) number        (a blank in 31)
//           32-48  the employee's account number   (a blank in 49)
//           50     account type: "C" checking, "S" savings, blank none (a blank in 51)
//           52-54  percent of the deposit, a whole number right-aligned (a blank in 55)
//           56-63  amount, 2 decimals right-aligned
//
// Pure functions: reading a text into the six values the page shows, building the text of
// six posted values, and the server's check of a row before anything is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace employees {

inline constexpr size_t DEPOSIT_WIDTH = 63;

struct Deposit {
  std::string bank, routing, account, type, percent, amount;
};

// GET_DEPOSIT_DATA for one text: the columns; the percent shown 3 wide as a whole number,
// the amount 8 wide with 2 decimals (blank ones as "  0" and "    0.00").
Deposit read_deposit(std::string_view dp);

// The values as GO_SAVE_DEPOSITS stores them: a leading "*" of the bank name, routing and
// account number is a blank; the bank name's first "_" becomes a blank; the type "*" is a
// blank, "s" and "c" are upper-cased and anything else stays; the percent rounded to a
// whole number; texts that are no numbers are 0.
Deposit stored_values(const Deposit& posted);
// The text of stored values: each padded to its columns and joined with single blanks.
std::string deposit_text(const Deposit& stored);

// The routing number check digit: nine digits whose weighted sum (3, 7, 1 repeated) is a
// multiple of ten.
bool aba_valid(std::string_view routing);

// Why stored values cannot be written, or nothing when they can: the bank name at most 20
// characters; the routing number blank or nine digits passing the check; the account number
// at most 17 printable characters (never cut); the type one character; the percent from 0 to
// 100; the amount from 0 to 99999.99.
std::optional<std::string> deposit_problem(const Deposit& stored);

// The four percents together may not pass 100.
bool percents_fit(const std::vector<Deposit>& stored);

}  // namespace employees
