// Tables with their compound index (the CDX driver every Workspace starts with): building
// a missing index, unique tags, pack and zap, and the writes the table refuses because the
// index could not follow them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/cdx/build.h"
#include "engine/cdx/cdx.h"
#include "engine/cdx_index.h"
#include "engine/error.h"
#include "engine/workspace.h"
#include "tests/engine/temp_dir.h"

using engine::Area;
using engine::Decimal;
using engine::OpenMode;
using engine::Table;
using engine::Value;
using enginetest::read_file;

namespace fs = std::filesystem;

namespace {

const engine::Layout kPeople = {
    {"NAME", 'C', 12, 0}, {"DEPT", 'N', 4, 0},   {"AMT", 'N', 9, 2},
    {"HIRED", 'D', 8, 0}, {"EMP_NO", 'C', 4, 0}, {"PERIOD", 'C', 1, 0},
};

struct Person {
  const char* name;
  int dept;
  const char* amt;
  const char* hired;  // YYYYMMDD or ""
  const char* emp;
  const char* period;
};

const std::vector<Person> kStaff = {
    {"smith", 20, "10.50", "20240105", "0003", "W"}, {"Adams", 10, "-3", "", "0001", "T"},
    {"Baker", 20, "1000", "20231229", "0002", "W"},  {"SMITH", 10, "10.5", "20240112", "0004", "I"},
    {"jones", 30, "0", "20240105", "0002", "B"},
};

const std::vector<engine::TagSpec> kTags = {
    {"names", "UPPER(NAME)", "", false, false},
    {"active", "UPPER(NAME)", "PERIOD <> 'T' .AND. PERIOD <> 'I' .AND. !DELETED()", false, false},
    {"amt", "AMT", "", false, false},
    {"hired", "HIRED", "", true, false},
    {"emp_no_date", "EMP_NO+DTOS(HIRED)", "!DELETED()", false, false},
    {"emp_uniq", "EMP_NO", "!DELETED()", false, true},
};

class CdxTableTest : public ::testing::Test {
 protected:
  CdxTableTest() {
    ws.settings.default_folder = dir.path();
    ws.settings.deleted_hidden = false;
  }

  std::string table_path() const { return dir / "people.dbf"; }
  std::string index_path() const { return dir / "people.cdx"; }

  // The staff table, with `tags` built over its records in an exclusive open.
  Area staff(const std::vector<engine::TagSpec>& tags = kTags, OpenMode reopen = OpenMode::Exclusive) {
    ws.create("people", kPeople);
    Area a = ws.open("people", "", OpenMode::Exclusive);
    Table& t = ws[a];
    for (const Person& p : kStaff) {
      EXPECT_TRUE(t.append_blank());
      t.put("NAME", Value(p.name));
      t.put("DEPT", Value(p.dept));
      t.put("AMT", Value(*Decimal::parse(p.amt)));
      if (*p.hired) t.put("HIRED", Value(engine::Date::from_dtos(p.hired)));
      t.put("EMP_NO", Value(p.emp));
      t.put("PERIOD", Value(p.period));
    }
    for (const auto& tag : tags) t.create_tag(tag);
    t.commit();
    ws.close(a);
    return ws.open("people", "", reopen);
  }

  static std::vector<uint32_t> order_of(Table& t) {
    std::vector<uint32_t> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
    return out;
  }
  static std::vector<uint32_t> order_of(Table& t, const std::string& tag) {
    EXPECT_TRUE(t.set_order(tag)) << tag;
    return order_of(t);
  }

  // The index checked against the records, through the table's own handle when it is open.
  void expect_consistent() {
    Table* open = ws.find(ws.selected());
    engine::IndexAudit audit =
        open ? engine::audit_index(*open, true) : engine::audit_index(table_path(), ws.settings, true);
    EXPECT_TRUE(audit.ok()) << audit.text();
  }

  // A table of `count` records of about 1 KB (some 60 to a block of reads ahead): ID, VAL
  // ("v" and the record number) and the number field `field` as `value` gives it, with `tags`.
  void wide_table(const std::string& name, const std::string& field, uint32_t count,
                  const std::function<int(uint32_t)>& value, const std::vector<engine::TagSpec>& tags) {
    engine::Layout layout = {{"ID", 'N', 6, 0}, {field, 'N', 6, 0}, {"VAL", 'C', 10, 0}};
    for (int i = 0; i < 4; i++) layout.push_back({"FILL" + std::to_string(i), 'C', 250, 0});
    ws.create(name, layout);
    Area a = ws.open(name, "", OpenMode::Exclusive);
    Table& t = ws[a];
    for (uint32_t i = 1; i <= count; i++) {
      ASSERT_TRUE(t.append_blank());
      t.put("ID", Value(int(i)));
      t.put(field, Value(value(i)));
      t.put("VAL", Value("v" + std::to_string(i)));
    }
    for (const auto& tag : tags) t.create_tag(tag);
    ws.close(a);
  }
  // VAL of a wide_table() record, up to its first blank.
  static std::string val(Table& t) { return t.get_string("VAL").substr(0, t.get_string("VAL").find(' ')); }

