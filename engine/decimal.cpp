#include "engine/decimal.h"

#include <cstdint>
#include <cstdlib>

#include "engine/error.h"

namespace engine {

namespace {

using Units = Decimal::Units;

// 10^0 .. 10^38, the whole range of a 128-bit mantissa.
struct Powers {
  Units p[39];
  constexpr Powers() : p() {
    Units v = 1;
    for (int i = 0; i < 39; ++i) {
      p[i] = v;
      if (i < 38) v *= 10;
    }
  }
};
constexpr Powers kPow;

[[noreturn]] void overflow() { throw RtError("BASE", EG_NUMERR, 1090, "Numeric overflow"); }

Units mul_checked(Units a, Units b) {
  Units r;
  if (__builtin_mul_overflow(a, b, &r)) overflow();
  return r;
}

Units add_checked(Units a, Units b) {
  Units r;
  if (__builtin_add_overflow(a, b, &r)) overflow();
  return r;
}

Units scale_up(Units u, int by) {
  if (by <= 0) return u;
  if (by > 38) return u == 0 ? 0 : (overflow(), 0);
  return mul_checked(u, kPow.p[by]);
}

bool fits64(Units u) { return u > static_cast<Units>(INT64_MIN) && u <= static_cast<Units>(INT64_MAX); }

// num / den rounded half away from zero; den != 0.
Units div_round(Units num, Units den) {
  if (fits64(num) && fits64(den)) {  // the same, in 64 bits
    long long n = static_cast<long long>(num), d = static_cast<long long>(den);
    long long q = n / d, r = n % d;
    long long ar = r < 0 ? -r : r, ad = d < 0 ? -d : d;
    if (ar >= ad - ar) q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
  }
  Units q = num / den;
  Units r = num % den;
  Units ar = r < 0 ? -r : r;
  Units ad = den < 0 ? -den : den;
  if (ar >= ad - ar) q += ((num < 0) != (den < 0)) ? -1 : 1;
  return q;
}

// The digits of u >= 0, most significant first, ending at `end`; returns where they begin.
// The digits that need the 128-bit mantissa come off first, the rest (nearly always all of
// them) in 64 bits, where a division is a fraction of the cost.
char* put_units(char* end, Units u) {
  char* p = end;
  while (u > static_cast<Units>(UINT64_MAX)) {
    *--p = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  }
  uint64_t v = static_cast<uint64_t>(u);
  do {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return p;
}

// Reads [blanks][sign]digits[.digits] from the front of text. Returns how many bytes
// were consumed by the number (0 when there was none); `strict` refuses more than
// kMaxScale decimals or an overlong mantissa, the lenient form rounds or stops.
struct Parsed {
  bool ok = false;
  Units units = 0;
  int scale = 0;
  size_t end = 0;
};

Parsed scan_number(std::string_view s) {
  Parsed p;
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  Units u = 0;
  int digits = 0, scale = 0;
  bool any = false, roundUp = false, dropped = false;
  while (i < n && s[i] >= '0' && s[i] <= '9') {
    if (digits >= 38) return p;  // more than a mantissa can hold
    u = u * 10 + (s[i] - '0');
    if (u != 0) ++digits;
    any = true;
    ++i;
  }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
      any = true;
      if (scale < Decimal::kMaxScale && digits < 38) {
        u = u * 10 + (s[i] - '0');
        if (u != 0) ++digits;
        ++scale;
      } else if (!dropped) {
        roundUp = s[i] >= '5';
        dropped = true;
      }
      ++i;
    }
  }
  if (!any) return p;
  if (roundUp) u += 1;
  p.ok = true;
  p.units = neg ? -u : u;
  p.scale = scale;
  p.end = i;
  return p;
}

}  // namespace

Decimal Decimal::from_units(Units units, int scale) {
  if (scale < 0) return from_raw(scale_up(units, -scale), 0);
  if (scale > kMaxScale) return from_raw(div_round(units, kPow.p[scale - kMaxScale]), kMaxScale);
  return from_raw(units, scale);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  Parsed p = scan_number(text);
  if (!p.ok) return std::nullopt;
  size_t i = p.end;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return std::nullopt;
  return from_raw(p.units, p.scale);
}

Decimal Decimal::val(std::string_view text) {
  Parsed p = scan_number(text);
  if (!p.ok) return Decimal();
  return from_raw(p.units, p.scale);
}

