// Model-based tests: random inserts and deletes on tags of every kind agree after every step
// with a sorted in-memory model, and the file stays consistent page by page.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "cdx_test_util.h"
#include "engine/cdx/build.h"

namespace cdx = engine::cdx;
using namespace cdxtest;

namespace {

struct Kind {
  const char* name;
  int len;
  cdx::KeyType type;
  bool descending;
  bool unique;
};

const Kind kinds[] = {
    {"CHAR10", 10, cdx::KeyType::Character, false, false},
    {"LONG", 240, cdx::KeyType::Character, false, false},
    {"NUM", 8, cdx::KeyType::Numeric, false, false},
    {"HIREDATE", 8, cdx::KeyType::Date, false, false},
    {"BACKWARDS", 20, cdx::KeyType::Character, true, false},
    {"ONCE", 6, cdx::KeyType::Character, false, true},
};

cdx::KeyType kind_type(const cdx::TagInfo& t) {
  for (const Kind& k : kinds)
    if (t.name == k.name) return k.type;
  return cdx::KeyType::Character;
}

cdx::OpenOptions options(bool mapped = true) {
  cdx::OpenOptions o;
  o.key_type = kind_type;
  o.use_mmap = mapped;
  return o;
}

std::string make_empty(const TempDir& dir) {
  std::vector<cdx::BuildTag> tags;
  for (const Kind& k : kinds) {
    engine::TagSpec s{k.name, std::string("KEY_") + k.name, "", k.descending, k.unique};
    tags.emplace_back(s, k.len, k.type);
  }
  std::string path = dir.file("MODEL.CDX");
  cdx::build_cdx(path, tags, {.leaf_fill = 1.0, .sync = false});
  return path;
}

// Keys with shared heads, equal runs and blank or zero tails, so that every kind of leaf
// compression and many duplicates occur.
std::string random_key(const Kind& k, std::mt19937& rng) {
  switch (k.type) {
    case cdx::KeyType::Numeric:
      return cdx::numeric_key(double(int(rng() % 2000) - 1000) / 4);
    case cdx::KeyType::Date:
      return cdx::date_key(rng() % 10 == 0 ? 0
                                           : cdx::julian_day(1995 + int(rng() % 30), 1 + int(rng() % 12),
                                                             1 + int(rng() % 28)));
    default:
      break;
  }
  std::string s;
  int len = k.len == 240 ? int(100 + rng() % 141) : int(1 + rng() % k.len);
  if (k.len == 240) s.assign(size_t(rng() % 90), 'P');  // long shared heads
  while (int(s.size()) < len) s += char('A' + rng() % (k.unique ? 4 : 6));
  s.resize(size_t(len));
  return cdx::char_key(s, k.len);
}

// One random change of a tag and its model: with the odds given (in percent), and always
// in an empty tag, an insert of a random key with the record number rec() gives; otherwise
// the removal of a random entry.
template <class Rec>
void random_change(cdx::Tag& t, const Kind& k, Model& m, std::mt19937& rng, unsigned insert_pct, Rec rec) {
  if (m.empty() || rng() % 100 < insert_pct) {
    std::string key = random_key(k, rng);
    uint32_t r = rec();
    bool fresh_entry = !m.count({key, r});
    if (k.unique)
      fresh_entry = std::none_of(m.begin(), m.end(), [&](const Entry& e) { return e.first == key; });
    ASSERT_EQ(t.insert(key, r), fresh_entry);
    if (fresh_entry) m.emplace(key, r);
  } else {
    Entry e = *std::next(m.begin(), long(rng() % m.size()));
    ASSERT_TRUE(t.remove(e.first, e.second));
    m.erase(e);
  }
}

class CdxModel : public ::testing::Test {
 protected:
  // A new index with one empty tag of every kind, opened.
  std::unique_ptr<cdx::Cdx> fresh(bool mapped = true) {
    path_ = make_empty(dir_);
    return cdx::Cdx::open(path_, options(mapped));
  }
  TempDir dir_;
  std::string path_;