  enginetest::TempDir dir;
  engine::Workspace ws;
};

TEST_F(CdxTableTest, BuildsAMissingIndexBesideTheTableAndReadsItBack) {
  Area a = staff();
  Table& t = ws[a];
  EXPECT_TRUE(fs::exists(index_path()));
  EXPECT_TRUE(t.has_structural_index_flag());
  EXPECT_EQ(read_file(table_path())[28] & 1, 1);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += (void(e), 1);
  EXPECT_EQ(files, 2u) << "no temporary file is left behind";
  expect_consistent();

  ws.close_all();
  Table& r = ws[ws.open("people")];  // shared
  ASSERT_EQ(r.tag_count(), kTags.size());
  EXPECT_EQ(r.tag_info(4).name, "EMP_NO_DAT");
  EXPECT_EQ(order_of(r, "NAMES"), (std::vector<uint32_t>{2, 3, 5, 1, 4}));
  EXPECT_EQ(order_of(r, "Active"), (std::vector<uint32_t>{3, 5, 1}));
  EXPECT_EQ(order_of(r, "amt"), (std::vector<uint32_t>{2, 5, 1, 4, 3}));
  EXPECT_EQ(order_of(r, "hired"), (std::vector<uint32_t>{4, 5, 1, 3, 2}));  // descending; blank last
  EXPECT_EQ(order_of(r, "emp_no_date"), (std::vector<uint32_t>{2, 3, 5, 1, 4}));
  EXPECT_EQ(order_of(r, "EMP_UNIQ"), (std::vector<uint32_t>{2, 3, 1, 4}));

  // Seeks and scopes on the file's keys: numbers, dates, prefixes.
  ASSERT_TRUE(r.set_order("amt"));
  EXPECT_TRUE(r.seek(Value(*Decimal::parse("10.5"))));
  EXPECT_EQ(r.recno(), 1u);
  r.skip();
  EXPECT_EQ(r.recno(), 4u);
  EXPECT_FALSE(r.seek(Value(7)));
  r.set_scope(Value(0), Value(11));
  EXPECT_EQ(order_of(r), (std::vector<uint32_t>{5, 1, 4}));
  ASSERT_TRUE(r.set_order("hired"));
  EXPECT_TRUE(r.seek(Value(engine::Date::from_dtos("20240105"))));
  EXPECT_EQ(r.recno(), 5u);
  ASSERT_TRUE(r.set_order("emp_no_date"));
  EXPECT_TRUE(r.seek(Value("0002202401")));
  EXPECT_EQ(r.recno(), 5u);
  r.set_scope(Value("0002"), Value("0003"));
  EXPECT_EQ(order_of(r), (std::vector<uint32_t>{3, 5, 1}));
  EXPECT_FALSE(r.set_order("nosuchtag"));
  EXPECT_EQ(order_of(r), (std::vector<uint32_t>{1, 2, 3, 4, 5}));

  // Tags of a shared table cannot be added: other handles keep the tag list they read.
  try {
    r.create_tag({"dept", "DEPT", "", false, false});
    FAIL() << "a shared table gained a tag";
  } catch (const engine::RtError& e) {
    EXPECT_EQ(e.description, "Exclusive required");
  }
}

// The index beside a table is found whatever the case of either name (the desktop product
// writes upper- and mixed-case names), and a write keeps that file. Two spellings that differ
// only in case are not guessed between, unless one is the table's own name with ".cdx".
TEST_F(CdxTableTest, FindsItsIndexUnderAnySpellingOfTheName) {
  staff();
  ws.close_all();
  const std::string table = read_file(table_path()), index = read_file(index_path());
  struct Case {
    const char* table;
    std::vector<const char*> indexes;  // copies of the index beside it
    const char* kept;                  // the copy the table opens and writes; "" refused
  } cases[] = {
      {"people.dbf", {"PEOPLE.CDX"}, "PEOPLE.CDX"},
      {"people.dbf", {"People.Cdx"}, "People.Cdx"},
      {"PEOPLE.DBF", {"PEOPLE.CDX"}, "PEOPLE.CDX"},
      {"PEOPLE.DBF", {"PEOPLE.cdx"}, "PEOPLE.cdx"},
      {"PEOPLE.DBF", {"people.cdx"}, "people.cdx"},
      {"people.dbf", {"PEOPLE.CDX", "people.cdx"}, "people.cdx"},
      {"people.dbf", {"PEOPLE.CDX", "People.cdx"}, ""},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.table) + " beside " + c.indexes[0] + (c.indexes.size() > 1 ? " and more" : "");
    enginetest::TempDir here;
    { std::ofstream(here / c.table, std::ios::binary) << table; }
    for (const char* name : c.indexes) std::ofstream(here / name, std::ios::binary) << index;
    engine::Workspace w;
    w.settings.default_folder = here.path();
    w.settings.deleted_hidden = false;
    if (!*c.kept) {
      try {
        w.open(c.table, "", OpenMode::Exclusive);
        ADD_FAILURE() << what << ": opened with either index";
      } catch (const engine::RtError& e) {
        EXPECT_EQ(e.description, "Ambiguous file name (differs only in case)") << what;
      }
      continue;
    }
    Table& t = w[w.open(c.table, "", OpenMode::Exclusive)];
    ASSERT_EQ(t.tag_count(), kTags.size()) << what;
    EXPECT_EQ(order_of(t, "names"), (std::vector<uint32_t>{2, 3, 5, 1, 4})) << what;
    t.go_to(2);
    t.put("NAME", Value("Zed"));
    EXPECT_EQ(order_of(t, "names"), (std::vector<uint32_t>{3, 5, 1, 4, 2})) << what;
    w.close_all();
    for (const char* name : c.indexes)
      EXPECT_EQ(read_file(here / name) != index, std::string(name) == c.kept) << what << ": " << name;
    EXPECT_TRUE(engine::audit_index(here / c.table, w.settings, true).ok()) << what;
  }
}

