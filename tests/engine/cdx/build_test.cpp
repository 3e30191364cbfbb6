// Whole-file builds: from the reference file's own entries, with unusual tag sets, and the
// refusals that leave an existing file alone.
#include <algorithm>
#include <random>

#include "cdx_test_util.h"
#include "engine/cdx/build.h"
#include "engine/error.h"

namespace cdx = engine::cdx;
using namespace cdxtest;

namespace {

// The entries of every tag of TESTA.cdx, built again here in shuffled order, read back in the
// other engine's order.
TEST(CdxBuild, RebuildOfTheReferenceTagsGivesTheReferenceOrders) {
  auto ref = cdx::Cdx::open(fixture("TESTA.cdx"), fixture_options(true));
  std::vector<cdx::BuildTag> tags;
  std::mt19937 rng(3);
  for (size_t i = 0; i < ref->tag_count(); i++) {
    cdx::Tag& t = ref->tag(i);
    const cdx::TagInfo& in = t.info();
    cdx::BuildTag b({lower(in.name), in.key_expr, in.for_expr, in.descending, in.unique}, in.key_len,
                    in.key_type);
    std::vector<Entry> all = scan(t);
    std::shuffle(all.begin(), all.end(), rng);
    for (auto& [k, r] : all) b.add(k, r);
    tags.push_back(std::move(b));
  }
  TempDir dir;
  std::string path = dir.file("TESTA.cdx");
  cdx::build_cdx(path, tags, {.max_recno = 3000});
  auto f = cdx::Cdx::open(path, fixture_options());
  expect_consistent(*f);
  auto orders = read_orders(fixture("TESTA.orders"));
  ASSERT_EQ(f->tag_count(), ref->tag_count());
  for (size_t i = 0; i < f->tag_count(); i++) {
    cdx::Tag& t = f->tag(i);
    EXPECT_EQ(t.name(), ref->tag(i).name());
    EXPECT_EQ(t.info().key_expr, ref->tag(i).info().key_expr);
    EXPECT_EQ(t.info().for_expr, ref->tag(i).info().for_expr);
    EXPECT_EQ(t.info().options, ref->tag(i).info().options);
    std::vector<uint32_t> recs;
    for (auto& e : scan(t)) recs.push_back(e.second);
    EXPECT_EQ(recs, orders.at(lower(t.name()))) << t.name();
  }
  // Packed as full as the other writer packs them: no more pages than it used.
  EXPECT_LE(fs::file_size(path), fs::file_size(fixture("TESTA.cdx")));
}

TEST(CdxBuild, UniqueDescendingEmptyAndManyTags) {
  std::vector<cdx::BuildTag> tags;
  cdx::BuildTag uniq({"ONCE", "CODE", "", false, true}, 4, cdx::KeyType::Character);
  for (uint32_t r = 30; r >= 1; r--) uniq.add(std::string(1, char('A' + r % 3)), r);
  tags.push_back(uniq);
  cdx::BuildTag desc({"BACK", "CODE", "", true, false}, 4, cdx::KeyType::Character);
  for (uint32_t r = 1; r <= 30; r++) desc.add(std::to_string(r % 7), r);
  tags.push_back(desc);
  tags.emplace_back(engine::TagSpec{"NOTHING", "X", "X > 1", false, false}, 12, cdx::KeyType::Numeric);
  for (int i = 0; i < 57; i++) {  // enough names that the directory no longer fits one leaf
    cdx::BuildTag t({"T" + std::to_string(i) + "_LONGNAMES", "F" + std::to_string(i), "", false, false}, 5,
                    cdx::KeyType::Character);
    t.add("k", uint32_t(i + 1));
    tags.push_back(t);
  }
  TempDir dir;
  std::string path = dir.file("MANY.CDX");
  cdx::build_cdx(path, tags);
  auto f = cdx::Cdx::open(path);
  expect_consistent(*f);
  ASSERT_EQ(f->tag_count(), tags.size());
  // Unique: one entry per key, the lowest record number.
  std::vector<Entry> u = scan(*f->find_tag("once"));
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(u[0], Entry("A   ", 3));
  EXPECT_EQ(u[1], Entry("B   ", 1));
  EXPECT_EQ(u[2], Entry("C   ", 2));
  // Descending: read from the highest key; equal keys from the highest record number.
  auto c = f->find_tag("back")->cursor();
  ASSERT_TRUE(c.first());
  EXPECT_EQ(c.key(), "6   ");
  EXPECT_EQ(c.recno(), 27u);
  ASSERT_TRUE(c.seek("3"));
  EXPECT_EQ(c.recno(), 24u);
  ASSERT_TRUE(c.seek_last("3"));
  EXPECT_EQ(c.recno(), 3u);
  ASSERT_TRUE(c.last());
  EXPECT_EQ(c.key(), "0   ");
  EXPECT_EQ(c.recno(), 7u);
  // Empty tag.
  cdx::Tag* none = f->find_tag("nothing");
  EXPECT_EQ(none->count(), 0u);
  EXPECT_TRUE(none->info().has_for);
  EXPECT_EQ(none->info().for_expr, "X > 1");
  auto e = none->cursor();
  EXPECT_FALSE(e.first());
  EXPECT_TRUE(e.eof());
  EXPECT_FALSE(e.seek(""));
  ASSERT_NE(f->find_tag("T56_LONGNA"), nullptr);
  EXPECT_EQ(f->find_tag("t56_longnames")->count(), 1u);
}

TEST(CdxBuild, RefusalsLeaveTheOldFileAlone) {
  TempDir dir;
  std::string path = dir.file("OLD.CDX");
  std::vector<cdx::BuildTag> good;
  good.emplace_back(engine::TagSpec{"A", "A", "", false, false}, 4, cdx::KeyType::Character);
  good[0].add("x", 1);
  cdx::build_cdx(path, good);
  auto old = cdx::Cdx::open(path);
  struct Case {
    const char* what;
    std::vector<cdx::BuildTag> tags;
  };
  auto tag = [](std::string name, int len, std::string key = "K") {
    return cdx::BuildTag(engine::TagSpec{std::move(name), std::move(key), "", false, false}, len,
                         cdx::KeyType::Character);
  };
  std::vector<Case> cases;
  cases.push_back({"same name twice", {tag("names", 4), tag("NAMES", 4)}});
  cases.push_back({"key length 0", {tag("a", 0)}});
  cases.push_back({"key length 241", {tag("a", 241)}});
  cases.push_back({"no key expression", {tag("a", 4, "")}});
  cases.push_back({"no name", {tag("", 4)}});
  for (auto& c : cases) EXPECT_THROW(cdx::build_cdx(path, c.tags), engine::RtError) << c.what;
  cdx::BuildTag t = tag("a", 4);
  EXPECT_THROW(t.add("12345", 1), engine::RtError);
  EXPECT_EQ(scan(*old->find_tag("A")), std::vector<Entry>{Entry("x   ", 1)});
  // Nothing but the index in the folder: no temporary left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), {}), 1);
  // A rebuild replaces the file; a handle opened before keeps reading the old one.
  good[0].add("y", 2);
  cdx::build_cdx(path, good);
  EXPECT_EQ(old->find_tag("A")->count(), 1u);
  EXPECT_EQ(cdx::Cdx::open(path)->find_tag("A")->count(), 2u);
}

// A structural index begins with no tags; its first tags are added to the open file.
TEST(CdxBuild, StartsWithoutTags) {
  TempDir dir;
  std::string path = dir.file("NEW.CDX");
  std::vector<cdx::BuildTag> none;
  cdx::build_cdx(path, none);
  auto f = cdx::Cdx::open(path);
  EXPECT_EQ(f->tag_count(), 0u);
  expect_consistent(*f);
  for (int i = 0; i < 70; i++) {  // enough names to split the directory's leaf
    cdx::BuildTag t({"TAG" + std::to_string(i) + "ABCDEFG", "F", "", false, false}, 6,
                    cdx::KeyType::Character);
    for (uint32_t r = 1; r <= 50; r++) t.add(std::to_string(r * (i + 3) % 97), r);
    f->replace_tag(t);
  }
  expect_consistent(*f);
  auto g = cdx::Cdx::open(path);
  ASSERT_EQ(g->tag_count(), 70u);
  EXPECT_EQ(g->tag(0).name(), "TAG0ABCDEF");
  EXPECT_EQ(g->find_tag("tag69abcdefg")->count(), 50u);
  expect_consistent(*g);
  auto rep = cdx::check_cdx(*g);
  EXPECT_GE(rep.tags[0].levels, 2);  // the directory grew a level
}

// Tags replaced, added and dropped in a file that another handle keeps open.
TEST(CdxBuild, TagsChangeInPlace) {
  TempDir dir;
  std::string path = copy_fixture(dir, "TESTA.cdx");
  auto other = cdx::Cdx::open(path, fixture_options());
  auto f = cdx::Cdx::open(path, fixture_options());
  auto orders = read_orders(fixture("TESTA.orders"));
  uint64_t size0 = fs::file_size(path);

  // The names tag again, from its own entries less every other one.
  cdx::BuildTag names = cdx::export_tag(*f->find_tag("names"));
  ASSERT_EQ(names.size(), 3000u);
  cdx::BuildTag half(names.spec, names.key_len, names.type);
  std::vector<uint32_t> want;
  for (size_t i = 0; i < names.size(); i += 2) {
    half.add(std::string_view(reinterpret_cast<const char*>(names.keys.data()) + i * 30, 30),
             names.recnos[i]);
    want.push_back(names.recnos[i]);
  }
  cdx::Tag& t = f->replace_tag(half);
  EXPECT_EQ(&t, f->find_tag("names"));
  std::vector<uint32_t> got;
  for (auto& e : scan(t)) got.push_back(e.second);
  EXPECT_EQ(got, want);
  // The other handle sees the new entries through the version counter.
  EXPECT_EQ(other->find_tag("names")->count(), 1500u);

  // A new descending tag, and one dropped.
  cdx::BuildTag back({"emp_back", "EMP_NO", "", true, false}, 4, cdx::KeyType::Character);
  for (uint32_t r = 1; r <= 3000; r++) back.add(std::to_string(1000 + r % 250), r);
  cdx::Tag& nb = f->replace_tag(back);
  EXPECT_EQ(nb.name(), "EMP_BACK");
  EXPECT_EQ(f->tag(f->tag_count() - 1).name(), "EMP_BACK");
  f->drop_tag(*f->find_tag("hired"));
  EXPECT_EQ(f->find_tag("hired"), nullptr);
  expect_consistent(*f);
  auto rep = cdx::check_cdx(*f);
  EXPECT_GT(rep.free_pages, 20u);  // the old names tree and the dropped tag

  // Reopened: the tag list as changed, the untouched tags as before.
  auto g = cdx::Cdx::open(path, fixture_options());
  ASSERT_EQ(g->tag_count(), 6u);
  EXPECT_EQ(g->tag(5).name(), "EMP_BACK");
  auto c = g->find_tag("emp_back")->cursor();
  ASSERT_TRUE(c.first());
  EXPECT_EQ(c.key(), "1249");
  EXPECT_EQ(c.recno(), 2999u);
  for (const char* name : {"emp_no", "dept_name", "dates", "gross"}) {
    std::vector<uint32_t> recs;
    for (auto& e : scan(*g->find_tag(name))) recs.push_back(e.second);
    EXPECT_EQ(recs, orders.at(name)) << name;
  }
  // Inserts now take pages from the free list before the file grows.
  uint64_t before = fs::file_size(path);
  EXPECT_LT(before, size0 + 80 * cdx::PAGE_SIZE);  // only the two new trees were added
  cdx::Tag& gn = *g->find_tag("names");
  for (uint32_t r = 5000; r < 6500; r++)
    ASSERT_TRUE(gn.insert(cdx::char_key("NEW" + std::to_string(r), 30), r));
  expect_consistent(*g);
  EXPECT_EQ(fs::file_size(path), before);
  EXPECT_LT(cdx::check_cdx(*g).free_pages, rep.free_pages);
}

// A built file keeps its tag headers together after the file header; updates write the
// counters there with one write, except where the same transaction writes that area itself
// (a replaced tag's header, a dropped tag's pages). Another handle sees every change.
TEST(CdxBuild, TagHeadersStandTogetherAndEveryChangeIsSeen) {
  std::vector<cdx::BuildTag> tags;
  for (int i = 0; i < 5; i++) {
    cdx::BuildTag t({"T" + std::to_string(i), "CODE", "", false, false}, 6, cdx::KeyType::Character);
    for (uint32_t r = 1; r <= 400; r++) t.add(std::to_string(r * (i + 7) % 1000), r);
    tags.push_back(std::move(t));
  }
  TempDir dir;
  std::string path = dir.file("HEADS.cdx");
  cdx::build_cdx(path, tags);
  auto f = cdx::Cdx::open(path);
  auto other = cdx::Cdx::open(path);
  for (size_t i = 1; i < f->tag_count(); i++)
    EXPECT_EQ(f->tag(i).info().header_offset, f->tag(i - 1).info().header_offset + cdx::HEADER_SIZE);
  EXPECT_LT(f->tag(4).info().header_offset, 8 * 1024u);

  auto count = [](cdx::Cdx& c, const char* name) { return c.find_tag(name)->count(); };
  for (const char* name : {"t0", "t2", "t4"}) ASSERT_EQ(count(*other, name), 400u);  // cached
  {
    cdx::WriteTxn w(*f);  // two tags, the counters in one write
    ASSERT_TRUE(f->find_tag("t0")->insert("NEW0", 401));
    ASSERT_TRUE(f->find_tag("t4")->insert("NEW4", 401));
    w.commit();
  }
  EXPECT_EQ(count(*other, "t0"), 401u);
  EXPECT_EQ(count(*other, "t4"), 401u);
  EXPECT_EQ(count(*other, "t2"), 400u);

  cdx::BuildTag again({"T2", "CODE", "", false, false}, 6, cdx::KeyType::Character);
  for (uint32_t r = 1; r <= 10; r++) again.add("A" + std::to_string(r), r);
  f->replace_tag(again);            // its whole header rewritten in place
  f->drop_tag(*f->find_tag("t1"));  // its header pages go to the free list
  ASSERT_TRUE(f->find_tag("t3")->insert("NEW3", 401));
  expect_consistent(*f);
  auto rep = cdx::check_cdx(*f, cdx::CheckOptions{true});
  EXPECT_TRUE(rep.ok()) << rep.text();
  EXPECT_GE(rep.free_pages, 2u);
  EXPECT_EQ(count(*other, "t3"), 401u);
  EXPECT_EQ(count(*other, "t2"), 10u);
  EXPECT_EQ(count(*other, "t4"), 401u);
  auto g = cdx::Cdx::open(path);
  EXPECT_EQ(g->tag_count(), 4u);
  EXPECT_EQ(count(*g, "t0"), 401u);
  EXPECT_EQ(count(*g, "t2"), 10u);
  expect_consistent(*g);
}

// The key of record r in the CODES tag of codes_file().
std::string code(uint32_t r) {
  std::string s = std::to_string(r);
  return "C" + std::string(5 - s.size(), '0') + s;
}

// A built index file `name` in `dir` whose tag CODES holds records 1 to 3000 in order.
std::string codes_file(TempDir& dir, const std::string& name) {
  std::vector<cdx::BuildTag> tags;
  tags.emplace_back(engine::TagSpec{"CODES", "CODE", "", false, false}, 6, cdx::KeyType::Character);
  for (uint32_t r = 1; r <= 3000; r++) tags[0].add(code(r), r);
  std::string path = dir.file(name);
  cdx::BuildOptions quick;
  quick.sync = false;
  cdx::build_cdx(path, tags, quick);
  return path;
}

// A walk that moves onto another leaf reads the leaves after it (in its direction) with it,
// as a build lays them out; another handle's changes in those leaves are still seen when the
// walk gets there, walking either way.
TEST(CdxBuild, AWalkThatReadsLeavesAheadSeesChangesMadeInThem) {
  for (int dir : {+1, -1}) {
    TempDir dir_;
    std::string path = codes_file(dir_, "WALK.cdx");
    cdx::OpenOptions unmapped;
    unmapped.use_mmap = false;
    auto reader = cdx::Cdx::open(path, unmapped);
    auto writer = cdx::Cdx::open(path, unmapped);
    auto c = reader->find_tag("codes")->cursor();
    c.trust_leaf(true);
    auto move = [&](bool start) {
      return start ? (dir > 0 ? c.first() : c.last()) : (dir > 0 ? c.next() : c.prev());
    };
    std::vector<uint32_t> seen;
    bool ok = move(true);
    for (int i = 0; ok && i < 100; i++, ok = move(false)) seen.push_back(c.recno());
    ASSERT_TRUE(ok);
    // A few leaves ahead: an entry added after record `added_after`, one taken out.
    uint32_t added_after = dir > 0 ? 300 : 2700, gone = dir > 0 ? 350 : 2650;
    ASSERT_TRUE(writer->find_tag("codes")->insert(code(added_after), 9000));
    ASSERT_TRUE(writer->find_tag("codes")->remove(code(gone), gone));
    for (; ok; ok = move(false)) seen.push_back(c.recno());
    std::vector<uint32_t> want;
    for (uint32_t r = 1; r <= 3000; r++) {
      if (r != gone) want.push_back(r);
      if (r == added_after) want.push_back(9000);
    }
    if (dir < 0) std::reverse(want.begin(), want.end());
    EXPECT_EQ(seen, want) << "walking " << (dir > 0 ? "forward" : "backward");
  }
}

// A cursor names the entries ahead of it that its handle holds, in either direction: the
// rest of its leaf and of the leaves read with it, never past the ends of the tag.
TEST(CdxBuild, ACursorNamesTheEntriesAheadThatItsHandleHolds) {
  TempDir dir_;
  cdx::OpenOptions unmapped;
  unmapped.use_mmap = false;
  auto f = cdx::Cdx::open(codes_file(dir_, "AHEAD.cdx"), unmapped);
  auto c = f->find_tag("codes")->cursor();
  c.trust_leaf(true);
  uint32_t out[400];
  auto ahead = [&](int dir, size_t max) { return std::vector<uint32_t>(out, out + c.ahead(dir, out, max)); };
  auto run = [](uint32_t from, int step, size_t n) {
    std::vector<uint32_t> v;
    for (size_t i = 0; i < n; i++) v.push_back(uint32_t(int64_t(from) + int64_t(i) * step));
    return v;
  };
  EXPECT_TRUE(ahead(1, 10).empty());  // on no entry yet
  ASSERT_TRUE(c.first());
  EXPECT_EQ(ahead(1, 10), run(2, 1, 10));
  EXPECT_TRUE(ahead(-1, 10).empty());
  // Walking on to the next leaf reads the leaves after it with it: the cursor names their
  // entries too.
  while (c.ahead(1, out, 1) && c.recno() < 3000) ASSERT_TRUE(c.next());
  ASSERT_TRUE(c.next());
  uint32_t at = c.recno();
  std::vector<uint32_t> got = ahead(1, 400);
  ASSERT_GT(got.size(), 100u);
  EXPECT_EQ(got, run(at + 1, 1, got.size()));
  EXPECT_EQ(ahead(-1, 5), run(at - 1, -1, 5));
  ASSERT_TRUE(c.last());
  EXPECT_TRUE(ahead(1, 10).empty());
  EXPECT_EQ(ahead(-1, 3), run(2999, -1, 3));
}

}  // namespace
