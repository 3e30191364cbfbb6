// One record to be written into a table of a known layout: only the fields that were
// set, by their position in the layout; every other field stays blank.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "common/layouts.h"
#include "engine/value.h"

namespace datatool {

class Record {
 public:
  explicit Record(const common::TableLayout& layout) : layout_(&layout) {}

  // Throws std::invalid_argument for a field the layout does not have, or a value of
  // another type than the field's.
  Record& set(std::string_view field, engine::Value value);
  Record& set_deleted(bool deleted = true) {
    deleted_ = deleted;
    return *this;
  }

  const common::TableLayout& layout() const { return *layout_; }
  bool deleted() const { return deleted_; }
  const std::vector<std::pair<int, engine::Value>>& values() const { return values_; }
  // The value set for a field, or nullptr.
  const engine::Value* get(std::string_view field) const;

 private:
  const common::TableLayout* layout_;
  std::vector<std::pair<int, engine::Value>> values_;
  bool deleted_ = false;
};

// Receives the tables of a data folder one after the other.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // `stem` is the table's file name without extension ("ABC_MAST").
  virtual void begin(const common::TableLayout& layout, const std::string& stem) = 0;
  virtual void add(const Record& record) = 0;
  virtual void end() = 0;
};

}  // namespace datatool
