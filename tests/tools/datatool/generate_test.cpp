/*
 * Runs the generator into memory and checks its data without writing any file. Each test fills a
 * MemorySink through generate(), which announces a table with begin, passes its records to add and
 * closes it with end; the test then reads the rows back by table name. The checks cover
 * repeatability, field widths, the variety of employees, totals that must agree between tables,
 * sign-ins and the handling of options. A field that was never set has no value in a record, so
 * text and num turn it into an empty string or zero.
 */
#include "tools/datatool/generate.h"

#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "common/scramble.h"
#include "engine/date.h"

namespace datatool {
namespace {

using engine::Decimal;

// Keeps every table in memory.
struct MemorySink : TableSink {
  struct Table {
    const common::TableLayout* layout;
    std::vector<Record> rows;
  };
  std::map<std::string, Table> tables;
  // The map sorts tables by name, so the order in which they were generated is kept apart for
  // dump.
  std::vector<std::string> order;
  std::string current;

  void begin(const common::TableLayout& layout, const std::string& stem) override {
    // A second begin for the same stem would replace the rows gathered so far, so it is reported
    // as a failure.
    EXPECT_FALSE(tables.count(stem)) << stem << " twice";
    tables[stem] = Table{&layout, {}};
    order.push_back(stem);
    current = stem;
  }
  void add(const Record& r) override { tables[current].rows.push_back(r); }
  void end() override { current.clear(); }

