// A small company on disk for the grid's table-level tests: the current payroll, the
// employee master, the company record and the departments of company ABC, created from
// the portal's layouts in a fresh folder, with their tags kept by the in-memory index
// driver of the engine tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "common/layouts.h"
#include "common/opener.h"
#include "engine/workspace.h"
#include "payroll/grid_context.h"
#include "tests/engine/memory_index.h"
#include "tests/engine/temp_dir.h"

namespace engine {
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.to_string(); }
}  // namespace engine

namespace payroll::test {

using Fields = std::initializer_list<std::pair<const char*, engine::Value>>;

inline engine::Decimal D(const char* text) { return *engine::Decimal::parse(text); }

class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.set_index_driver(&driver);
    ws.settings.default_folder = dir.path();
    areas.N_TEXT = make("_TEXT");
    areas.NMASTER = make("_MAST");
    areas.NCOMPANY = make("_CO");
    areas.NDEPARTMENT = make("_DEPT");
    tables = std::make_unique<GridTables>(ws, areas);
    tables->sleep = [](double) {};  // no real waits in tests
  }

  engine::Area make(const char* layout) {
    const common::TableLayout& l = common::layout_of(layout);
    std::string stem = common::table_file_stem(layout, "ABC");
    std::string path = ws.create(stem + ".dbf", l.fields);
    {
      auto t = engine::Table::open(path, engine::OpenMode::Exclusive, ws.settings, &driver);
      for (const auto& tag : l.tags) t->create_tag(tag);
    }
    return ws.open(stem, stem, engine::OpenMode::Shared);
  }

  // Appends a record to `area` with these fields.
  uint32_t add(engine::Area area, Fields fields) {
    engine::Table& t = ws[area];
    EXPECT_TRUE(ws.append_blank(area));
    for (const auto& [name, value] : fields) t.put(name, value);
    uint32_t recno = t.recno();
    t.unlock_all();
    return recno;
  }

  // An employee with sensible defaults: weekly, hourly 10.00, department 1.
  uint32_t employee(const char* empNo, const char* name, Fields more = {}) {
    uint32_t r = add(areas.NMASTER, {{"EMP_NO", empNo},
                                     {"NAME", name},
                                     {"SSN", "123-45-6789"},
                                     {"PERIOD", "W"},
                                     {"PAYTYPE", "H"},
                                     {"PAYRATE", D("10")},
                                     {"DEPT", 1}});
    engine::Table& t = ws[areas.NMASTER];
    t.go_to(r);
    EXPECT_TRUE(t.lock_record());
    for (const auto& [n, v] : more) t.put(n, v);
    t.unlock_all();
    return r;
  }

  // The payroll table opened again, as the next request finds it: a fresh handle, which
  // has met no lock of another program yet.
  void reopen_payroll() {
    const std::string stem = common::table_file_stem("_TEXT", "ABC");
    ws.close(areas.N_TEXT);
    areas.N_TEXT = ws.open(stem, stem, engine::OpenMode::Shared);
    common::Sleeper sleep = tables->sleep;
    tables = std::make_unique<GridTables>(ws, areas);
    tables->sleep = sleep;
  }
  // Another program's handle on the payroll table (the desktop product's, say).
  std::unique_ptr<engine::Table> other_handle() {
    auto t = engine::Table::open(text().path(), engine::OpenMode::Shared, ws.settings, &driver);
    t->set_order("");
    return t;
  }

  engine::Table& text() { return ws[areas.N_TEXT]; }
  engine::Table& mast() { return ws[areas.NMASTER]; }

  // The paycheck rows in record order.
  std::vector<Paycheck> rows() {
    std::vector<Paycheck> v;
    engine::Table& t = text();
    std::string order = t.order();
    t.set_order("");
    for (t.go_top(); !t.eof(); t.skip()) v.push_back(read_paycheck(t));
    t.set_order(order);
    return v;
  }

  enginetest::TempDir dir;
  enginetest::MemoryIndexDriver driver;
  engine::Workspace ws;
  common::WorkAreas areas;
  std::unique_ptr<GridTables> tables;
};

// A post built in a test.
struct Post {
  framework::FieldList fields;
  Post(std::initializer_list<std::pair<const char*, const char*>> f) {
    for (const auto& [n, v] : f) fields.add(n, v);
  }
  Posted posted() const { return Posted(fields); }
};

}  // namespace payroll::test
