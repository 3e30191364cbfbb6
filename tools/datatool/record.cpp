/*
 * Sets and reads the fields of a record by name, ignoring case, and stores them by their position
 * in the layout. Each name is resolved through a map kept per layout, and set checks the value's
 * type before storing it. FolderWriter later uses the same positions to encode the values.
 */
#include "tools/datatool/record.h"

#include <cctype>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace datatool {
namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Field positions by upper-cased name, built once per layout.
const std::unordered_map<std::string, int>& index_of(const common::TableLayout& layout) {
  static std::mutex mu;
  // Keyed by the layout's address, so a layout must stay in place and keep its fields once it has
  // been used.
  static std::map<const common::TableLayout*, std::unordered_map<std::string, int>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto [it, fresh] = cache.try_emplace(&layout);
  if (fresh)
    for (size_t i = 0; i < layout.fields.size(); ++i) it->second[upper(layout.fields[i].name)] = int(i);
  // The reference outlives the lock: a std::map does not move its entries when others are added.
  return it->second;
}

// A field type other than these four takes no value at all, so set throws for it.
bool fits(char fieldType, const engine::Value& v) {
  switch (fieldType) {
    case 'C':
      return v.is_char();
    case 'N':
      return v.is_number();
    case 'L':
      return v.is_logical();
    case 'D':
      return v.is_date();
    default:
      return false;
  }
}

}  // namespace

Record& Record::set(std::string_view field, engine::Value value) {
  const auto& index = index_of(*layout_);
  auto it = index.find(upper(field));
  if (it == index.end())
    throw std::invalid_argument(std::string(layout_->name) + " has no field " + std::string(field));
  if (!fits(layout_->fields[it->second].type, value))
    throw std::invalid_argument(std::string(layout_->name) + "." + std::string(field) +
                                ": value of the wrong type");
  // Setting a field twice replaces the first value, so a position occurs at most once.
  for (auto& [pos, v] : values_)
    if (pos == it->second) {
      v = std::move(value);
      return *this;
    }
  values_.emplace_back(it->second, std::move(value));
  return *this;
}

const engine::Value* Record::get(std::string_view field) const {
  const auto& index = index_of(*layout_);
  auto it = index.find(upper(field));
  if (it == index.end()) return nullptr;
  for (const auto& [pos, v] : values_)
    if (pos == it->second) return &v;
  return nullptr;
}

}  // namespace datatool