  // Uses at(), which throws for a table that was not generated, where operator[] would quietly add
  // an empty one.
  const std::vector<Record>& rows(const std::string& stem) { return tables.at(stem).rows; }
};

std::string text(const Record& r, const char* f) {
  const engine::Value* v = r.get(f);
  return v ? v->str() : std::string();
}
Decimal num(const Record& r, const char* f) {
  const engine::Value* v = r.get(f);
  return v ? v->num() : Decimal();
}

// Turns everything generated into one text, so that two runs can be compared as strings. Table
// order, deletion marks and field positions are included, so a change in any of them shows as
// well.
std::string dump(const MemorySink& s) {
  std::ostringstream out;
  for (const auto& stem : s.order) {
    out << stem << "\n";
    for (const auto& r : s.tables.at(stem).rows) {
      out << (r.deleted() ? "*" : " ");
      for (const auto& [pos, v] : r.values()) {
        out << pos << "=";
        if (v.is_char())
          out << v.str();
        else if (v.is_number())
          out << v.num().to_string();
        else if (v.is_logical())
          out << v.logical();
        else
          out << v.date().dtos();
        out << "|";
      }
      out << "\n";
    }
  }
  return out.str();
}

TEST(Generate, SameOptionsSameData) {
  Options o;
  MemorySink a, b;
  generate(o, a);
  generate(o, b);
  EXPECT_EQ(dump(a), dump(b));
  // Only the seed differs, which proves that it really reaches the data.
  Options other = o;
  other.seed = 2;
  MemorySink c;
  generate(other, c);
  EXPECT_NE(dump(a), dump(c));
}

// Every value must fit its field: the engine refuses a number too wide for its field
// and a text longer than it.
TEST(Generate, ValuesFitTheirFields) {
  Options o;
  // Many employees and a long run of pay dates are used because totals grow with them, and the
  // widest numbers are the ones that could outgrow a field.
  o.employees = 300;
  o.pay_dates = 52;
  MemorySink s;
  generate(o, s);
  for (const auto& [stem, t] : s.tables)
    for (const auto& r : t.rows)
      for (const auto& [pos, v] : r.values()) {
        const auto& f = t.layout->fields[static_cast<size_t>(pos)];
        if (v.is_char()) {
          EXPECT_LE(v.str().size(), static_cast<size_t>(f.len)) << stem << "." << f.name << " " << v.str();
        }
        if (v.is_number()) {
          // to_field yields no value when the number does not fit the length and decimals of the
          // field.
          EXPECT_TRUE(v.num().to_field(f.len, f.dec).has_value())
              << stem << "." << f.name << " " << v.num().to_string();
        }
      }
}

TEST(Generate, EveryKindOfEmployee) {
  Options o;
  MemorySink s;
  generate(o, s);
  for (const char* code : {"ABC", "XYZ"}) {
    SCOPED_TRACE(code);
    std::set<std::string> periods, types, depts;
    for (const auto& m : s.rows(std::string(code) + "_MAST")) {
      // The deleted master record is passed over, so each kind has to occur among the live
      // employees.
      if (m.deleted()) continue;
      periods.insert(text(m, "PERIOD"));
      types.insert(text(m, "PAYTYPE"));
      depts.insert(num(m, "DEPT").to_string());
    }
    EXPECT_EQ(periods, (std::set<std::string>{"W", "B", "S", "M", "T", "I"}));
    EXPECT_EQ(types, (std::set<std::string>{"H", "S"}));
    if (std::string(code) == "ABC") {
      EXPECT_EQ(depts, (std::set<std::string>{"1", "2", "15"}));
      EXPECT_EQ(s.rows("ABC_DEPT").size(), 3u);
    } else {
      // The second company has no departments: its department table is generated but empty, and
      // its employees carry number 0.
      EXPECT_EQ(depts, (std::set<std::string>{"0"}));
      EXPECT_TRUE(s.rows("XYZ_DEPT").empty());
    }
  }
}

// The master's year-to-date figures are the sums of the live pay history, and the
// history has a void, its reissue and a deleted record.
TEST(Generate, YearToDateMatchesHistory) {
  Options o;
  o.pay_dates = 13;
  MemorySink s;
  generate(o, s);
  for (const char* code : {"ABC", "XYZ"}) {
    SCOPED_TRACE(code);
    std::map<std::string, Decimal> gross, fica;
    int voids = 0, deleted = 0;
    for (const auto& d : s.rows(std::string(code) + "_DET")) {
      if (d.deleted()) {
        ++deleted;
        continue;
      }
      // A check number starting with V marks a void. It is counted but still summed like the other
      // live rows, so the master's totals must include it.
      if (text(d, "CHECK").rfind("V", 0) == 0) ++voids;
      gross[text(d, "EMP_NO")] += num(d, "GROSS");
      fica[text(d, "EMP_NO")] += num(d, "FICA");
      engine::Date date = engine::Date::ctod(text(d, "DATE"), 1990);
      EXPECT_EQ(date.year(), 2026) << text(d, "DATE");
    }
    EXPECT_EQ(voids, 1);
    EXPECT_EQ(deleted, 1);
    int withHistory = 0;
    for (const auto& m : s.rows(std::string(code) + "_MAST")) {
      if (m.deleted()) continue;
      std::string no = text(m, "EMP_NO");
      // For an employee without history, gross[no] and fica[no] create a zero, so the master must
      // show zero there too.
      EXPECT_EQ(num(m, "YTDGROSS"), gross[no]) << no;
      EXPECT_EQ(num(m, "YTDFICA"), fica[no]) << no;
      if (!gross[no].is_zero()) ++withHistory;
    }
    // Guards against a comparison that passes merely because nearly all the totals are zero.
    EXPECT_GE(withHistory, 6);
  }
}

TEST(Generate, KnownSignIns) {
  Options o;
  MemorySink s;
  generate(o, s);
  const auto creds = credentials(o);
  std::set<std::string> stored;
  // Reduces each stored user to company/name/password in plain form, the same form the credentials
  // are put into below.
  for (const auto& u : s.rows("webusers"))
    stored.insert(text(u, "PAYID") + "/" + common::plain_credential(common::WEBDECRYPT(text(u, "WEB_ID"))) +
                  "/" + common::plain_credential(common::WEBDECRYPT(text(u, "WEB_PSWD"))));
  size_t users = 0;
  for (const auto& c : creds) {
    if (c.kind == "user") {
      ++users;
      EXPECT_TRUE(stored.count(c.company + "/" + c.name + "/" + c.password)) << c.name;
    }
  }
  // Each listed user was found in the stored set, so equal counts mean that no stored sign-in is
  // missing from the list.
  EXPECT_EQ(users, stored.size());
  ASSERT_EQ(s.rows("webloc").size(), 1u);
  // The stored password is compared in its encrypted form, which works because WEBENCRYPT gives
  // the same result for the same input.
  EXPECT_EQ(text(s.rows("webloc")[0], "PASSWORD"), common::WEBENCRYPT("STAFF1"));

  Options demo;
  demo.demo = true;
  MemorySink d;
  generate(demo, d);
  // With the demo option the tables of company DEM take the place of those of ABC.
  EXPECT_TRUE(d.tables.count("DEM_MAST"));
  EXPECT_FALSE(d.tables.count("ABC_MAST"));
}

TEST(Generate, SizeAndSelection) {
  Options o;
  o.employees = 40;
  o.companies = {"XYZ"};
  MemorySink s;
  generate(o, s);
  EXPECT_FALSE(s.tables.count("ABC_MAST"));
  EXPECT_EQ(s.rows("XYZ_MAST").size(), 41u);  // and the deleted record
  o.companies = {"NOPE"};
  MemorySink t;
  EXPECT_THROW(generate(o, t), std::invalid_argument);
  // The unknown company is cleared first, so that the year is the one thing left to cause the
  // second exception.
  o.companies = {};
  o.year = "2026";
  EXPECT_THROW(generate(o, t), std::invalid_argument);
}

}  // namespace
}  // namespace datatool