// A unique tag holds the lowest record number of each key among the records its FOR
// condition admits, after every change, as a rebuild would.
TEST_F(CdxTableTest, UniqueTagsHoldTheFirstRecordOfEachKey) {
  Table& t = ws[staff({{"emp_uniq", "EMP_NO", "!DELETED()", false, true}}, OpenMode::Shared)];
  ASSERT_TRUE(t.set_order("emp_uniq"));
  struct Step {
    const char* what;
    uint32_t recno;
    const char* emp;  // new EMP_NO, or "" for no change
    int deleted;      // 1 delete, -1 recall, 0 nothing
    std::vector<uint32_t> order;
  };
  const std::vector<Step> steps = {
      {"the holder of 0002 moves away: the next 0002 takes over", 3, "0009", 0, {2, 5, 1, 4, 3}},
      {"a lower record joins 0002 and holds it", 2, "0002", 0, {2, 1, 4, 3}},
      {"the holder is deleted (FOR !DELETED())", 2, "", 1, {5, 1, 4, 3}},
      {"and recalled", 2, "", -1, {2, 1, 4, 3}},
      {"a record not holding its key leaves it: nothing moves", 5, "0003", 0, {2, 1, 4, 3}},
      {"the holder of 0003 leaves it for a new key", 1, "0000", 0, {1, 2, 5, 4, 3}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    t.go_to(s.recno);
    ASSERT_TRUE(t.lock_record());
    if (*s.emp) t.put("EMP_NO", Value(s.emp));
    if (s.deleted > 0) t.delete_record();
    if (s.deleted < 0) t.recall();
    t.unlock_all();
    EXPECT_EQ(order_of(t), s.order);
    expect_consistent();
  }
  // An append with a key already held adds nothing; emptying the first holder's key hands
  // the blank key to the new record.
  ASSERT_TRUE(ws.append_blank(ws.selected()));
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{6, 1, 2, 5, 4, 3}));
  t.go_to(6);
  ASSERT_TRUE(t.lock_record());
  t.put("EMP_NO", Value("0004"));
  t.unlock_all();
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{1, 2, 5, 4, 3}));
  expect_consistent();
}

