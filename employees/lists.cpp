/*
 * Builds the choice lists of the employee pages and maps stored or posted values back to their
 * entries. Each entry pairs its text with a number, and the text starts with that number in four
 * characters, which is what posted_choice reads back. Tables passed as null give empty lists,
 * while tax_states opens its own table and returns nothing when it cannot.
 */
#include "employees/lists.h"

#include <memory>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "common/tables.h"
#include "common/webusers.h"
#include "engine/workspace.h"
#include "framework/files.h"
#include "framework/text.h"

namespace employees {

bool Visibility::passes(long long dept) const {
  return common::department_passes(staff, usedepts, depts, dept);
}

Visibility session_visibility() {
  const common::Session& s = common::session();
  return {s.LLOCAL, s.USEDEPTS, s.ADEPTSOK};
}

std::vector<ListedEmployee> visible_employees(engine::Table& master, const Visibility& v) {
  return common::visible_employees(master, v.staff, v.usedepts, v.depts);
}

std::vector<Choice> department_choices(engine::Table* departments, const Visibility& v) {
  std::vector<Choice> out;
  if (!departments) return out;
  for (const common::Department& d : common::departments_in_order(*departments)) {
    long long n = std::stoll(d.code);
    if (!v.passes(n)) continue;
    // Department 12 named "Sales" is listed as "  12 Sales".
    out.push_back({engine::Decimal(n).str(4, 0) + " " + d.description, n});
  }
  return out;
}

std::vector<Choice> class_choices(engine::Table* classes, size_t description_width) {
  std::vector<Choice> out;
  if (!classes) return out;
  common::KeepPlace keep(*classes);
  for (classes->go_top(); !classes->eof(); classes->skip()) {
    engine::Decimal id = classes->get_number("WCID");
    std::string desc = common::field_text(*classes, "WCDESC");
    if (description_width && desc.size() > description_width) desc.resize(description_width);
    out.push_back({id.str(4, 0) + " " + desc, id.to_int()});
  }
  return out;
}

size_t chosen_index(const std::vector<Choice>& choices, long long stored) {
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].number == stored) return i;
  // No match also gives the first entry, so a caller must check for an empty list before using the
  // index.
  return 0;
}

std::optional<long long> posted_choice(const std::vector<Choice>& choices, std::string_view posted) {
  // A blank text would read as 0 and could match a choice numbered 0, so it is turned away first.
  if (framework::trim(posted).empty()) return std::nullopt;
  // "  12 Sales" is cut to "  12" and read as 12; the description plays no part.
  long long n = engine::Decimal::val(framework::trim(posted.substr(0, 4))).to_int();
  for (const Choice& c : choices)
    if (c.number == n) return n;
  return std::nullopt;
}

std::optional<std::vector<std::string>> tax_states(const std::string& data_folder,
                                                   std::string_view company_code,
                                                   std::string_view company_state) {
  std::optional<std::string> path =
      framework::find_file_nocase(data_folder, std::string(company_code) + "_STCO.dbf");
  if (!path) return std::nullopt;
  engine::Settings settings;
  settings.deleted_hidden = true;
  std::unique_ptr<engine::Table> t;
  try {
    t = engine::Table::open(*path, engine::OpenMode::Shared, settings);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!t || !t->has_field("STATE")) return std::nullopt;
  // Added even when blank, so a list that is returned has at least one entry, and its first is the
  // company's state.
  std::vector<std::string> out{std::string(framework::trim(company_state))};
  int rows = 0;
  // Rows with a blank STATE count towards the five, so fewer states may be added.
  for (t->go_top(); !t->eof() && rows < 5; t->skip(), ++rows) {
    std::string s(framework::trim(t->get_string("STATE")));
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

}  // namespace employees
