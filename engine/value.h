// One xBase value: a character string (bytes), an exact number, a logical or a date.
// Field reads and writes, expression results and index keys all pass through it.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "engine/date.h"
#include "engine/decimal.h"

namespace engine {

enum class Type : char { Char = 'C', Number = 'N', Logical = 'L', Date = 'D' };

class Value {
 public:
  Value() : v_(std::string()) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Decimal n) : v_(n) {}
  Value(int n) : v_(Decimal(n)) {}
  Value(long long n) : v_(Decimal(n)) {}
  Value(bool b) : v_(b) {}
  Value(engine::Date d) : v_(d) {}

  Type type() const { return static_cast<Type>("CNLD"[v_.index()]); }
  bool is_char() const { return v_.index() == 0; }
  bool is_number() const { return v_.index() == 1; }
  bool is_logical() const { return v_.index() == 2; }
  bool is_date() const { return v_.index() == 3; }

  // The accessors expect the matching type (std::bad_variant_access otherwise).
  const std::string& str() const { return std::get<0>(v_); }
  std::string& str() { return std::get<0>(v_); }
  const Decimal& num() const { return std::get<1>(v_); }
  bool logical() const { return std::get<2>(v_); }
  engine::Date date() const { return std::get<3>(v_); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::string, Decimal, bool, engine::Date> v_;
};

const char* type_name(Type t);

}  // namespace engine