TEST_F(CdxTableTest, PackAndZapRebuildEveryTagIntoANewFile) {
  Table& t = ws[staff()];
  struct stat st0;
  ASSERT_EQ(::stat(index_path().c_str(), &st0), 0);
  for (uint32_t r : {1u, 4u}) {
    t.go_to(r);
    t.delete_record();
  }
  t.pack();
  EXPECT_EQ(t.reccount(), 3u);
  {
    // Written at once, before the table is used again.
    struct stat now;
    ASSERT_EQ(::stat(index_path().c_str(), &now), 0);
    EXPECT_NE(st0.st_ino, now.st_ino);
    engine::cdx::OpenOptions ro;
    ro.read_only = true;
    EXPECT_EQ(engine::cdx::Cdx::open(index_path(), ro)->tag(0).count(), 3u);
  }
  ASSERT_EQ(t.tag_count(), kTags.size());
  EXPECT_EQ(order_of(t, "names"), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(order_of(t, "amt"), (std::vector<uint32_t>{1, 3, 2}));
  EXPECT_EQ(order_of(t, "emp_uniq"), (std::vector<uint32_t>{1, 2}));
  expect_consistent();
  struct stat st1;
  ASSERT_EQ(::stat(index_path().c_str(), &st1), 0);
  EXPECT_NE(st0.st_ino, st1.st_ino) << "the index was rebuilt beside the old one and renamed over it";

  t.zap();
  EXPECT_EQ(t.reccount(), 0u);
  for (size_t i = 0; i < t.tag_count(); ++i) {
    ASSERT_TRUE(t.set_order(t.tag_info(i).name));
    t.go_top();
    EXPECT_TRUE(t.eof()) << t.tag_info(i).name;
  }
  ASSERT_TRUE(t.append_blank());
  t.put("NAME", Value("New"));
  expect_consistent();
  ws.close_all();
  EXPECT_EQ(engine::audit_index(table_path(), ws.settings, true).tags.at(0).keys, 1u);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += (void(e), 1);
  EXPECT_EQ(files, 2u);
}

// Several fields written as one change: the keys of every tag they move are right afterwards,
// the index is updated in one transaction, and the file changes only where the fields changed.
TEST_F(CdxTableTest, PutFieldsMovesEveryTagItTouchesInOneChange) {
  Table& t = ws[staff(kTags, OpenMode::Shared)];
  auto* cdx = dynamic_cast<engine::CdxIndexFile*>(t.index_file());
  ASSERT_NE(cdx, nullptr);
  auto field = [&](const char* name) { return static_cast<size_t>(t.field_index(name)); };
  const std::string dbf = read_file(table_path());
  const uint32_t version = cdx->file()->version();
  t.go_to(3);  // Baker, the holder of 0002 in emp_uniq
  ASSERT_TRUE(t.lock_record());
  const std::vector<std::pair<size_t, Value>> row = {
      {field("NAME"), Value("Aaron")},                               // names, active
      {field("DEPT"), Value(20)},                                    // as it was: not written
      {field("AMT"), Value(-5)},                                     // amt
      {field("HIRED"), Value(engine::Date::from_dtos("20250101"))},  // hired, emp_no_date
      {field("EMP_NO"), Value("0008")},  // emp_no_date, emp_uniq (5 takes 0002 over)
      {field("PERIOD"), Value("T")},     // leaves active
      {field("EMP_NO"), Value("0009")},  // named twice: the last value holds
  };
  t.put_fields(row);
  EXPECT_EQ(cdx->file()->version(), version + 1) << "one index transaction";
  EXPECT_EQ(t.get_string("NAME"), "Aaron       ");
  EXPECT_EQ(t.get_string("EMP_NO"), "0009");
  t.unlock_all();

  // The file: the record as the table now holds it, the header's date, nothing else.
  const std::string now = read_file(table_path());
  ASSERT_EQ(now.size(), dbf.size());
  const size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
  const size_t at = header + 2 * t.record_len();
  EXPECT_EQ(now.substr(at, t.record_len()), std::string(t.record()));
  for (size_t i = 0; i < now.size(); ++i)
    if ((i < 1 || i > 3) && (i < at || i >= at + t.record_len())) ASSERT_EQ(now[i], dbf[i]) << "byte " << i;

  EXPECT_EQ(order_of(t, "names"), (std::vector<uint32_t>{3, 2, 5, 1, 4}));
  EXPECT_EQ(order_of(t, "active"), (std::vector<uint32_t>{5, 1}));
  EXPECT_EQ(order_of(t, "amt"), (std::vector<uint32_t>{3, 2, 5, 1, 4}));
  EXPECT_EQ(order_of(t, "hired"), (std::vector<uint32_t>{3, 4, 5, 1, 2}));
  EXPECT_EQ(order_of(t, "emp_no_date"), (std::vector<uint32_t>{2, 5, 1, 4, 3}));
  EXPECT_EQ(order_of(t, "emp_uniq"), (std::vector<uint32_t>{2, 5, 1, 4, 3}));
  expect_consistent();

  // Values the record holds already: nothing is written, the index is not touched.
  const std::string same = read_file(table_path());
  t.go_to(3);
  ASSERT_TRUE(t.lock_record());
  t.put_fields(
      std::vector<std::pair<size_t, Value>>{{field("NAME"), Value("Aaron")}, {field("AMT"), Value(-5)}});
  t.unlock_all();
  EXPECT_EQ(cdx->file()->version(), version + 1);
  EXPECT_EQ(read_file(table_path()), same);
}

// A row that cannot be written whole is not written at all: a value that does not fit, a key
// that cannot be evaluated on the new values, a missing lock.
TEST_F(CdxTableTest, PutFieldsThatCannotBeWrittenWholeWriteNothing) {
  Table& t = ws[staff({{"names", "UPPER(NAME)", "", false, false},
                       {"emp_no", "EMP_NO", "!DELETED()", false, false},
                       {"padded", "PADR(NAME, AMT)", "", false, false}},
                      OpenMode::Shared)];
  auto field = [&](const char* name) { return static_cast<size_t>(t.field_index(name)); };
  struct Refusal {
    const char* what;
    std::vector<std::pair<size_t, Value>> row;
    const char* error;  // part of the description; "" for any exception
    bool locked;
  };
  const std::vector<Refusal> refusals = {
      {"too wide, after fields that fit",
       {{field("NAME"), Value("Zed")}, {field("EMP_NO"), Value("0042")}, {field("AMT"), Value(1000000000)}},
       "Data width error",
       true},
      {"the wrong type",
       {{field("EMP_NO"), Value("0042")}, {field("DEPT"), Value("ten")}},
       "Data type error",
       true},
      {"a field the table lacks", {{field("EMP_NO"), Value("0042")}, {99, Value(1)}}, "", true},
      {"a key that fails on the new values",
       {{field("NAME"), Value("Zed")}, {field("EMP_NO"), Value("0042")}, {field("AMT"), Value(70000)}},
       "Cannot maintain index tag PADDED",
       true},
      {"no lock", {{field("NAME"), Value("Zed")}, {field("EMP_NO"), Value("0042")}}, "Lock required", false},
  };
  const std::string dbf = read_file(table_path()), cdx = read_file(index_path());
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    t.go_to(3);
    if (r.locked) ASSERT_TRUE(t.lock_record());
    const std::string record(t.record());
    try {
      t.put_fields(r.row);
      ADD_FAILURE() << "went through";
    } catch (const engine::RtError& e) {
      EXPECT_NE(e.description.find(r.error), std::string::npos) << e.description;
    } catch (const std::exception& e) {
      EXPECT_STREQ(r.error, "") << e.what();
    }
    EXPECT_EQ(std::string(t.record()), record);
    t.unlock_all();
    EXPECT_EQ(read_file(table_path()), dbf);
    EXPECT_EQ(read_file(index_path()), cdx);
  }
  t.go_to(3);
  ASSERT_TRUE(t.lock_record());
  t.put_fields(
      std::vector<std::pair<size_t, Value>>{{field("NAME"), Value("Zed")}, {field("AMT"), Value(7)}});
  t.unlock_all();
  EXPECT_EQ(order_of(t, "names"), (std::vector<uint32_t>{2, 5, 1, 4, 3}));
  expect_consistent();
}

