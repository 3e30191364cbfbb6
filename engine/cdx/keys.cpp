/*
 * Encodes values as byte strings whose unsigned byte order is the order of the values, and decodes
 * the numeric and date ones. Dates pass through the numeric encoding as day numbers, so
 * julian_day, date_key and numeric_key form one chain.
 */
#include "engine/cdx/keys.h"

#include <cmath>
#include <cstring>

namespace engine::cdx {

std::string char_key(std::string_view text, int key_len) {
  std::string k(text.substr(0, size_t(key_len)));
  k.resize(size_t(key_len), ' ');
  return k;
}

std::string numeric_key(double value) {
  if (value == 0) value = 0;  // -0.0 and 0.0 are one key
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Negative doubles grow in magnitude with their bits, so inverting them reverses their order:
  // -1.0 becomes 0x400FFFFFFFFFFFFF, below 1.0 at 0xBFF0000000000000.
  bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
  std::string k(8, '\0');
  for (int i = 0; i < 8; i++) k[i] = char(bits >> (56 - 8 * i));
  return k;
}

double numeric_from_key(std::string_view key) {
  uint64_t bits = 0;
  // A key shorter than 8 bytes is read as if filled with zero bytes.
  for (size_t i = 0; i < 8; i++) bits = bits << 8 | (i < key.size() ? uint8_t(key[i]) : 0);
  bits = (bits >> 63) ? bits & ~(uint64_t(1) << 63) : ~bits;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string date_key(int32_t julian_day) { return numeric_key(double(julian_day)); }

int32_t date_from_key(std::string_view key) { return int32_t(std::llround(numeric_from_key(key))); }

int32_t julian_day(int year, int month, int day) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return 0;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > days[month - 1] + (month == 2 && leap)) return 0;
  // The usual civil-to-day-number arithmetic on a March-based year.
  int a = (14 - month) / 12;
  // Counting from March puts the leap day last. For 2000-01-01, a = 1, y = 6799 and m = 10, giving
  // 2451545.
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

}  // namespace engine::cdx
