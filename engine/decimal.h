// Exact decimal numbers: a scaled integer (units × 10^-scale).
//
// Money and rates are never held in binary floating point. Sums and products are
// exact; only division and explicit rounding lose digits, and both round half away
// from zero on the decimal value (46.875 → 46.88, 10.05 × 0.5 = 5.025 → 5.03).
//
// Text forms:
//   parse()      strict "[-]digits[.digits]" with optional surrounding blanks
//   val()        xBase VAL: the longest numeric prefix, anything else is 0
//   to_field()   the bytes of an N field of a given width and decimals, or nothing
//                when the value does not fit (a too-wide value is refused, never
//                stored as asterisks)
//   str()        xBase STR(n, w, d): rounded, right-aligned, asterisks when too wide
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Decimal {
 public:
  using Units = __int128;
  static constexpr int kMaxScale = 18;

  constexpr Decimal() = default;
  constexpr Decimal(int v) : units_(v) {}
  constexpr Decimal(long v) : units_(v) {}
  constexpr Decimal(long long v) : units_(v) {}

  // units × 10^-scale; scale is clamped to 0..kMaxScale by rounding.
  static Decimal from_units(Units units, int scale);

  static std::optional<Decimal> parse(std::string_view text);
  static Decimal val(std::string_view text);
  // The stored bytes of an N (or F) field: blanks read as 0, anything unreadable
  // reads as its numeric prefix (as VAL does).
  static Decimal from_field(std::string_view bytes);

  Units units() const { return units_; }
  int scale() const { return scale_; }
  bool is_zero() const { return units_ == 0; }
  int sign() const { return units_ < 0 ? -1 : units_ > 0 ? 1 : 0; }

  // Rounded half away from zero to `decimals` places (a larger scale pads exactly).
  Decimal rounded(int decimals) const;
  Decimal abs() const { return units_ < 0 ? -*this : *this; }
  // Integer part, truncated toward zero.
  long long to_int() const;
  double to_double() const;

  Decimal operator-() const { return from_raw(-units_, scale_); }
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  // a / b rounded to `decimals` places; a zero divisor yields 0, the result the
  // error handler gives a division by zero.
  static Decimal divide(const Decimal& a, const Decimal& b, int decimals);

  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

  // "-12.50": all `scale()` decimals, no padding.
  std::string to_string() const;
  // Rounded to `decimals` places, no padding ("0.50", "-3").
  std::string to_fixed(int decimals) const;
  // Right-aligned in `width` with `decimals` places, as N fields and STR() store it;
  // a leading "0" before the point is dropped when that makes it fit (".50").
  std::optional<std::string> to_field(int width, int decimals) const;
  std::string str(int width = 10, int decimals = 0) const;

 private:
  static constexpr Decimal from_raw(Units u, int s) {
    Decimal d;
    d.units_ = u;
    d.scale_ = static_cast<int8_t>(s);
    return d;
  }
  Units units_ = 0;
  int8_t scale_ = 0;
};

}  // namespace engine