// Tags written by another program that this engine cannot keep: writes are refused with an
// error naming the tag and leave table and index as they were; reads go on.
TEST_F(CdxTableTest, RefusesWritesOnTagsItCannotEvaluate) {
  staff({{"names", "UPPER(NAME)", "", false, false}});
  ws.close_all();
  {
    // The desktop's index: our tag and one with a function this engine lacks.
    auto cdx = engine::cdx::Cdx::open(index_path(), {});
    std::vector<engine::cdx::BuildTag> tags{engine::cdx::export_tag(cdx->tag(0))};
    engine::cdx::BuildTag odd(engine::TagSpec{"SOUND", "SOUNDEX(NAME)", "", false, false}, 4,
                              engine::cdx::KeyType::Character);
    for (uint32_t r = 1; r <= kStaff.size(); ++r) odd.add("S530", r);
    tags.push_back(std::move(odd));
    cdx.reset();
    engine::cdx::build_cdx(index_path(), tags);
  }
  std::string dbf = read_file(table_path()), cdx = read_file(index_path());
  Area a = ws.open("people");
  Table& t = ws[a];
  EXPECT_EQ(order_of(t, "names"), (std::vector<uint32_t>{2, 3, 5, 1, 4}));
  t.go_to(2);
  ASSERT_TRUE(t.lock_record());
  struct Write {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Write> writes = {
      {"field write", [&] { t.put("NAME", Value("x")); }},
      {"a field no tag reads", [&] { t.put("AMT", Value(1)); }},
      {"delete", [&] { t.delete_record(); }},
      {"append", [&] { ws.append_blank(a); }},
  };
  for (const Write& w : writes) {
    try {
      w.run();
      ADD_FAILURE() << w.what << " went through";
    } catch (const engine::RtError& e) {
      EXPECT_NE(e.description.find("SOUND"), std::string::npos) << w.what << ": " << e.description;
    }
  }
  EXPECT_THROW(t.set_order("sound"), engine::RtError);
  ws.close_all();
  EXPECT_EQ(read_file(table_path()), dbf);
  EXPECT_EQ(read_file(index_path()), cdx);
}

// A key that evaluates at open but fails on the value being written: the write is refused
// before the record changes.
TEST_F(CdxTableTest, AKeyThatFailsOnTheNewValueLeavesTheRecordAsItWas) {
  Table& t =
      ws[staff({{"names", "UPPER(NAME)", "", false, false}, {"padded", "PADR(NAME, AMT)", "", false, false}},
               OpenMode::Shared)];
  EXPECT_EQ(t.tag_info(1).key_len, 10);
  t.go_to(5);
  ASSERT_TRUE(t.lock_record());
  std::string dbf = read_file(table_path());
  try {
    t.put("AMT", Value(70000));  // PADR to 70,000 is too long
    FAIL() << "wrote a key it cannot evaluate";
  } catch (const engine::RtError& e) {
    EXPECT_NE(e.description.find("Cannot maintain index tag PADDED"), std::string::npos) << e.description;
  }
  EXPECT_EQ(t.get_number("AMT"), Decimal(0));
  EXPECT_EQ(read_file(table_path()), dbf);
  t.put("AMT", Value(7));
  t.unlock_all();
  expect_consistent();
}

// The index lock held by another program, or the index replaced under an open table: the
// write is refused and nothing of it reaches the table.
TEST_F(CdxTableTest, AWriteTheIndexCannotTakeChangesNothing) {
  staff({{"names", "UPPER(NAME)", "", false, false}, {"emp_no", "EMP_NO", "", false, false}});
  ws.close_all();
  engine::CdxIndexDriver quick(engine::CdxDriverOptions{false, false, 200});
  ws.set_index_driver(&quick);
  Area a = ws.open("people");
  Table& t = ws[a];
  t.go_to(3);
  ASSERT_TRUE(t.lock_record());
  std::string dbf = read_file(table_path());
  {
    auto other = engine::cdx::Cdx::open(index_path(), {});
    other->begin();  // holds the index lock
    EXPECT_THROW(t.put("NAME", Value("Zed")), engine::RtError);
    const std::vector<std::pair<size_t, Value>> row = {{0, Value("Zed")}, {4, Value("0042")}};
    EXPECT_THROW(t.put_fields(row), engine::RtError);
    EXPECT_EQ(t.get_string("NAME"), "Baker       ");
    EXPECT_EQ(t.get_string("EMP_NO"), "0002");
    EXPECT_THROW(ws.append_blank(a), engine::RtError);
    EXPECT_EQ(t.reccount(), kStaff.size());
    other->rollback();
  }
  EXPECT_EQ(read_file(table_path()), dbf);
  t.put("NAME", Value("Zed"));  // the lock is free again
  t.unlock_all();
  ASSERT_TRUE(ws.append_blank(a));
  t.unlock_all();
  expect_consistent();

  // Rebuilt by another program while this handle has it open.
  {
    auto cdx = engine::cdx::Cdx::open(index_path(), {});
    std::vector<engine::cdx::BuildTag> tags{engine::cdx::export_tag(cdx->tag(0)),
                                            engine::cdx::export_tag(cdx->tag(1))};
    cdx.reset();
    engine::cdx::build_cdx(index_path(), tags);
  }
  dbf = read_file(table_path());
  t.go_to(1);
  ASSERT_TRUE(t.lock_record());
  try {
    t.put("EMP_NO", Value("0099"));
    FAIL() << "wrote beside an index it no longer has";
  } catch (const engine::RtError& e) {
    EXPECT_NE(e.description.find("replaced"), std::string::npos) << e.description;
  }
  EXPECT_EQ(read_file(table_path()), dbf);
  ws.close_all();
  Table& again = ws[ws.open("people")];
  again.go_to(1);
  ASSERT_TRUE(again.lock_record());
  again.put("EMP_NO", Value("0099"));
  again.unlock_all();
  expect_consistent();
}

TEST_F(CdxTableTest, ReportsADamagedIndexAsTheCorruptionError) {
  staff({{"names", "UPPER(NAME)", "", false, false}});
  ws.close_all();
  uint32_t header = 0;
  {
    auto cdx = engine::cdx::Cdx::open(index_path(), {});
    header = cdx->tag(0).info().header_offset;
  }
  const std::string good = read_file(index_path());
  ASSERT_GE(good.size(), header + 512u);
  uint32_t root = 0;
  std::memcpy(&root, good.data() + header, 4);  // little-endian, as on this machine
  ASSERT_GE(good.size(), root + 512u);
  struct Damage {
    const char* what;
    size_t at;
    std::string bytes;
  };
  const std::vector<Damage> damages = {
      {"the tag's root page holds no node", root, std::string(12, '\xEE')},
      {"the tag's root points past the end of the file", header, std::string("\x00\x00\x00\x7F", 4)},
      {"the tag's key length is impossible", header + 12, std::string("\xFF\x7F", 2)},
      {"the directory's root points into the middle of a page", 0, std::string("\x07\x02\x00\x00", 4)},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bytes = good;
    bytes.replace(d.at, d.bytes.size(), d.bytes);
    { std::ofstream(index_path(), std::ios::binary | std::ios::trunc) << bytes; }
    try {
      Area a = ws.open("people");
      Table& t = ws[a];
      ASSERT_TRUE(t.set_order("names"));
      t.go_top();
      FAIL() << "read a damaged index";
    } catch (const engine::RtError& e) {
      EXPECT_EQ(e.component, "DBFCDX");
      EXPECT_EQ(e.subCode, 1012) << e.description;
      EXPECT_EQ(e.description, "Corruption detected");
    }
    ws.close_all();
  }
}

// The index is found damaged in the middle of a write: the record is put back, in the file and
// in the table's buffers, and the error is the corruption error.
TEST_F(CdxTableTest, AWriteThatFindsADamagedPageIsUndone) {
  staff({{"names", "UPPER(NAME)", "", false, false}, {"emp_no", "EMP_NO", "!DELETED()", false, false}});
  ws.close_all();
  uint32_t header = 0;
  {
    auto cdx = engine::cdx::Cdx::open(index_path(), {});
    header = cdx->find_tag("emp_no")->info().header_offset;
  }
  std::string bytes = read_file(index_path());
  uint32_t root = 0;
  std::memcpy(&root, bytes.data() + header, 4);
  ASSERT_GE(bytes.size(), root + 512u);
  for (size_t i = 0; i < 12; ++i) bytes[root + i] = static_cast<char>(0xEE);
  for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
    { std::ofstream(index_path(), std::ios::binary | std::ios::trunc) << bytes; }
    const std::string dbf = read_file(table_path());
    Table& t = ws[ws.open("people", "", mode)];
    t.go_to(3);
    ASSERT_TRUE(t.lock_record());
    try {
      t.put("EMP_NO", Value("0042"));
      FAIL() << "wrote into a damaged index";
    } catch (const engine::RtError& e) {
      EXPECT_EQ(e.subCode, 1012) << e.description;
    }
    EXPECT_EQ(t.get_string("EMP_NO"), "0002");
    EXPECT_EQ(t.recno(), 3u);
    try {
      t.put_fields(std::vector<std::pair<size_t, Value>>{{0, Value("Zed")}, {4, Value("0042")}});
      FAIL() << "wrote fields into a damaged index";
    } catch (const engine::RtError& e) {
      EXPECT_EQ(e.subCode, 1012) << e.description;
    }
    EXPECT_EQ(t.get_string("NAME"), "Baker       ");
    EXPECT_EQ(t.get_string("EMP_NO"), "0002");
    EXPECT_EQ(t.recno(), 3u);
    try {
      t.delete_record();
      FAIL() << "deleted a record whose index entry it cannot reach";
    } catch (const engine::RtError& e) {
      EXPECT_EQ(e.subCode, 1012) << e.description;
    }
    EXPECT_FALSE(t.deleted());
    EXPECT_THROW(t.append_blank(), engine::RtError);
    EXPECT_EQ(t.reccount(), kStaff.size());
    ws.close_all();
    EXPECT_EQ(read_file(table_path()), dbf);
  }
}

