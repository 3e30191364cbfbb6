/*
 * Takes a direct deposit's fixed-column text apart into six values, puts posted values back into
 * that form and decides whether they may be written. A posted row goes through stored_values,
 * which normalises it; deposit_text then joins the result and deposit_problem judges it.
 * Normalising pads the bank, routing, account and type but never cuts them, so an entry that is
 * too long reaches the check whole and is refused there instead of being shortened.
 */
#include "employees/deposit.h"

#include "engine/decimal.h"
#include "framework/text.h"

namespace employees {

namespace {

// The offset is 0-based. It is tested first because substr throws when it starts past the end; a
// short or empty text gives blanks at the full width.
std::string cut(std::string_view s, size_t from, size_t len) {
  if (from >= s.size()) return std::string(len, ' ');
  std::string part(s.substr(from, len));
  part.resize(len, ' ');
  return part;
}

std::string padded(std::string s, size_t len) {
  s.resize(std::max(s.size(), len), ' ');
  return s;
}

std::string no_star(std::string_view s) {
  std::string v(s);
  if (!v.empty() && v.front() == '*') v.front() = ' ';
  return v;
}

// Commas are dropped before the text is read, so "1,250.00" counts as 1250.00.
engine::Decimal number(std::string_view s) {
  std::string t;
  for (char c : s)
    if (c != ',') t += c;
  return engine::Decimal::val(framework::trim(t));
}

}  // namespace

Deposit read_deposit(std::string_view dp) {
  Deposit d;
  d.bank = cut(dp, 0, 20);
  d.routing = cut(dp, 21, 9);
  d.account = cut(dp, 31, 17);
  d.type = cut(dp, 49, 1);
  d.percent = number(cut(dp, 51, 3)).str(3, 0);
  d.amount = number(cut(dp, 55, 8)).str(8, 2);
  return d;
}

Deposit stored_values(const Deposit& p) {
  Deposit s;
  s.bank = padded(no_star(p.bank), 20);
  size_t underscore = s.bank.find('_');
  if (underscore != std::string::npos) s.bank[underscore] = ' ';
  s.routing = padded(no_star(p.routing), 9);
  s.account = padded(no_star(p.account), 17);
  std::string type = p.type;
  if (type == "*") type = " ";
  if (type == "s") type = "S";
  if (type == "c") type = "C";
  s.type = padded(type, 1);
  // Rounding comes before formatting: 33.4 is stored as " 33".
  s.percent = number(p.percent).rounded(0).str(3, 0);
  s.amount = number(p.amount).str(8, 2);
  return s;
}

std::string deposit_text(const Deposit& s) {
  return s.bank + " " + s.routing + " " + s.account + " " + s.type + " " + s.percent + " " + s.amount;
}

// Example: 123456780 gives 3+14+3+12+35+6+21+56+0 = 150, a multiple of ten, and passes; with a
// last digit of 1 the sum is 151 and it fails.
bool aba_valid(std::string_view routing) {
  if (routing.size() != 9) return false;
  static const int weights[9] = {3, 7, 1, 3, 7, 1, 3, 7, 1};
  int sum = 0;
  for (size_t i = 0; i < 9; ++i) {
    if (routing[i] < '0' || routing[i] > '9') return false;
    sum += (routing[i] - '0') * weights[i];
  }
  return sum % 10 == 0;
}

std::optional<std::string> deposit_problem(const Deposit& s) {
  if (s.bank.size() > 20) return "The bank name has more than 20 characters.";
  std::string_view routing = framework::trim(s.routing);
  if (s.routing.size() > 9 || (!routing.empty() && !aba_valid(routing)))
    return "The routing number is not a valid 9-digit bank number.";
  if (s.account.size() > 17) return "The account number has more than 17 characters.";
  for (char c : s.account)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
      return "The account number holds a character that is not allowed.";
  if (s.type.size() > 1) return "The account type is more than one character.";
  // Stars mark a number too wide for its columns, such as 1000 percent in three places. They are
  // looked for first, because the range test needs a readable number.
  if (s.percent.find('*') != std::string::npos || number(s.percent) < engine::Decimal() ||
      number(s.percent) > engine::Decimal(100))
    return "The percent of the deposit must be from 0 to 100.";
  if (s.amount.find('*') != std::string::npos || number(s.amount) < engine::Decimal())
    return "The amount of the deposit must be from 0 to 99999.99.";
  return std::nullopt;
}

bool percents_fit(const std::vector<Deposit>& stored) {
  engine::Decimal total;
  for (const Deposit& d : stored) total += number(d.percent);
  return total <= engine::Decimal(100);
}

}  // namespace employees
