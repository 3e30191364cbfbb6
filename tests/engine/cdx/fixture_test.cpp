// Reading, and then changing, the compound index written by another xBase engine.
#include <fcntl.h>

#include <algorithm>
#include <random>

#include "cdx_test_util.h"
#include "engine/error.h"

namespace cdx = engine::cdx;
using namespace cdxtest;

namespace {

// Opens the reference index and checks its tag list, the order of its entries, seeks, page reads,
// error reports and changes. Expected results come from the order listing stored beside it, from a
// linear search over scanned entries, or from a sorted set kept in step with the index. Tests that
// change bytes or entries work on a copy in a scratch folder, so the fixture itself stays as it
// was. Random choices use fixed seeds, so a failing step can be repeated.
TEST(CdxFixture, ListsTheTagsAsCreated) {
  auto f = cdx::Cdx::open(fixture("TESTA.cdx"), fixture_options(true));
  ASSERT_EQ(f->tag_count(), 6u);
  const char* names[] = {"NAMES", "EMP_NO", "DEPT_NAME", "DATES", "GROSS", "HIRED"};
  const int lens[] = {30, 4, 34, 46, 8, 8};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(f->tag(i).name(), names[i]);
    EXPECT_EQ(f->tag(i).key_len(), lens[i]);
  }
  const cdx::TagInfo& d = f->find_tag("dept_name")->info();
  EXPECT_EQ(d.key_expr, "STR( DEPT, 4 ) + UPPER( NAME )");
  EXPECT_EQ(d.for_expr, "PERIOD <> \"T\" .AND. PERIOD <> \"I\" .AND. ! DELETED()");
  EXPECT_TRUE(d.has_for && d.compact && d.compound);
  EXPECT_FALSE(d.unique || d.descending);
  EXPECT_FALSE(f->find_tag("names")->info().has_for);
  EXPECT_EQ(f->find_tag("Emp_No"), f->find_tag("EMP_NO"));
  EXPECT_EQ(f->find_tag("EMP_NO_DATE_X"), nullptr);
}

TEST(CdxFixture, GivesTheReferenceOrderOfEveryTag) {
  auto orders = read_orders(fixture("TESTA.orders"));
  // The scratch folder is a temporary object, removed at the end of this statement. From here on f
  // depends on the file it already holds open, and the path cannot be opened again.
  auto f = cdx::Cdx::open(copy_fixture(TempDir(), "TESTA.cdx"), fixture_options());
  ASSERT_EQ(orders.size(), 6u);
  for (size_t i = 0; i < f->tag_count(); i++) {
    cdx::Tag& t = f->tag(i);
    // The listing is looked up by lower-case name; at() throws if a tag is not listed, so a
    // missing tag cannot pass as an empty one.
    const std::vector<uint32_t>& want = orders.at(lower(t.name()));
    std::vector<uint32_t> forward, backward;
    auto c = t.cursor();
    for (bool ok = c.first(); ok; ok = c.next()) forward.push_back(c.recno());
    EXPECT_TRUE(c.eof());
    // The walk back must end in the bof state, as the walk forward ends in eof. Reversed, it must
    // give the same list, which tests the leaf links in both directions.
    for (bool ok = c.last(); ok; ok = c.prev()) backward.push_back(c.recno());
    EXPECT_TRUE(c.bof());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, want) << t.name();
    EXPECT_EQ(backward, want) << t.name();
    EXPECT_EQ(t.count(), want.size());
  }
}

