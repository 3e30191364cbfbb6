/*
 * Gathers pay dates from two tables into one sorted list without repeats. Both scans share the
 * same set of seen texts, so a date found in the history is not added again from the tax table.
 */
#include "common/paydates.h"

#include <algorithm>
#include <set>

#include "common/locking.h"
#include "common/opener.h"
#include "common/tables.h"
#include "framework/text.h"

namespace common {

namespace {

// The distinct non-blank texts of `field` in the order of `tag` (record order without it).
void add_dates(engine::Table* t, const char* tag, const char* field, std::vector<std::string>& out,
               std::set<std::string>& seen) {
  if (!t) return;
  int f = t->field_index(field);
  if (f < 0) return;
  KeepPlace keep(*t);
  t->set_order(tag);
  for (t->go_top(); !t->eof(); t->skip()) {
    std::string d(framework::trim(t->raw(static_cast<size_t>(f))));
    // Insert reports whether the text was new, so a second "01/15" row is skipped.
    if (!d.empty() && seen.insert(d).second) out.push_back(d);
  }
}

}  // namespace

std::vector<std::string> pay_dates(engine::Table* history, engine::Table* taxes) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  add_dates(history, "dates", "DATE", out, seen);
  add_dates(taxes, "taxfile", "CKDATE", out, seen);
  // Sorting waits until both scans are done, since the tax dates are appended behind the history
  // dates.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> GET_PAYD() {
  engine::Workspace& ws = workspace();
  engine::Area selected = ws.selected();
  std::vector<std::string> d = pay_dates(ws.find(work_areas().NDETAILS), ws.find(work_areas().NTAXES));
  ws.select(selected);
  return d;
}

}  // namespace common
