// One record of a table, copied out so that the pay-stub values can be computed from
// plain data: the pay stub reads the paycheck, the employee, the company, the company's
// states and the bureau's settings, and never needs the tables while it computes.
//
//   statements::RowShape shape = statements::RowShape::of(det);   // once per table
//   statements::Row check = statements::Row::of(det, shape);      // the current record
//   check.text("NAME")     the stored bytes with their padding ("" when no such field)
//   check.number("GROSS")  the value of an N field (0 when blank or missing)
//   check.stored("DEPT")   the number as the field stores it: STR(value, width, decimals)
//
// A field the table does not have reads as blank or 0: tables written by older versions
// of the desktop product lack some of the newer fields, and a pay stub shows such an
// amount as nothing rather than refusing to print. A default Row (no record) reads the
// same way.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/date.h"
#include "engine/dbf.h"
#include "engine/decimal.h"
#include "engine/field.h"
#include "engine/table.h"
#include "engine/value.h"

namespace statements {

using engine::Decimal;

// The fields of a table, shared by every Row copied from it.
class RowShape {
 public:
  static std::shared_ptr<const RowShape> of(const engine::Table& table);
  static std::shared_ptr<const RowShape> of(const engine::Layout& layout);

  const std::vector<engine::DbfField>& fields() const { return fields_; }
  size_t record_len() const { return record_len_; }
  // Null when there is no such field (case ignored, first ten characters).
  const engine::DbfField* find(std::string_view name) const;

 private:
  explicit RowShape(std::vector<engine::DbfField> fields);
  std::vector<engine::DbfField> fields_;
  std::unordered_map<std::string, size_t> index_;
  size_t record_len_ = 1;
};

class Row {
 public:
  Row() = default;
  // The current record of `table`.
  static Row of(const engine::Table& table, std::shared_ptr<const RowShape> shape);
  // A record built from values (tests, records made in memory); unnamed fields blank.
  // Throws engine::RtError for a value that does not fit its field.
  static Row of(std::shared_ptr<const RowShape> shape,
                const std::vector<std::pair<std::string_view, engine::Value>>& values);

  bool empty() const { return !shape_; }
  uint32_t recno() const { return recno_; }
  bool has(std::string_view name) const { return shape_ && shape_->find(name); }

  std::string_view text(std::string_view name) const;
  std::string trimmed(std::string_view name) const;
  Decimal number(std::string_view name) const;
  bool logical(std::string_view name) const;
  // CTOD of a text field mm/dd/yy under `epoch`.
  engine::Date date(std::string_view name, int epoch = 1990) const;
  // The field's number in the field's own width and decimals; "" when missing.
  std::string stored(std::string_view name) const;

 private:
  std::shared_ptr<const RowShape> shape_;
  std::string bytes_;
  uint32_t recno_ = 0;
};

}  // namespace statements