// A walk in an index order whose records lie close together reads them a block at a time,
// forwards and backwards; what another handle wrote is seen at a seek, top, goto and lock.
TEST_F(CdxTableTest, AWalkInOrderReadsAheadAndSeeksSeeOtherWrites) {
  ws.create("serial", {{"ID", 'N', 6, 0}, {"VAL", 'C', 10, 0}});
  {
    Area a = ws.open("serial", "", OpenMode::Exclusive);
    Table& t = ws[a];
    for (int i = 1; i <= 300; i++) {
      ASSERT_TRUE(t.append_blank());
      t.put("ID", Value(i % 3 == 0 ? i - 1 : i));  // equal keys now and then
      t.put("VAL", Value("v" + std::to_string(t.recno())));
    }
    t.create_tag({"id", "ID", "", false, false});
    t.create_tag({"back", "ID", "", true, false});
    ws.close(a);
  }
  engine::Workspace other;
  other.settings.default_folder = dir.path();
  Area a = ws.open("serial", "", OpenMode::Shared);
  Area b = other.open("serial", "", OpenMode::Shared);
  Table& t = ws[a];
  Table& u = other[b];
  auto val = [](Table& x) { return x.get_string("VAL").substr(0, x.get_string("VAL").find(' ')); };
  auto change = [&](uint32_t recno, const std::string& v) {
    u.go_to(recno);
    ASSERT_TRUE(u.lock_record());
    u.put("VAL", Value(v));
    u.unlock_all();
  };

  for (const char* tag : {"id", "back"}) {
    ASSERT_TRUE(t.set_order(tag));
    std::vector<uint32_t> fwd, bwd;
    for (t.go_top(); !t.eof(); t.skip()) {
      ASSERT_EQ(val(t), "v" + std::to_string(t.recno()));
      fwd.push_back(t.recno());
    }
    for (t.go_bottom(); !t.bof(); t.skip(-1)) {
      ASSERT_EQ(val(t), "v" + std::to_string(t.recno()));
      bwd.push_back(t.recno());
    }
    ASSERT_EQ(fwd.size(), 300u) << tag;
    EXPECT_EQ(std::vector<uint32_t>(bwd.rbegin(), bwd.rend()), fwd) << tag;
  }

  // Records 6 to 21 come in one block by the time the walk reaches record 7; each change
  // below lands inside the block the walk holds.
  ASSERT_TRUE(t.set_order("id"));
  auto walk_to_7 = [&] {
    t.go_top();
    t.skip(6);
    ASSERT_EQ(t.recno(), 7u);
  };
  walk_to_7();
  change(10, "seek");
  EXPECT_TRUE(t.seek(Value(10)));
  EXPECT_EQ(t.recno(), 10u);
  EXPECT_EQ(val(t), "seek");
  change(1, "top");
  walk_to_7();
  EXPECT_EQ(t.recno(), 7u);
  change(11, "locked");
  change(13, "goto");
  ASSERT_TRUE(t.lock_record(11));  // granted: the record is read again
  t.skip(4);
  ASSERT_EQ(t.recno(), 11u);
  EXPECT_EQ(val(t), "locked");
  t.unlock_all();
  t.go_to(13);
  EXPECT_EQ(val(t), "goto");
  t.go_top();
  EXPECT_EQ(val(t), "top");
  EXPECT_EQ(t.count(), 300u);
}

