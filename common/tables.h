// Small helpers of the programs that read and walk tables: a field's text without its
// padding, a field's width, several fields written by name as one change, and keeping a
// table's place across a walk.
//
//   common::KeepPlace keep(users, common::KeepPlace::kRecordOrder);
//   for (users.go_top(); !users.eof(); users.skip()) ...
//
// The table's active order and current record are put back when the walk's scope ends,
// also when the walk ends with an error (which is then the error that matters: a failure
// to restore is not reported over it). An order the walk did not change is left alone,
// cursor and all; a table that was at the end of the file is put back there (a record
// that another program appended meanwhile does not become current).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/table.h"
#include "framework/end_request.h"
#include "framework/text.h"

namespace common {

// The text of a character field trimmed of blanks at both ends; "" when the table has no
// such field.
inline std::string field_text(const engine::Table& t, std::string_view name) {
  return t.has_field(name) ? std::string(framework::trim(t.get_string(name))) : std::string();
}

// The width of a field; 0 when the table has no such field.
inline size_t field_width(const engine::Table& t, std::string_view name) {
  int i = t.field_index(name);
  return i < 0 ? 0 : t.fields()[static_cast<size_t>(i)].len;
}

// Fields of the current record, by name, written as one change (Table::put_fields: every
// value checked before anything is written). A name the table lacks is the engine's
// "Variable does not exist" error.
using NamedValues = std::vector<std::pair<std::string_view, engine::Value>>;
inline void put_named(engine::Table& t, const NamedValues& named) {
  std::vector<std::pair<size_t, engine::Value>> values;
  values.reserve(named.size());
  for (const auto& [name, value] : named) {
    int i = t.field_index(name);
    if (i < 0) {
      t.put(name, value);  // raises the engine's error for the unknown name
      continue;
    }
    values.emplace_back(static_cast<size_t>(i), value);
  }
  t.put_fields(values);
}

class KeepPlace {
 public:
  static constexpr bool kRecordOrder = true;
  // With `record_order`, the walk is in record order until the place is put back.
  explicit KeepPlace(engine::Table& t, bool record_order = false)
      : t_(t), order_(t.order()), recno_(t.recno()), eof_(t.eof()) {
    if (record_order) t.set_order("");
  }
  ~KeepPlace() {
    // The request ends: its page has closed the table (or will), and nobody walks on.
    if (framework::request_ending()) return;
    try {
      if (t_.order() != order_) t_.set_order(order_);
      if (eof_) {
        t_.go_bottom();
        t_.skip(1);
      } else {
        t_.go_to(recno_);
      }
    } catch (...) {
      // The walk's own error is the one that matters.
    }
  }
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  engine::Table& t_;
  std::string order_;
  uint32_t recno_;
  bool eof_;
};

}  // namespace common
