// Generated folders read back by the table engine and by an independent DBF reader.
#include "tools/datatool/folder.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/table.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;
using engine::Decimal;

// A folder of its own for each test, removed by the destructor, so it also goes when an ASSERT
// leaves the test early.
struct TempFolder {
  TempFolder() {
    char tmpl[] = "/tmp/datatooltest.XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempFolder() { fs::remove_all(path); }
  std::string path;
};

// What was generated, per table: records, deleted records, sum of the numbers.
struct Expected : TableSink {
  struct Table {
    const common::TableLayout* layout;
    std::vector<Record> rows;
  };
  std::map<std::string, Table> tables;
  std::string current;
  // Keeps the address of the layout and not a copy, so the layout must outlive the generate call.
  // Later add calls go to the table named here.
  void begin(const common::TableLayout& l, const std::string& stem) override {
    current = stem;
    tables[stem] = Table{&l, {}};
  }
  void add(const Record& r) override { tables[current].rows.push_back(r); }
  void end() override {}
};

// The same options serve create_folder and generate. As equal options give equal data, the second
// run tells what the first one wrote.
Options sample() {
  Options o;
  o.employees = 20;
  o.pay_dates = 8;
  return o;
}

// Every field of every record reads back from the engine as it was generated; fields
// never set read as blank.
TEST(Folder, EngineReadsWhatWasWritten) {
  TempFolder dir;
  WriteStats stats = create_folder(dir.path, sample());
  Expected want;
  generate(sample(), want);
  EXPECT_EQ(stats.tables, want.tables.size());
  engine::Settings settings;
  // Deleted records must stay visible, because row i of the generated data is compared with record
  // i + 1 of the file.
  settings.deleted_hidden = false;
  size_t records = 0;
  for (const auto& [stem, t] : want.tables) {
    SCOPED_TRACE(stem);
    auto table = engine::Table::open(dir.path + "/" + stem + ".dbf", engine::OpenMode::Shared, settings,
                                     index_driver());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->reccount(), t.rows.size());
    for (size_t i = 0; i < t.rows.size(); ++i) {
      table->go_to(static_cast<uint32_t>(i + 1));
      const Record& r = t.rows[i];
      EXPECT_EQ(table->deleted(), r.deleted());
      for (size_t f = 0; f < t.layout->fields.size(); ++f) {
        const auto& spec = t.layout->fields[f];
        engine::Value got = table->get(f);
        const engine::Value* set = r.get(spec.name);
        // A field the generator left out must read as its type's blank: spaces over the full
        // width, zero, false or an empty date.
        if (!set) {
          if (got.is_char()) EXPECT_EQ(got.str(), std::string(spec.len, ' ')) << spec.name;
          if (got.is_number()) EXPECT_TRUE(got.num().is_zero()) << spec.name;
          if (got.is_logical()) EXPECT_FALSE(got.logical()) << spec.name;
          if (got.is_date()) EXPECT_TRUE(got.date().blank()) << spec.name;
          continue;
        }
        if (set->is_char()) {
          // Character fields come back at full width, so the generated text is padded: a
          // five-letter name in a field of 20 gains 15 spaces.
          std::string padded = set->str();
          padded.resize(static_cast<size_t>(spec.len), ' ');
          EXPECT_EQ(got.str(), padded) << spec.name;
        } else if (set->is_number()) {
          // A generated number may have more decimals than its field, so it is rounded as the file
          // stores it: with two decimals, 12.341 is expected back as 12.34.
          EXPECT_EQ(got.num(), set->num().rounded(spec.dec)) << spec.name;
        } else {
          EXPECT_EQ(got, *set) << spec.name;
        }
      }
      ++records;
    }
  }
  EXPECT_EQ(records, stats.records);
}

// The tables open in python3-dbf with the same counts and the same numbers.
TEST(Folder, IndependentReaderAgrees) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-dbf";
  TempFolder dir;
  create_folder(dir.path, sample());
  Expected want;
  generate(sample(), want);
  std::string cmd = std::string("/usr/bin/python3 ") + READ_TABLES + " " + dir.path;
  // The deleter is pclose, so the pipe is closed and the child waited for on every way out of the
  // test.
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(cmd.c_str(), "r"), ::pclose);
  ASSERT_TRUE(out);
  std::map<std::string, std::string> seen;
  char line[512];
  while (std::fgets(line, sizeof line, out.get())) {
    // Extraction stops at the space after the file name, so rest begins with that space, and
    // getline drops the newline. This is why the expected text starts with a blank.
    std::istringstream in(line);
    std::string file, rest;
    in >> file;
    std::getline(in, rest);
    seen[file] = rest;
  }
  // With equal counts, a table missing from the output must show up below, where seen gives an
  // empty string for it.
  ASSERT_EQ(seen.size(), want.tables.size());
  for (const auto& [stem, t] : want.tables) {
    // Deleted records count in the row total and in the deleted total, but their numbers stay out
    // of the sum.
    size_t deleted = 0;
    Decimal sum;
    for (const auto& r : t.rows) {
      if (r.deleted()) {
        ++deleted;
        continue;
      }
      for (const auto& [pos, v] : r.values())
        if (v.is_number()) sum += v.num().rounded(t.layout->fields[static_cast<size_t>(pos)].dec);
    }
    std::string total = sum.is_zero() ? "0" : sum.to_string();
    // Brings the sum to the script's form without trailing zeros: 1250.50 becomes 1250.5 and
    // 1200.00 becomes 1200. Without the test for a point, a plain 1200 would shrink to 12.
    if (total.find('.') != std::string::npos) {
      while (total.back() == '0') total.pop_back();
      if (total.back() == '.') total.pop_back();
    }
    EXPECT_EQ(seen[stem + ".dbf"],
              " " + std::to_string(t.rows.size()) + " " + std::to_string(deleted) + " " + total)
        << stem;
  }
}

TEST(Folder, ReplacesAnEarlierFolder) {
  TempFolder dir;
  Options big = sample();
  big.employees = 40;
  // The larger folder is written first, so records left over from it would make the count below
  // too high.
  create_folder(dir.path, big);
  WriteStats s = create_folder(dir.path, sample());
  Expected want;
  generate(sample(), want);
  auto t = engine::Table::open(dir.path + "/ABC_MAST.dbf", engine::OpenMode::Shared, engine::Settings{});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->reccount(), want.tables["ABC_MAST"].rows.size());
  EXPECT_EQ(s.tables, want.tables.size());
}

}  // namespace
}  // namespace datatool