// An order that jumps about a region of the file (as the pay history by date does): the walk
// keeps the blocks it comes back to, and still reads each record right, sees what another
// program wrote to a record it locks, and sees its own writes when it steps back.
TEST_F(CdxTableTest, AWalkThatComesBackToBlocksKeepsThemAndStaysRight) {
  // 1000 records: 17 blocks, visited in no order.
  wide_table("spread", "ORD", 1000, [](uint32_t i) { return int(i * 37 % 1000); },
             {{"ord", "ORD", "", false, false}});
  engine::Workspace other;
  other.settings.default_folder = dir.path();
  Table& t = ws[ws.open("spread", "", OpenMode::Shared)];
  Table& u = other[other.open("spread", "", OpenMode::Shared)];
  ASSERT_TRUE(t.set_order("ord"));
  std::vector<uint32_t> order;
  for (t.go_top(); !t.eof(); t.skip()) {
    ASSERT_EQ(val(t), "v" + std::to_string(t.recno()));
    order.push_back(t.recno());
  }
  ASSERT_EQ(order.size(), 1000u);

  t.go_top();
  t.skip(499);
  ASSERT_EQ(t.recno(), order[499]);
  uint32_t ahead = order[509];
  u.go_to(ahead);
  ASSERT_TRUE(u.lock_record());
  u.put("VAL", Value("theirs"));
  u.unlock_all();
  ASSERT_TRUE(t.lock_record(ahead));  // granted: read again
  t.skip(10);
  ASSERT_EQ(t.recno(), ahead);
  EXPECT_EQ(val(t), "theirs");
  t.put("VAL", Value("mine"));
  t.unlock_all();
  t.skip(-3);
  t.skip(3);
  ASSERT_EQ(t.recno(), ahead);
  EXPECT_EQ(val(t), "mine");
  for (int i = 0; i < 20; i++) t.skip(-1);
  for (int i = 0; i < 20; i++) t.skip(1);
  ASSERT_EQ(t.recno(), ahead);
  EXPECT_EQ(val(t), "mine");
  t.go_top();
  size_t n = 0;
  for (; !t.eof(); t.skip(), ++n)
    if (t.recno() != ahead) ASSERT_EQ(val(t), "v" + std::to_string(t.recno()));
  EXPECT_EQ(n, 1000u);
}

