#include "common/employeelist.h"

#include <algorithm>
#include <optional>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pagestate.h"
#include "common/tables.h"
#include "common/webusers.h"
#include "engine/error.h"
#include "framework/text.h"

namespace common {

namespace {

// The master's tag "names" when this list can put the records in its order itself: a tag
// whose entries are the key of every record that meets its condition, ascending, equal keys
// by record number (a unique tag keeps one record per key, which only the index knows).
const engine::TagInfo* sortable_names_tag(const engine::Table& master) {
  for (size_t i = 0; i < master.tag_count(); ++i) {
    const engine::TagInfo& t = master.tag_info(i);
    if (framework::iequals(t.name, "names")) return t.unique || t.descending ? nullptr : &t;
  }
  return nullptr;
}

}  // namespace

std::vector<ListedEmployee> visible_employees(engine::Table& master, bool staff, bool usedepts,
                                              const std::vector<std::string>& depts) {
  std::vector<ListedEmployee> out;
  int no = master.field_index("EMP_NO"), name = master.field_index("NAME"), dept = master.field_index("DEPT");
  if (no < 0 || name < 0) return out;
  auto listed = [&](std::vector<ListedEmployee>& into) {
    long long d = dept < 0 ? 0 : master.get_number(static_cast<size_t>(dept)).to_int();
    if (!department_passes(staff, usedepts, depts, d)) return false;
    into.push_back({std::string(framework::trim_right(master.raw(static_cast<size_t>(no)))),
                    std::string(framework::trim(master.raw(static_cast<size_t>(name)))), d, master.recno()});
    return true;
  };

  // Every employee is wanted: the master is read once in record order (large reads; a walk in
  // name order goes about the file a record at a time) and the list put in the tag's order by
  // the tag's own key and condition, as its index holds them.
  if (const engine::TagInfo* tag = sortable_names_tag(master)) {
    std::optional<engine::Expr> key, cond;
    try {
      key = master.compile(tag->key_expr);
      if (!tag->for_expr.empty()) cond = master.compile(tag->for_expr);
    } catch (const engine::RtError&) {
      key.reset();  // the walk in the tag's order reports it
    }
    if (key) {
      KeepPlace keep(master, KeepPlace::kRecordOrder);
      std::vector<engine::Key> keys;
      for (master.go_top(); !master.eof(); master.skip()) {
        if (cond && !master.test(*cond)) continue;
        if (!listed(out)) continue;
        engine::Key k = engine::Key::of_value(master.eval(*key));
        if (k.type == engine::Type::Char) k.chars.resize(static_cast<size_t>(tag->key_len), ' ');
        keys.push_back(std::move(k));
      }
      std::vector<size_t> at(out.size());
      for (size_t i = 0; i < at.size(); ++i) at[i] = i;
      // Records were read in record order: a stable sort keeps equal keys by record number.
      std::stable_sort(at.begin(), at.end(),
                       [&](size_t a, size_t b) { return engine::compare_keys(keys[a], keys[b], false) < 0; });
      std::vector<ListedEmployee> sorted;
      sorted.reserve(out.size());
      for (size_t i : at) sorted.push_back(std::move(out[i]));
      return sorted;
    }
  }

  KeepPlace keep(master);
  master.set_order("names");
  for (master.go_top(); !master.eof(); master.skip()) listed(out);
  return out;
}

std::string employee_entry(const ListedEmployee& e) {
  std::string name = e.name;
  name.resize(30, ' ');
  return name + " (" + e.emp_no + ")";
}

std::string number_in_entry(std::string_view entry) {
  size_t open = entry.rfind('(');
  if (open == std::string_view::npos) return {};
  return std::string(framework::trim(entry.substr(open + 1, 4)));
}

std::optional<size_t> find_listed(const std::vector<ListedEmployee>& list, std::string_view emp_no) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].emp_no == emp_no) return i;
  return std::nullopt;
}

std::vector<std::string> GET_DED_ARRAY() {
  std::vector<std::string> out;
  engine::Table* master = workspace().find(work_areas().NMASTER);
  if (!master) return out;
  const Session& s = session();
  for (const ListedEmployee& e : visible_employees(*master, s.LLOCAL, s.USEDEPTS, s.ADEPTSOK))
    out.push_back(employee_entry(e));
  return out;
}

}  // namespace common