// Seeks agree with a sorted list of the tag's entries, for exact keys, prefixes of every
// length and the bottom of a scope.
TEST(CdxFixture, SeeksAgreeWithTheSortedEntries) {
  TempDir dir;
  auto f = cdx::Cdx::open(copy_fixture(dir, "TESTA.cdx"), fixture_options());
  std::mt19937 rng(7);
  for (size_t i = 0; i < f->tag_count(); i++) {
    cdx::Tag& t = f->tag(i);
    std::vector<Entry> all = scan(t);
    auto c = t.cursor();
    for (int n = 0; n < 300; n++) {
      const Entry& e = all[rng() % all.size()];
      size_t len = 1 + rng() % e.first.size();
      std::string prefix = e.first.substr(0, len);
      // Every third probe has its last byte raised by one, so "NAME005" would become "NAME006".
      // The result may or may not be the start of a stored key, and both outcomes are checked.
      if (n % 3 == 0 && !prefix.empty()) prefix.back() = char(prefix.back() + 1);  // misses too
      // The first entry whose leading len bytes are not below the prefix. A seek must stop there
      // even when it returns false, and end at eof if there is none.
      auto lo = std::find_if(all.begin(), all.end(),
                             [&](const Entry& x) { return x.first.substr(0, len) >= prefix; });
      bool found = c.seek(prefix);
      if (lo == all.end()) {
        EXPECT_TRUE(c.eof());
        EXPECT_FALSE(found);
      } else {
        ASSERT_TRUE(c.valid());
        EXPECT_EQ(c.recno(), lo->second);
        EXPECT_EQ(found, lo->first.compare(0, len, prefix) == 0);
      }
      // The mirror case: the last entry whose leading bytes are not above the prefix. With equal
      // prefixes this is the bottom of the group, and with no such entry the cursor ends at bof.
      auto hi = std::find_if(all.rbegin(), all.rend(),
                             [&](const Entry& x) { return x.first.substr(0, len) <= prefix; });
      bool found_last = c.seek_last(prefix);
      if (hi == all.rend()) {
        EXPECT_TRUE(c.bof());
      } else {
        ASSERT_TRUE(c.valid());
        EXPECT_EQ(c.recno(), hi->second);
        EXPECT_EQ(found_last, hi->first.compare(0, len, prefix) == 0);
      }
      EXPECT_TRUE(c.seek_entry(e.first, e.second));
      // The same key with another record number must fail, since an entry is identified by key and
      // record number together.
      EXPECT_FALSE(c.seek_entry(e.first, 999999));
    }
  }
  // A numeric and a date key, built by the encoders.
  cdx::Tag* gross = f->find_tag("gross");
  auto c = gross->cursor();
  ASSERT_TRUE(c.first());
  double lowest = cdx::numeric_from_key(c.key());
  // Makes sure the round trip below goes through the encoding of a negative number.
  EXPECT_LT(lowest, 0);
  EXPECT_TRUE(c.seek(cdx::numeric_key(lowest)));
  cdx::Tag* hired = f->find_tag("hired");
  auto h = hired->cursor();
  ASSERT_TRUE(h.last());
  int32_t day = cdx::date_from_key(h.key());
  EXPECT_GT(day, cdx::julian_day(1990, 1, 1));
  EXPECT_TRUE(h.seek(cdx::date_key(day)));
  // One day past the highest key has nothing at or after it, so the seek fails and leaves the
  // cursor at eof.
  EXPECT_FALSE(h.seek(cdx::date_key(day + 1)));
  EXPECT_TRUE(h.eof());
}

TEST(CdxFixture, ReadsOnlyThePagesItVisits) {
  TempDir dir;
  auto f = cdx::Cdx::open(copy_fixture(dir, "TESTA.cdx"), fixture_options());
  // File header, the directory's one leaf, and six tag headers.
  EXPECT_EQ(f->stats().pages_read, 2u + 1u + 6u * 2u);
  uint64_t before = f->stats().pages_read;
  auto c = f->find_tag("names")->cursor();
  ASSERT_TRUE(c.seek("NAME00500"));
  uint64_t seek_pages = f->stats().pages_read - before;
  EXPECT_EQ(seek_pages, 3u);  // root, one interior node, one leaf
  ASSERT_TRUE(c.seek("NAME00500"));
  EXPECT_EQ(f->stats().pages_read - before, seek_pages);  // cached
  c.next();
  // The next entry is in the same leaf or in its right neighbour, so one step costs at most one
  // more page.
  EXPECT_LE(f->stats().pages_read - before, seek_pages + 1);
}

