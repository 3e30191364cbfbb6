/*
 * Reads the company's state table once, from first row to last for the state codes and then from
 * the last row for the local captions. A missing or unreadable table gives the same padded result
 * as an empty one.
 */
#include "reports/company_states.h"

#include <memory>

#include "common/locking.h"
#include "common/skeleton.h"
#include "engine/error.h"
#include "engine/table.h"
#include "framework/process.h"
#include "framework/text.h"

namespace reports {

CompanyStates GET5STATES() {
  CompanyStates c;
  engine::Workspace& ws = common::workspace();
  std::string path = ws.find_table(framework::P().CUSERID + "_STCO.DBF");
  std::unique_ptr<engine::Table> t;
  if (!path.empty()) {
    try {
      t = engine::Table::open(path, engine::OpenMode::Shared, ws.settings, nullptr);
    } catch (const engine::RtError&) {
      // A table that cannot be read leaves the blank entries.
    }
  }
  if (t) {
    bool rows = false;
    for (t->go_top(); !t->eof(); t->skip()) {
      c.states.push_back(t->get_string("STATE"));
      rows = true;
    }
    if (rows) {
      t->go_bottom();
      std::string state = t->get_string("STATE");
      for (int k = 1; k <= 5; ++k) {
        std::string field = "LOC" + std::to_string(k) + "ID";
        if (!t->has_field(field)) continue;
        // For k = 2 the field is LOC2ID: with STATE "NJ" and an identifier of " 123 ", locals[1]
        // becomes "NJ-123".
        std::string id(framework::trim(t->get_string(field)));
        if (!id.empty()) c.locals[static_cast<size_t>(k - 1)] = state + "-" + id;
      }
    }
  }
  while (c.states.size() < 4) c.states.push_back("  ");
  return c;
}

}  // namespace reports