Decimal Decimal::from_field(std::string_view bytes) {
  // The common case, digits right-aligned with an optional point, without the
  // generality of scan_number: this runs once per record in every sum.
  size_t i = 0, n = bytes.size();
  while (i < n && bytes[i] == ' ') ++i;
  if (i == n) return Decimal();
  bool neg = false;
  if (bytes[i] == '-') {
    neg = true;
    ++i;
  }
  long long u = 0;
  int scale = 0, digits = 0;
  size_t j = i;
  for (; j < n && digits < 18; ++j) {
    char c = bytes[j];
    if (c >= '0' && c <= '9') {
      u = u * 10 + (c - '0');
      ++digits;
      if (scale) ++scale;
    } else if (c == '.' && !scale) {
      scale = 1;
    } else {
      break;
    }
  }
  if (j == n && digits > 0) return from_raw(neg ? -u : u, scale ? scale - 1 : 0);
  return val(bytes);
}

Decimal Decimal::rounded(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxScale) decimals = kMaxScale;
  if (decimals >= scale_) return from_raw(scale_up(units_, decimals - scale_), decimals);
  return from_raw(div_round(units_, kPow.p[scale_ - decimals]), decimals);
}

long long Decimal::to_int() const {
  Units q = units_ / kPow.p[scale_];
  if (q > INT64_MAX || q < INT64_MIN) overflow();
  return static_cast<long long>(q);
}

double Decimal::to_double() const {
  return static_cast<double>(units_) / static_cast<double>(kPow.p[scale_]);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  return Decimal::from_raw(add_checked(scale_up(a.units_, s - a.scale_), scale_up(b.units_, s - b.scale_)),
                           s);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  return Decimal::from_units(mul_checked(a.units_, b.units_), a.scale_ + b.scale_);
}

Decimal Decimal::divide(const Decimal& a, const Decimal& b, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxScale) decimals = kMaxScale;
  if (b.units_ == 0) return from_raw(0, decimals);
  int e = decimals + b.scale_ - a.scale_;
  Units num = a.units_, den = b.units_;
  if (e >= 0)
    num = scale_up(num, e);
  else
    den = scale_up(den, -e);
  return from_raw(div_round(num, den), decimals);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.scale_ == b.scale_) return a.units_ <=> b.units_;
  // Compare on the common scale; when scaling up would overflow, the larger
  // magnitude already decides.
  int s = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  Units x, y;
  if (__builtin_mul_overflow(a.units_, kPow.p[s - a.scale_], &x) ||
      __builtin_mul_overflow(b.units_, kPow.p[s - b.scale_], &y)) {
    double da = a.to_double(), db = b.to_double();
    return da < db   ? std::strong_ordering::less
           : da > db ? std::strong_ordering::greater
                     : std::strong_ordering::equal;
  }
  return x <=> y;
}

std::string Decimal::to_string() const {
  // Built from the right: decimals, point, whole units, sign.
  char buf[96];
  char* const end = buf + sizeof buf;
  const Units u = units_ < 0 ? -units_ : units_;
  Units whole = u, frac = 0;
  if (scale_ > 0) {
    const Units pow = kPow.p[scale_];
    if (u <= static_cast<Units>(UINT64_MAX)) {
      const uint64_t v = static_cast<uint64_t>(u), p = static_cast<uint64_t>(pow);
      whole = v / p;
      frac = v % p;
    } else {
      whole = u / pow;
      frac = u % pow;
    }
  }
  char* p = end;
  if (scale_ > 0) {
    p = put_units(end, frac);
    while (end - p < scale_) *--p = '0';
    *--p = '.';
  }
  p = put_units(p, whole);
  if (units_ < 0) *--p = '-';
  return std::string(p, end);
}

std::string Decimal::to_fixed(int decimals) const { return rounded(decimals).to_string(); }

std::optional<std::string> Decimal::to_field(int width, int decimals) const {
  if (width < 1) return std::nullopt;
  std::string s = to_fixed(decimals);
  if (static_cast<int>(s.size()) > width) {
    if (s.compare(0, 2, "0.") == 0)
      s.erase(0, 1);
    else if (s.compare(0, 3, "-0.") == 0)
      s.erase(1, 1);
    if (static_cast<int>(s.size()) > width) return std::nullopt;
  }
  s.insert(0, width - s.size(), ' ');
  return s;
}

std::string Decimal::str(int width, int decimals) const {
  if (width < 1) width = 1;
  auto f = to_field(width, decimals);
  return f ? *f : std::string(width, '*');
}

}  // namespace engine
