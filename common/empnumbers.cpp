#include "common/empnumbers.h"

#include <algorithm>

#include "common/locking.h"
#include "common/opener.h"
#include "common/tables.h"
#include "framework/text.h"

namespace common {

EmployeeNumbers scan_employee_numbers(engine::Table& master, uint32_t except) {
  EmployeeNumbers n;
  int no = master.field_index("EMP_NO");
  if (no < 0) return n;
  KeepPlace keep(master, KeepPlace::kRecordOrder);
  for (master.go_top(); !master.eof(); master.skip()) {
    if (master.recno() == except) continue;
    std::string_view text = framework::trim(master.raw(static_cast<size_t>(no)));
    if (text.empty()) {
      n.blank.push_back(master.recno());
      continue;
    }
    n.highest = std::max(n.highest, engine::Decimal::val(text).to_int());
  }
  return n;
}

std::string next_employee_number(long long highest) {
  long long next = std::max<long long>(highest + 1, 101);
  if (next > 9999) return {};
  return STRZERO(engine::Decimal(next), 4, 0);
}

std::string GET_NEXT_EMPNO() {
  engine::Workspace& ws = workspace();
  engine::Area selected = ws.selected();
  engine::Table* master = ws.find(work_areas().NMASTER);
  std::string next = master ? next_employee_number(scan_employee_numbers(*master).highest) : "0101";
  ws.select(selected);
  return next;
}

std::string STRZERO(const engine::Decimal& value, int length, int decimals) {
  std::string s = value.str(length, decimals);
  if (s.find('*') != std::string::npos) return s;
  bool negative = s.find('-') != std::string::npos;
  for (char& c : s)
    if (c == ' ' || c == '-') c = '0';
  if (negative) s[0] = '-';
  return s;
}

std::string STRZERO(std::string_view value, int length, int decimals) {
  return STRZERO(engine::Decimal::val(framework::trim(value)), length, decimals);
}

}  // namespace common