  void check_tag(cdx::Tag& t, const Model& m, int step) {
    std::vector<Entry> got = scan(t);
    ASSERT_EQ(got, model_vector(m)) << t.name() << " after step " << step;
    ASSERT_EQ(t.count(), m.size());
    if (t.info().descending && !m.empty()) {
      auto c = t.cursor();
      ASSERT_TRUE(c.first());
      EXPECT_EQ(Entry(std::string(c.key()), c.recno()), *m.rbegin());
    }
  }
};

// Pages written through a mapping of the file, or with a write call each.
class CdxModelWrites : public CdxModel, public ::testing::WithParamInterface<bool> {};

TEST_P(CdxModelWrites, RandomInsertsAndDeletesAgreeWithTheModel) {
  auto f = fresh(GetParam());
  const std::string& path = path_;
  ASSERT_EQ(f->tag_count(), std::size(kinds));
  std::vector<Model> models(std::size(kinds));
  std::mt19937 rng(2024);
  const int steps = 16000;
  uint64_t peak_size = 0;
  for (int step = 0; step < steps; step++) {
    // Grow for the first half, shrink for the second: splits, then merges and collapses.
    bool growing = step < steps / 2;
    size_t ti = rng() % std::size(kinds);
    const Kind& k = kinds[ti];
    cdx::Tag& t = *f->find_tag(k.name);
    Model& m = models[ti];
    bool insert = m.empty() || (rng() % 100) < (growing ? 75u : 20u);
    if (insert) {
      std::string key = random_key(k, rng);
      uint32_t rec = 1 + rng() % 100000;
      bool fresh = !m.count({key, rec});
      if (k.unique) fresh = std::none_of(m.begin(), m.end(), [&](const Entry& e) { return e.first == key; });
      ASSERT_EQ(t.insert(key, rec), fresh) << "step " << step;
      if (fresh) m.emplace(key, rec);
    } else {
      Entry e = *std::next(m.begin(), long(rng() % m.size()));
      ASSERT_TRUE(t.remove(e.first, e.second)) << "step " << step;
      m.erase(e);
    }
    check_tag(t, m, step);
    if (step % 500 == 0 || step == steps / 2) {
      expect_consistent(*f);
      peak_size = std::max(peak_size, uint64_t(fs::file_size(path)));
    }
  }
  // Drain everything: every tag ends as an empty root leaf.
  for (size_t ti = 0; ti < std::size(kinds); ti++) {
    cdx::Tag& t = *f->find_tag(kinds[ti].name);
    for (const Entry& e : models[ti]) ASSERT_TRUE(t.remove(e.first, e.second));
    models[ti].clear();
    check_tag(t, models[ti], steps);
  }
  auto rep = cdx::check_cdx(*f);
  EXPECT_TRUE(rep.ok()) << rep.text();
  EXPECT_GT(rep.free_pages, 10u);
  for (const auto& tc : rep.tags) EXPECT_EQ(tc.keys, tc.name == "tag directory" ? 6u : 0u) << tc.name;
  EXPECT_LE(fs::file_size(path), peak_size + 64 * cdx::PAGE_SIZE);
}

INSTANTIATE_TEST_SUITE_P(Mapped, CdxModelWrites, ::testing::Values(true, false));

TEST_F(CdxModel, LongKeysMakeDeepTrees) {
  auto f = fresh();
  const std::string& path = path_;
  cdx::Tag& t = *f->find_tag("LONG");
  Model m;
  std::mt19937 rng(5);
  for (uint32_t r = 1; r <= 400; r++) {
    std::string key = random_key(kinds[1], rng);
    ASSERT_TRUE(t.insert(key, r));
    m.emplace(key, r);
  }
  check_tag(t, m, 0);
  auto rep = cdx::check_cdx(*f);
  ASSERT_TRUE(rep.ok()) << rep.text();
  int levels = 0;
  for (const auto& tc : rep.tags)
    if (tc.name == "LONG") levels = tc.levels;
  EXPECT_GE(levels, 6);
  // Reopened from the file alone.
  auto g = cdx::Cdx::open(path, options());
  EXPECT_EQ(scan(*g->find_tag("LONG")), model_vector(m));
}

// Long keys that differ only at their end pack a hundred entries into a leaf; one entry with a
// much larger record number widens every entry of that leaf, which then needs more than one
// split, each new leaf starting with a whole 240-byte key.
TEST_F(CdxModel, WiderRecordNumbersSplitFullLeavesAsOftenAsNeeded) {
  auto f = fresh();
  cdx::Tag& t = *f->find_tag("LONG");
  Model m;
  for (uint32_t r = 1; r <= 200; r++) {
    std::string key(238, 'X');
    key += char('A' + r / 26);
    key += char('A' + r % 26);
    ASSERT_TRUE(t.insert(key, r));
    m.emplace(key, r);
  }
  std::string big(238, 'X');
  big += "EE";
  ASSERT_TRUE(t.insert(big, 16000000));
  m.emplace(big, 16000000);
  check_tag(t, m, 0);
  expect_consistent(*f);
  for (auto it = m.begin(); it != m.end();) {
    ASSERT_TRUE(t.remove(it->first, it->second));
    it = m.erase(it);
    if (m.size() % 3 == 0 && it != m.end()) ++it;
  }
  check_tag(t, m, 1);
  expect_consistent(*f);
}

// Entries added in key order (record appends) fill leaves completely.
TEST_F(CdxModel, AppendsInKeyOrderPackLeaves) {
  auto f = fresh();
  cdx::Tag& t = *f->find_tag("CHAR10");
  for (uint32_t r = 1; r <= 5000; r++)
    ASSERT_TRUE(t.insert(cdx::char_key("K" + std::to_string(100000 + r), 10), r));
  auto rep = cdx::check_cdx(*f);
  ASSERT_TRUE(rep.ok()) << rep.text();
  for (const auto& tc : rep.tags)
    if (tc.name == "CHAR10") {
      EXPECT_EQ(tc.keys, 5000u);
      EXPECT_LT(tc.pages, 5000u / 50);  // nearly full leaves, not half-full ones
    }
}

TEST_F(CdxModel, TransactionsCommitOnceAndRollBackCleanly) {
  auto f = fresh();
  const std::string& path = path_;
  cdx::Tag& a = *f->find_tag("CHAR10");
  cdx::Tag& b = *f->find_tag("NUM");
  uint32_t v0 = f->version();
  {
    cdx::WriteTxn w(*f);
    for (uint32_t r = 1; r <= 300; r++) {
      ASSERT_TRUE(a.insert(cdx::char_key("R" + std::to_string(r), 10), r));
      ASSERT_TRUE(b.insert(cdx::numeric_key(r * 1.5), r));
    }
    w.commit();
  }
  EXPECT_EQ(f->version(), v0 + 1);
  {
    cdx::WriteTxn w(*f);
    ASSERT_TRUE(a.remove(cdx::char_key("R1", 10), 1));
    ASSERT_TRUE(a.insert(cdx::char_key("ZZZ", 10), 9999));
    EXPECT_EQ(a.count(), 300u);  // reads inside the transaction see its changes
    // not committed
  }
  EXPECT_EQ(f->version(), v0 + 1);
  EXPECT_EQ(a.count(), 300u);
  EXPECT_TRUE(a.contains(cdx::char_key("R1", 10), 1));
  EXPECT_FALSE(a.contains(cdx::char_key("ZZZ", 10), 9999));
  expect_consistent(*f);
  // A second opener sees the committed state.
  auto g = cdx::Cdx::open(path, options());
  EXPECT_EQ(g->find_tag("NUM")->count(), 300u);
  // Read-only opens refuse to change the index.
  cdx::OpenOptions ro = options();
  ro.read_only = true;
  auto h = cdx::Cdx::open(path, ro);
  EXPECT_THROW(h->find_tag("NUM")->insert(cdx::numeric_key(1), 1), engine::RtError);
}

// The writer keeps the bytes of the pages it read or wrote and encodes again only the
// entries a change moved: what reaches the file must still be every entry, as a second
// opener reads it, also after transactions of several changes and after rollbacks.
TEST_F(CdxModel, PagesWrittenInPartReadBackWhole) {
  for (bool mapped : {false, true}) {
    auto f = fresh(mapped);
    std::vector<Model> models(std::size(kinds));
    std::mt19937 rng(mapped ? 77 : 78);
    for (int txn = 0; txn < 1500; txn++) {
      bool keep = rng() % 10 != 0;
      std::vector<Model> after = models;
      {
        cdx::WriteTxn w(*f);
        int ops = 1 + int(rng() % 8);
        for (int i = 0; i < ops; i++) {
          size_t ti = rng() % std::size(kinds);
          const Kind& k = kinds[ti];
          cdx::Tag& t = *f->find_tag(k.name);
          Model& m = after[ti];
          ASSERT_NO_FATAL_FAILURE(random_change(t, k, m, rng, txn < 900 ? 70u : 30u, [&] {
            return rng() % 3 ? 1 + rng() % 100000 : uint32_t(200000 + txn);  // some at the end
          }));
        }
        if (keep) w.commit();
      }
      if (keep) models = std::move(after);
      if (txn % 50 == 49) {
        auto g = cdx::Cdx::open(path_, options(mapped));
        for (size_t ti = 0; ti < std::size(kinds); ti++)
          ASSERT_EQ(scan(*g->find_tag(kinds[ti].name)), model_vector(models[ti]))
              << kinds[ti].name << " after transaction " << txn << (mapped ? " (mapped)" : "");
        expect_consistent(*g);
      }
    }
  }
}

// What a commit tells its hook is what a journal saves: every byte the commit is about to
// change must lie in a region it names, and the pages it hands over as their bytes must be
// what the file holds. Bytes it writes without naming them must be the file's own, so that
// a write torn anywhere leaves them as they were. Each transaction changes every tag, as a
// record's append or change does, and looks at other entries first, so that the pages of
// the tags lie mixed in the file and the commits write runs of them with unchanged pages
// between.
TEST_F(CdxModel, ACommitNamesEveryByteItChanges) {
  auto whole = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  for (bool mapped : {false, true}) {
    auto f = fresh(mapped);
    std::vector<Model> models(std::size(kinds));
    std::mt19937 rng(mapped ? 31 : 32);
    uint64_t unnamed_pages = 0;  // pages written back as they were, not named
    for (int txn = 0; txn < 600; txn++) {
      f->begin();
      for (size_t ti = 0; ti < std::size(kinds); ti++) {
        const Kind& k = kinds[ti];
        cdx::Tag& t = *f->find_tag(k.name);
        Model& m = models[ti];
        if (!m.empty()) {
          Entry e = *std::next(m.begin(), long(rng() % m.size()));
          ASSERT_TRUE(t.contains(e.first, e.second));
        }
        ASSERT_NO_FATAL_FAILURE(random_change(t, k, m, rng, 80, [&] { return uint32_t(1 + txn); }));
      }
      std::vector<uint8_t> before;
      std::vector<std::pair<uint64_t, uint64_t>> named;
      uint64_t named_pages = 0;
      uint64_t written0 = f->stats().pages_written;
      f->commit([&](const std::vector<std::pair<uint64_t, uint64_t>>& regions, std::span<const uint8_t> heads,
                    const std::vector<cdx::Cdx::Original>& pages) {
        before = whole(path_);
        named = regions;
        for (auto [off, len] : regions) named_pages += len / cdx::PAGE_SIZE;
        ASSERT_LE(heads.size(), before.size());
        EXPECT_TRUE(std::equal(heads.begin(), heads.end(), before.begin())) << "transaction " << txn;
        for (const cdx::Cdx::Original& p : pages) {
          ASSERT_LE(p.off + p.bytes.size(), before.size());
          EXPECT_TRUE(std::equal(p.bytes.begin(), p.bytes.end(), before.begin() + long(p.off)))
              << "page " << p.off << " of transaction " << txn;
        }
      });
      std::vector<uint8_t> after = whole(path_);
      for (size_t i = 0; i < before.size() && i < after.size(); i++) {
        if (before[i] == after[i]) continue;
        bool in = std::any_of(named.begin(), named.end(),
                              [&](auto r) { return i >= r.first && i < r.first + r.second; });
        ASSERT_TRUE(in) << "byte " << i << " changed without being named, transaction " << txn
                        << (mapped ? " (mapped)" : "");
      }
      unnamed_pages +=
          f->stats().pages_written - written0 - std::min(named_pages, f->stats().pages_written - written0);
    }
    for (size_t ti = 0; ti < std::size(kinds); ti++)
      ASSERT_EQ(scan(*f->find_tag(kinds[ti].name)), model_vector(models[ti])) << kinds[ti].name;
    expect_consistent(*f);
    EXPECT_GT(unnamed_pages, 0u) << "no commit wrote a page back as it was";
  }
}

// A cursor keeps its place while another writer changes the tag under it.
TEST_F(CdxModel, CursorFollowsChangesByAnotherWriter) {
  auto reader = fresh();
  const std::string& path = path_;
  auto writer = cdx::Cdx::open(path, options());
  cdx::Tag& w = *writer->find_tag("CHAR10");
  for (uint32_t r = 1; r <= 2000; r++)
    ASSERT_TRUE(w.insert(cdx::char_key("K" + std::to_string(10000 + r * 2), 10), r));
  auto c = reader->find_tag("CHAR10")->cursor();
  ASSERT_TRUE(c.seek("K11000"));
  EXPECT_EQ(c.recno(), 500u);
  // Insert right after the cursor, delete the entry it is on, then move.
  ASSERT_TRUE(w.insert(cdx::char_key("K11001", 10), 7777));
  EXPECT_EQ(c.recno(), 500u);
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.recno(), 7777u);
  ASSERT_TRUE(w.remove(cdx::char_key("K11001", 10), 7777));
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.recno(), 501u);
  ASSERT_TRUE(c.prev());
  EXPECT_EQ(c.recno(), 500u);
  // Many changes (splits all over the tag) between two moves.
  for (uint32_t r = 1; r <= 2000; r++)
    ASSERT_TRUE(w.insert(cdx::char_key("K" + std::to_string(10001 + r * 2), 10), 5000 + r));
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.key(), cdx::char_key("K11001", 10));
  EXPECT_EQ(c.recno(), 5500u);
}

}  // namespace