// Damage of many kinds, each reported as the index-corruption error when the damaged part is
// read, never as a crash or a wrong order.
TEST(CdxFixture, ReportsDamageAsCorruption) {
  // One patch: bytes are written over the file at offset at. at_open marks damage that the opening
  // itself must notice; the rest may surface only when the tag is walked.
  struct Case {
    const char* what;
    uint32_t at;
    std::vector<uint8_t> bytes;
    bool at_open;
  };
  // Offsets in TESTA.cdx: tag NAMES header 0x600 (root 0x2C00), EMP_NO header 0x7C00.
  const std::vector<Case> cases = {
      {"root pointer of the file header", 0, {0x11, 0x22, 0x33, 0x00}, true},
      {"directory leaf key count", 0x402, {0xFF, 0x7F}, true},
      {"tag header key length", 0x600 + 12, {0, 0}, true},
      {"tag header expression pool", 0x600 + 510, {0xFF, 0x7F}, true},
      {"tag root past the end", 0x600, {0x00, 0x00, 0x00, 0x7F}, false},
      {"root node attributes", 0x2C00, {0x09, 0x00}, false},
      {"interior child pointer", 0x2C00 + 12 + 30 + 4, {0x00, 0x00, 0x00, 0x01}, false},
      {"leaf sibling link", 0xA00 + 8, {0x00, 0x04, 0x00, 0x00}, false},
      {"leaf bit fields", 0xA00 + 20, {40, 8, 8, 1}, false},
      {"leaf key count", 0xA00 + 2, {200, 0}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    std::string path = copy_fixture(dir, "TESTA.cdx");
    {
      // Each case patches its own new copy, so damage does not add up. The descriptor is closed
      // before the index is opened.
      int fd = ::open(path.c_str(), O_RDWR);
      ASSERT_EQ(pwrite(fd, k.bytes.data(), k.bytes.size(), k.at), ssize_t(k.bytes.size()));
      close(fd);
    }
    try {
      auto f = cdx::Cdx::open(path, fixture_options());
      // Reached only when opening succeeded, so it fails for the cases marked at_open.
      EXPECT_FALSE(k.at_open) << "opened";
      cdx::Tag* t = f->find_tag("names");
      scan(*t);
      t->count();
      ADD_FAILURE() << "no corruption reported";
    } catch (const engine::RtError& e) {
      EXPECT_EQ(e.component, "DBFCDX");
      EXPECT_EQ(e.subCode, 1012);
      EXPECT_EQ(e.description, "Corruption detected");
      EXPECT_EQ(e.filename, path);
    }
  }
  // A file cut short.
  TempDir dir;
  std::string path = copy_fixture(dir, "TESTA.cdx");
  // The cut keeps the header and root of NAMES but drops the EMP_NO header at 0x7C00. The error
  // may come from opening or from the scan, as both are inside the try.
  ASSERT_EQ(truncate(path.c_str(), 0x3000), 0);
  try {
    auto f = cdx::Cdx::open(path, fixture_options());
    scan(*f->find_tag("hired"));
    ADD_FAILURE() << "no corruption reported";
  } catch (const engine::RtError& e) {
    EXPECT_EQ(e.subCode, 1012);
  }
}

// Random deletes and inserts on a copy of the reference file keep every tag equal to a
// sorted model, and the file consistent page by page.
TEST(CdxFixture, StaysConsistentUnderInsertsAndDeletes) {
  TempDir dir;
  std::string path = copy_fixture(dir, "TESTA.cdx");
  auto f = cdx::Cdx::open(path, fixture_options());
  // Checks the untouched copy first, so that a later failure can be put down to the changes.
  expect_consistent(*f);
  std::vector<Model> models;
  for (size_t i = 0; i < f->tag_count(); i++) {
    auto v = scan(f->tag(i));
    models.emplace_back(v.begin(), v.end());
  }
  std::mt19937 rng(11);
  uint32_t next_rec = 3001;
  for (int step = 0; step < 1500; step++) {
    size_t ti = rng() % f->tag_count();
    cdx::Tag& t = f->tag(ti);
    Model& m = models[ti];
    if (rng() % 2 && !m.empty()) {
      auto it = std::next(m.begin(), long(rng() % m.size()));
      // Copied out of the set, because the erase below destroys the element that it refers to.
      Entry e = *it;
      ASSERT_TRUE(t.remove(e.first, e.second));
      m.erase(e);
      // A second removal must report false and not take a neighbour with the same key.
      ASSERT_FALSE(t.remove(e.first, e.second));
    } else {
      std::string key;
      if (t.info().key_type == cdx::KeyType::Numeric)
        key = cdx::numeric_key(double(int(rng() % 200000) - 100000) / 100);
      else if (t.info().key_type == cdx::KeyType::Date)
        key = cdx::date_key(cdx::julian_day(1990 + int(rng() % 40), 1 + int(rng() % 12), 1));
      else {
        // Near an existing key, so that the new one lands among the old ones.
        key = std::next(m.begin(), long(rng() % m.size()))->first;
        key[rng() % key.size()] = char('A' + rng() % 26);
      }
      // About two thirds of the inserts take a new record number; the others reuse one from 1 to
      // 3000, so an existing pair can come up. insert must then return false, just as the set
      // refuses the duplicate.
      uint32_t rec = rng() % 3 ? next_rec++ : 1 + rng() % 3000;
      bool fresh = m.emplace(key, rec).second;
      ASSERT_EQ(t.insert(key, rec), fresh);
    }
    // A full comparison after every step would be slow, so only the tag just used is compared
    // every hundred steps. All tags are compared after the loop.
    if (step % 100 == 0) {
      ASSERT_EQ(scan(t), model_vector(m)) << t.name() << " step " << step;
    }
  }
  for (size_t i = 0; i < f->tag_count(); i++)
    EXPECT_EQ(scan(f->tag(i)), model_vector(models[i])) << f->tag(i).name();
  expect_consistent(*f);
  // Another opener sees the same.
  auto g = cdx::Cdx::open(path, fixture_options());
  for (size_t i = 0; i < g->tag_count(); i++)
    EXPECT_EQ(scan(g->tag(i)), model_vector(models[i])) << g->tag(i).name();
}

}  // namespace
