/*
 * Builds the fixed-width texts of the job-cost lists and takes posted entries apart again by
 * character position. Builders and readers form pairs: kind_of_entry cuts what pay_kinds put
 * together, job_of_entry what job_entry wrote, worker_number what worker_entry wrote, so a width
 * changed on one side must change on the other. Nothing is kept between calls.
 */
#include "jobs/lists.h"

#include "framework/text.h"

namespace jobs {

namespace {

std::string padded(std::string_view s, size_t width, char fill = ' ') {
  // The cut comes first, so width - out.size() cannot go below 0 and wrap.
  std::string out(s.substr(0, width));
  out.append(width - out.size(), fill);
  return out;
}

std::string four_digits(long long n) {
  // A fifth digit would make 4 - s.size() wrap, and a minus sign would land behind the zeros, so
  // such numbers go through Decimal instead; 7 becomes "0007".
  if (n < 0 || n > 9999) return Decimal(n).str(4, 0);
  std::string s = std::to_string(n);
  return std::string(4 - s.size(), '0') + s;
}

}  // namespace

std::vector<PayKind> pay_kinds(const Company& co) {
  std::vector<PayKind> out;
  auto add = [&](const char* code, std::string_view label) {
    out.push_back({code, "(" + std::string(code) + ") " + padded(label, 15), amount_only_kind(code)});
  };
  add("01", "Regular Pay");
  add("02", "Overtime");
  // The code is built with one leading zero, which holds only while kLastExtra stays below 10.
  for (int n = payroll::kFirstExtra; n <= payroll::kLastExtra; ++n)
    add(("0" + std::to_string(n)).c_str(), co.dpay[static_cast<size_t>(n)]);
  add("09", "Other Pay");
  if (co.usetips) add("10", "Tips");
  if (co.usemeals) add("11", "Meals");
  add("12", "Sick Pay");
  add("13", "Vacation");
  add("14", "Holiday Pay");
  add("15", "Non-Cash Fringe");
  add("16", "Double Time");
  if (co.usetips) {
    add("17", "Cash Tips");
    add("18", "Charge Tips");
  }
  return out;
}

const PayKind* find_kind(const std::vector<PayKind>& kinds, std::string_view code) {
  for (const PayKind& k : kinds)
    if (k.code == code) return &k;
  return nullptr;
}

bool amount_only_kind(std::string_view code) { return code == "10" || code == "11" || code == "15"; }

std::string kind_of_entry(std::string_view entry) {
  // A shorter entry gives an empty code, which equals no code of pay_kinds.
  return entry.size() >= 3 ? std::string(entry.substr(1, 2)) : std::string();
}

std::string kind_description(std::string_view entry) {
  return entry.size() > 5 ? std::string(entry.substr(5)) : std::string();
}

std::string job_entry(long number, std::string_view description) {
  return "(" + four_digits(number) + ") " + std::string(description);
}

std::optional<long> job_of_entry(std::string_view entry) {
  if (entry.size() < 5) return std::nullopt;
  // "(0012) Main Street" gives "0012" and so 12; the cut is at most four characters, so n cannot
  // overflow.
  std::string_view digits = framework::trim(entry.substr(1, 4));
  if (digits.empty()) return std::nullopt;
  long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string worker_entry(const Decimal& dept, std::string_view name, std::string_view emp_no,
                         std::string_view period, bool salaried, bool processed) {
  return "Dep-" + four_digits(dept.to_int()) + "  " + padded(framework::trim(name), 30, '_') + "(" +
         std::string(emp_no) + ") Prd-" + padded(period, 1) + "  " + (salaried ? "Salaried " : "Hrly-Pay ") +
         (processed ? "(processed)" : "(.........)");
}

std::string worker_number(std::string_view entry) {
  size_t at = entry.rfind(") Prd-");
  if (at == std::string_view::npos) {
    // Not an entry of the list: the text after its first "(", as far as it goes.
    size_t open = entry.find('(');
    return open == std::string_view::npos ? std::string() : std::string(entry.substr(open + 1, 4));
  }
  // Searching left from the closing bracket passes over brackets in the name: "BAKER (JR)___(0101)
  // Prd-W" gives 0101.
  size_t open = entry.rfind('(', at);
  if (open == std::string_view::npos) return {};
  return std::string(entry.substr(open + 1, at - open - 1));
}

std::string rates_text(const Employee& e) {
  const bool salaried = e.salaried();
  const Decimal rate = e.payrate;
  auto r = [](const Decimal& d) { return d.rounded(2).str(7, 2); };
  std::string s = rate.str(9, 3);
  s += r(salaried ? Decimal() : rate * Decimal::val("1.5"));
  for (int n = payroll::kFirstExtra; n <= payroll::kLastExtra; ++n)
    s += r(e.payrate_n[static_cast<size_t>(n)]);
  s += r(e.othrate) + r(e.tips) + r(e.meals);
  s += r(rate) + r(rate) + r(rate);
  s += r(Decimal());
  s += r(salaried ? Decimal() : rate * Decimal(2));
  return s;
}

std::string units_text(const Employee& e) {
  std::string s;
  for (int n = 1; n <= 8; ++n) s += e.hours_n[static_cast<size_t>(n)].str(10, 2);
  s += e.hrs_oth.str(10, 2);
  // Nine numbers stand before these seven, which makes sixteen in all, one per pay kind 01 to 16
  // as in rates_text.
  for (int i = 0; i < 7; ++i) s += Decimal(1).str(10, 2);
  return s;
}

}  // namespace jobs