// An order that takes some of the records across the whole file, once per class (as the pay
// history by class does), in an ascending and a descending tag: the walk reads on as far as
// the index says it goes, and still reads each record right both ways, sees what another
// program wrote to a record it locks, and sees its own writes when it steps back.
TEST_F(CdxTableTest, AWalkThatSweepsTheFileOncePerClassStaysRight) {
  // 3000 records; the classes lie among each other with gaps of every length, and a rare
  // fourth one far apart.
  const uint32_t total = 3000;
  std::vector<int> cls(total + 1);
  uint32_t seed = 7;
  for (uint32_t i = 1; i <= total; i++) {
    seed = seed * 1103515245u + 12345u;
    cls[i] = i % 97 == 0 ? 3 : int((seed >> 16) % 3);
  }
  wide_table("classes", "CLS", total, [&](uint32_t i) { return cls[i]; },
             {{"bycls", "STR(CLS,1)+STR(ID,6)", "", false, false},
              {"clsdown", "STR(CLS,1)+STR(ID,6)", "", true, false}});
  engine::Workspace other;
  other.settings.default_folder = dir.path();
  Table& t = ws[ws.open("classes", "", OpenMode::Shared)];
  Table& u = other[other.open("classes", "", OpenMode::Shared)];
  std::vector<uint32_t> up;
  for (int c = 0; c <= 3; c++)
    for (uint32_t i = 1; i <= total; i++)
      if (cls[i] == c) up.push_back(i);
  uint32_t changed = 0;
  for (const char* tag : {"bycls", "clsdown"}) {
    SCOPED_TRACE(tag);
    bool down = std::string(tag) == "clsdown";
    std::vector<uint32_t> want = up;
    if (down) std::reverse(want.begin(), want.end());
    ASSERT_TRUE(t.set_order(tag));
    std::vector<uint32_t> order, back;
    for (t.go_top(); !t.eof(); t.skip()) {
      if (t.recno() != changed) ASSERT_EQ(val(t), "v" + std::to_string(t.recno()));
      order.push_back(t.recno());
    }
    EXPECT_EQ(order, want);
    for (t.go_bottom(); !t.bof(); t.skip(-1)) {
      if (t.recno() != changed) ASSERT_EQ(val(t), "v" + std::to_string(t.recno()));
      back.push_back(t.recno());
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, want);

    t.go_top();
    t.skip(1499);
    ASSERT_EQ(t.recno(), want[1499]);
    changed = want[1510];
    u.go_to(changed);
    ASSERT_TRUE(u.lock_record());
    u.put("VAL", Value(std::string("theirs") + (down ? "2" : "1")));
    u.unlock_all();
    ASSERT_TRUE(t.lock_record(changed));  // granted: read again
    t.skip(11);
    ASSERT_EQ(t.recno(), changed);
    EXPECT_EQ(val(t), std::string("theirs") + (down ? "2" : "1"));
    t.put("VAL", Value(std::string("mine") + (down ? "2" : "1")));
    t.unlock_all();
    for (int i = 0; i < 30; i++) t.skip(-1);
    for (int i = 0; i < 30; i++) t.skip(1);
    ASSERT_EQ(t.recno(), changed);
    EXPECT_EQ(val(t), std::string("mine") + (down ? "2" : "1"));
  }
}

// A batch's appends: the header learns their count once, at the commit. Until then the batch
// walks, counts and reads its own new rows, and another program sees the table as before;
// after it, the header holds every row, and a second batch counts on from there.
TEST_F(CdxTableTest, ABatchsAppendsReachTheHeaderTogetherAtItsCommit) {
  staff(kTags, OpenMode::Shared);
  Table& t = ws[ws.selected()];
  engine::Workspace other;
  other.settings.default_folder = dir.path();
  other.settings.deleted_hidden = false;
  Table& u = other[other.open("people", "", OpenMode::Shared)];
  auto header_count = [&] {
    std::string bytes = read_file(table_path());
    uint32_t n;
    std::memcpy(&n, bytes.data() + 4, 4);
    return n;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const uint32_t before = 5 + 3 * round;
    {
      Table::Batch b(t);
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.append_blank());
        t.put("NAME", Value("new " + std::to_string(round) + std::to_string(i)));
        t.put("EMP_NO", Value("9" + std::to_string(round) + std::to_string(i)));
        t.unlock_record(t.recno());
      }
      EXPECT_EQ(t.reccount(), before + 3);
      t.go_to(before + 2);
      EXPECT_EQ(t.get_string("NAME"), "new " + std::to_string(round) + "1      ");
      t.set_order("names");
      EXPECT_EQ(order_of(t).size(), before + 3);
      t.set_order("");
      EXPECT_EQ(header_count(), before);
      EXPECT_EQ(u.reccount(), before);
      b.commit();
    }
    EXPECT_EQ(header_count(), before + 3);
    EXPECT_EQ(u.reccount(), before + 3);
    u.go_bottom();
    EXPECT_EQ(u.get_string("EMP_NO"), "9" + std::to_string(round) + "2 ");
    expect_consistent();
  }
}

}  // namespace

// Appends start as blank records, whose keys the table need not work out every time; what it
// keeps of them must still be what each expression gives: a key that reads RECNO() differs
// from record to record, and one with a date in the text differs with the epoch.
TEST_F(CdxTableTest, BlankAppendsGetTheKeysTheirExpressionsGiveForEachRecord) {
  const std::vector<engine::TagSpec> tags = {
      {"names", "UPPER(NAME)", "", false, false},
      {"by_recno", "STR(RECNO(),5)", "", false, false},
      {"cutoff", "DTOS(IIF(EMPTY(HIRED), CTOD('01/01/50'), HIRED))", "!DELETED()", false, false},
  };
  staff(tags, OpenMode::Shared);
  Table& t = ws[ws.selected()];
  for (int epoch : {1990, 1900, 1990}) {
    ws.settings.epoch = epoch;
    ASSERT_TRUE(t.append_blank());
    t.unlock_all();
  }
  ASSERT_EQ(t.reccount(), 8u);
  ASSERT_TRUE(t.set_order("by_recno"));
  for (uint32_t r = 6; r <= 8; ++r) {
    char key[8];
    std::snprintf(key, sizeof key, "%5u", r);
    EXPECT_TRUE(t.seek(Value(key)) && t.recno() == r) << r;
  }
  ASSERT_TRUE(t.set_order("cutoff"));
  EXPECT_TRUE(t.seek(Value("1950")) && t.recno() == 7u);
  t.set_scope(Value("2050"), Value("2050"));
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{2, 6, 8}));  // Adams has no hiring date either
  t.clear_scope();
  EXPECT_EQ(order_of(t, "names").size(), 8u);
}
