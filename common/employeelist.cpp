#include "common/employeelist.h"

#include <optional>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pagestate.h"
#include "common/tables.h"
#include "common/webusers.h"
#include "framework/text.h"

namespace common {

std::vector<ListedEmployee> visible_employees(engine::Table& master, bool staff, bool usedepts,
                                              const std::vector<std::string>& depts) {
  int no = master.field_index("EMP_NO"), name = master.field_index("NAME"), dept = master.field_index("DEPT");
  if (no < 0 || name < 0) return {};
  return collect_in_tag_order(master, "names", [&](engine::Table&) -> std::optional<ListedEmployee> {
    long long d = dept < 0 ? 0 : master.get_number(static_cast<size_t>(dept)).to_int();
    if (!department_passes(staff, usedepts, depts, d)) return std::nullopt;
    return ListedEmployee{std::string(framework::trim_right(master.raw(static_cast<size_t>(no)))),
                          std::string(framework::trim(master.raw(static_cast<size_t>(name)))), d,
                          master.recno()};
  });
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
