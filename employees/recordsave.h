// What a post of the record page's form writes into the employee's master record: the
// field rules (fieldrules.h) applied to every posted field against the record as stored.
//
// A field the post does not carry keeps its value (check boxes excepted: an unchecked box
// is not posted). A value that cannot be read, is not among the choices the page offered,
// or does not fit its field, keeps the stored value and is named in `not_saved`.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "employees/changelog.h"
#include "employees/recordform.h"
#include "engine/table.h"
#include "engine/value.h"
#include "framework/request.h"

namespace employees {

struct RecordWrites {
  std::vector<std::pair<std::string, engine::Value>> fields;  // field name, value
  std::vector<std::string> not_saved;                         // labels of the fields kept
};

// `stored` is the record as read under its lock; `master` gives the fields' types and
// widths; `lists` the choices the page offered.
RecordWrites record_writes(const framework::FieldList& posted, const RecordValues& stored,
                           const engine::Table& master, const RecordLists& lists, int epoch = 1990);

// The posted value of a field, or nothing when the post does not carry it ("NIL").
std::optional<std::string> posted_value(const framework::FieldList& posted, std::string_view name);

// Whether `v` fits field `f` (a number its width and decimals, a text its width).
bool fits(const engine::DbfField& f, const engine::Value& v);

// Whether the image button `name` was pressed: its "<name>.x" is a number above 0.
bool button_pressed(const framework::FieldList& posted, std::string_view name);

// The new values of one record, each checked against its field as it is added: a value
// that does not fit is left out and its label kept in `not_saved`; a field the table does
// not have is left out silently.
class RecordPut {
 public:
  explicit RecordPut(const engine::Table& t) : t_(t) {}
  bool add(std::string_view field, engine::Value v, std::string_view label);
  const std::vector<std::string>& not_saved() const { return not_saved_; }
  // Writes the values into record `recno` (locked by the caller) as one change, and commits.
  void write(engine::Table& t, uint32_t recno);

 private:
  const engine::Table& t_;
  std::vector<std::pair<size_t, engine::Value>> values_;
  std::vector<std::string> not_saved_;
};

}  // namespace employees
