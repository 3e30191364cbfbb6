// Calendar dates as xBase knows them: a day number, or the blank date.
//
// Texts "mm/dd/yy" are read with an epoch: a two-digit year yy means the year in
// epoch .. epoch+99 that ends in yy (epoch 1990: 90 → 1990, 89 → 2089). An invalid
// text gives the blank date, whose DTOS() is eight blanks and which sorts first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Date {
 public:
  constexpr Date() = default;  // blank

  static Date from_ymd(int year, int month, int day);  // blank when invalid
  // Day numbers outside 0001-01-01 .. 9999-12-31 give the blank date.
  static Date from_julian(long long jd) {
    Date d;
    d.jd_ = jd >= 1721426 && jd <= 5373484 ? static_cast<int32_t>(jd) : 0;
    return d;
  }
  // DTOS form "YYYYMMDD", as D fields store it; blanks or anything invalid is blank.
  static Date from_dtos(std::string_view yyyymmdd);
  // CTOD: "mm/dd/yy" or "mm/dd/yyyy"; one- or two-digit month and day; '/', '-' or
  // '.' between the parts; leading blanks allowed.
  static Date ctod(std::string_view text, int epoch);
  // Today's local date.
  static Date today();

  bool blank() const { return jd_ == 0; }
  int32_t julian() const { return jd_; }  // 0 for blank
  int year() const;
  int month() const;
  int day() const;

  std::string dtos() const;  // "YYYYMMDD", or 8 blanks
  std::string dtoc() const;  // "mm/dd/yy", or "  /  /  "

  Date operator+(long long days) const {
    if (blank() || days > 10000000 || days < -10000000) return Date();
    return from_julian(jd_ + days);
  }
  Date operator-(long long days) const { return *this + (-days); }
  long long operator-(const Date& o) const { return static_cast<long long>(jd_) - o.jd_; }
  friend auto operator<=>(const Date&, const Date&) = default;

 private:
  void civil(int& y, int& m, int& d) const;
  int32_t jd_ = 0;
};

}  // namespace engine
