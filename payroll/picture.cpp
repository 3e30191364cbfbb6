/*
 * Lays a decimal number into a copy of a picture string: decimals left to right after the point,
 * integer digits right to left before it, then the sign. Asterisks replace the number when its
 * digits or its minus find no room.
 */
#include "payroll/picture.h"

namespace payroll {

std::string picture(const engine::Decimal& value, std::string_view pic) {
  size_t point = pic.find('.');
  int decimals = 0;
  if (point != std::string_view::npos)
    for (size_t i = point + 1; i < pic.size(); ++i)
      if (pic[i] == '#' || pic[i] == '9') ++decimals;

  engine::Decimal r = value.rounded(decimals);
  // Read after rounding, so that -0.004 at two decimals shows no minus.
  bool negative = r.sign() < 0;
  std::string digits = r.abs().to_fixed(decimals);  // "1234.50"
  std::string whole = digits.substr(0, digits.find('.'));
  std::string frac = decimals ? digits.substr(digits.find('.') + 1) : std::string();

  std::string out(pic);
  auto overflow = [&] {
    for (char& c : out)
      if (c != '.' && c != ',') c = '*';
    return out;
  };

  // Decimals, left to right after the point.
  size_t intEnd = point == std::string_view::npos ? pic.size() : point;
  size_t f = 0;
  for (size_t i = intEnd; i < pic.size(); ++i)
    if (pic[i] == '#' || pic[i] == '9') out[i] = frac[f++];

  // Integer digits, right to left before the point; commas kept only between digits.
  size_t left = whole.size();
  size_t firstDigit = intEnd;
  for (size_t i = intEnd; i-- > 0;) {
    char p = pic[i];
    if (p == '#' || p == '9') {
      if (left > 0) {
        out[i] = whole[--left];
        firstDigit = i;
      } else {
        out[i] = ' ';
      }
    } else if (p == ',') {
      out[i] = left > 0 ? ',' : ' ';
    }
  }
  if (left > 0) return overflow();
  if (negative) {
    if (firstDigit == 0) return overflow();
    // For -234 in "###,###.##" the digits fill positions 6 down to 4, so the minus lands on
    // position 3, where the comma has already become a blank.
    out[firstDigit - 1] = '-';
  }
  return out;
}

}  // namespace payroll
