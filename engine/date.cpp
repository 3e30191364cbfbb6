/*
 * Converts between calendar dates, their texts and one Julian day number, with 0 as the blank
 * date. Both text parsers end in from_ymd(), which does the range checks, so malformed text and an
 * impossible date alike come out blank. The other way, civil() splits the day number again; it has
 * no blank test of its own, so its callers make that test first.
 */
#include "engine/date.h"

#include <ctime>

namespace engine {

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Reads up to `maxDigits` digits at s[i]; -1 when there are none.
int read_int(std::string_view s, size_t& i, int maxDigits, int& count) {
  int v = 0;
  count = 0;
  while (i < s.size() && count < maxDigits && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    ++count;
  }
  return count ? v : -1;
}

}  // namespace

Date Date::from_ymd(int y, int m, int d) {
  // The month test must stay ahead of days_in_month(), which indexes its table with m - 1.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return Date();
  // Julian day number of a Gregorian date (the usual integer formula).
  int a = (14 - m) / 12;
  // Counting years from March puts the leap day last. For 2000-01-01, a is 1, yy 6799 and mm 10,
  // and the sum is 2451545.
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  Date r;
  r.jd_ = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  return r;
}

Date Date::from_dtos(std::string_view s) {
  if (s.size() != 8) return Date();
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (s[i] < '0' || s[i] > '9') return Date();
    v[i] = s[i] - '0';
  }
  return from_ymd(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

Date Date::ctod(std::string_view s, int epoch) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  int n;
  int m = read_int(s, i, 2, n);
  if (m < 0 || i >= s.size() || (s[i] != '/' && s[i] != '-' && s[i] != '.')) return Date();
  ++i;
  int d = read_int(s, i, 2, n);
  if (d < 0 || i >= s.size() || (s[i] != '/' && s[i] != '-' && s[i] != '.')) return Date();
  ++i;
  int y = read_int(s, i, 4, n);
  if (y < 0) return Date();
  while (i < s.size() && s[i] == ' ') ++i;
  // A fifth year digit is left unread by read_int() and fails here.
  if (i != s.size()) return Date();
  // The digit count decides, not the value: "0089" stays year 89, while "89" with epoch 1990
  // becomes 1989, falls below the epoch and moves to 2089.
  if (n <= 2) {
    int century = epoch / 100 * 100;
    y += century;
    if (y < epoch) y += 100;
  }
  return from_ymd(y, m, d);
}

Date Date::today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void Date::civil(int& y, int& m, int& d) const {
  int a = jd_ + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int e = (4 * c + 3) / 1461;
  int f = c - 1461 * e / 4;
  // g counts months from March, so 10 and 11 are January and February, which belong to the next
  // calendar year: g = 10 gives m = 1 and adds 1 to y.
  int g = (5 * f + 2) / 153;
  d = f - (153 * g + 2) / 5 + 1;
  m = g + 3 - 12 * (g / 10);
  y = 100 * b + e - 4800 + g / 10;
}

int Date::year() const {
  if (blank()) return 0;
  int y, m, d;
  civil(y, m, d);
  return y;
}

int Date::month() const {
  if (blank()) return 0;
  int y, m, d;
  civil(y, m, d);
  return m;
}

int Date::day() const {
  if (blank()) return 0;
  int y, m, d;
  civil(y, m, d);
  return d;
}

std::string Date::dtos() const {
  if (blank()) return std::string(8, ' ');
  int y, m, d;
  civil(y, m, d);
  if (y < 1 || y > 9999) return std::string(8, ' ');
  char buf[9];
  buf[0] = static_cast<char>('0' + y / 1000);
  buf[1] = static_cast<char>('0' + y / 100 % 10);
  buf[2] = static_cast<char>('0' + y / 10 % 10);
  buf[3] = static_cast<char>('0' + y % 10);
  buf[4] = static_cast<char>('0' + m / 10);
  buf[5] = static_cast<char>('0' + m % 10);
  buf[6] = static_cast<char>('0' + d / 10);
  buf[7] = static_cast<char>('0' + d % 10);
  return std::string(buf, 8);
}

std::string Date::dtoc() const {
  if (blank()) return "  /  /  ";
  std::string s = dtos();
  if (s[0] == ' ') return "  /  /  ";
  return s.substr(4, 2) + "/" + s.substr(6, 2) + "/" + s.substr(2, 2);
}

}  // namespace engine
