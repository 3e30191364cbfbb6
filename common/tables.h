// Small helpers of the programs that read and walk tables: a field's text without its
// padding, a field's width, several fields written by name as one change, keeping a
// table's place across a walk, and a tag's order worked out from a read in record order.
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

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/error.h"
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

// The record numbers of the records of `t` that `wanted` takes, in the order of the tag
// `tag`. The table is read once in record order (large reads; a walk in a tag's order goes
// about the file a record at a time when its records lie all over it): `wanted` is asked
// on each record the tag holds by its own condition, and the records are put in the
// order of the tag's entries, worked out from its own key: keys as the index compares
// them (bytes, padded to the key length), equal keys by record number. Nothing when the
// table has no such tag, or it is not an ascending character tag of every key, or its key
// or condition does not compile (a walk in the tag's order is then the way). The table's
// order and place are kept.
inline std::optional<std::vector<uint32_t>> records_in_tag_order(
    engine::Table& t, std::string_view tagName, const std::function<bool(engine::Table&)>& wanted) {
  const engine::TagInfo* info = nullptr;
  // A tag's name keeps 10 characters, so a longer name means the tag it begins with, as
  // Table::set_order takes it.
  const auto name10 = [](std::string_view n) { return n.substr(0, 10); };
  for (size_t i = 0; i < t.tag_count(); ++i)
    if (framework::iequals(name10(t.tag_info(i).name), name10(tagName))) info = &t.tag_info(i);
  if (!info || info->key_type != engine::Type::Char || info->descending || info->unique) return std::nullopt;
  engine::Expr key, cond;
  try {
    key = t.compile(info->key_expr);
    if (!info->for_expr.empty()) cond = t.compile(info->for_expr);
  } catch (const engine::RtError&) {
    return std::nullopt;
  }
  const size_t keyLen = static_cast<size_t>(info->key_len);
  KeepPlace keep(t, KeepPlace::kRecordOrder);
  std::vector<std::pair<std::string, uint32_t>> chosen;
  for (t.go_top(); !t.eof(); t.skip()) {
    if (cond.valid() && !t.test(cond)) continue;
    if (!wanted(t)) continue;
    engine::Key k = engine::Key::of_value(t.eval(key));
    k.chars.resize(keyLen, ' ');
    chosen.emplace_back(std::move(k.chars), t.recno());
  }
  std::sort(chosen.begin(), chosen.end());
  std::vector<uint32_t> recnos;
  recnos.reserve(chosen.size());
  for (const auto& c : chosen) recnos.push_back(c.second);
  return recnos;
}

// What a walk for records_in_tag_order collected, one item for each record it took (so in
// record order, `taken` their record numbers), put in the order it gave.
template <class T>
std::vector<T> in_tag_order(std::vector<T>&& items, const std::vector<uint32_t>& taken,
                            const std::vector<uint32_t>& order) {
  std::vector<T> out;
  out.reserve(order.size());
  for (uint32_t r : order)
    out.push_back(std::move(
        items[static_cast<size_t>(std::lower_bound(taken.begin(), taken.end(), r) - taken.begin())]));
  return out;
}

// The items `take` makes of the records of `t` (nothing for a record it leaves out), in the
// order of the tag `tagName`: from one read in record order where records_in_tag_order can
// work the order out, else by a walk of the tag (of record order when there is no such tag).
// The table's order and place are kept.
template <class Take>
auto collect_in_tag_order(engine::Table& t, std::string_view tagName, Take&& take) {
  using Item = typename std::invoke_result_t<Take&, engine::Table&>::value_type;
  std::vector<Item> items;
  std::vector<uint32_t> taken;
  auto keep = [&](engine::Table& r) {
    std::optional<Item> item = take(r);
    if (!item) return false;
    items.push_back(std::move(*item));
    taken.push_back(r.recno());
    return true;
  };
  if (std::optional<std::vector<uint32_t>> order = records_in_tag_order(t, tagName, keep))
    return in_tag_order(std::move(items), taken, *order);
  items.clear();
  KeepPlace place(t);
  if (!t.set_order(tagName)) t.set_order("");
  for (t.go_top(); !t.eof(); t.skip()) keep(t);
  return items;
}

}  // namespace common
