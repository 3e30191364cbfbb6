// Random appends, field writes, deletes, recalls and packs on a table with its compound
// index, checked after every step against a model kept in memory: each tag's order (walked
// through the table), seeks and scopes. Afterwards the checker finds every tag consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/cdx_index.h"
#include "engine/workspace.h"
#include "tests/engine/temp_dir.h"

using engine::Area;
using engine::Date;
using engine::Decimal;
using engine::OpenMode;
using engine::Table;
using engine::Value;

namespace {

// The model's random values must fit these widths, since it compares what was written, not what
// was cut. The longest note is 119 characters and the largest amount 100.00.
const engine::Layout kLayout = {
    {"NAME", 'C', 10, 0}, {"DEPT", 'N', 4, 0},   {"AMT", 'N', 10, 2},
    {"HIRED", 'D', 8, 0}, {"NOTE", 'C', 120, 0}, {"FLAG", 'C', 1, 0},
};

// The defaults have to equal what a freshly appended blank record holds, because an append adds a
// default Rec and the next check computes its keys from it.
struct Rec {
  std::string name = "";  // as stored, without padding
  int dept = 0;
  long long cents = 0;
  long day = 0;  // Julian day, 0 for blank
  std::string note;
  char flag = ' ';
  bool deleted = false;
};

// Cuts as well as pads: a string longer than n loses its tail, as a fixed-width field would.
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}
// The cast to unsigned char is needed because toupper is undefined for a negative char.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Right-justified like STR(n,4): 0 gives three blanks and "0", 20 gives two blanks and "20". Byte
// order then agrees with numeric order for the departments used here.
std::string str4(int n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 4 ? 4 - s.size() : 0, ' ') + s;
}

// A model key: text compared as bytes, or a number (cents, days).
struct MKey {
  std::string s;
  long long n = 0;
  // A tag fills only one of the two members and leaves the other at its default, so this amounts
  // to a plain text or a plain number comparison.
  bool operator<(const MKey& o) const { return s != o.s ? s < o.s : n < o.n; }
  bool operator==(const MKey& o) const { return s == o.s && n == o.n; }
};

// The two functions restate in C++ what the spec says as expressions: in is the FOR condition, key
// the key expression. Change one side and the other must follow.
struct ModelTag {
  engine::TagSpec spec;
  std::function<bool(const Rec&)> in;
  std::function<MKey(const Rec&, uint32_t)> key;
};

// check() and the filtered walk pick tags by position (0 names, 1 deptname, 2 amt, 4 notes), so
// new tags belong at the end.
const std::vector<ModelTag>& model_tags() {
  static const std::vector<ModelTag> tags = {
      {{"names", "UPPER(NAME)", "", false, false},
       [](const Rec&) { return true; },
       [](const Rec& r, uint32_t) { return MKey{upper(pad(r.name, 10))}; }},
      {{"deptname", "STR(DEPT,4)+UPPER(NAME)", "FLAG <> 'T' .AND. !DELETED()", false, false},
       [](const Rec& r) { return r.flag != 'T' && !r.deleted; },
       [](const Rec& r, uint32_t) { return MKey{str4(r.dept) + upper(pad(r.name, 10))}; }},
      {{"amt", "AMT", "", false, false},
       [](const Rec&) { return true; },
       [](const Rec& r, uint32_t) {
         // Whole cents keep the comparison exact; 123.45 is held as 12345.
         return MKey{"", r.cents};
       }},
      {{"hired", "HIRED", "FLAG $ 'AB'", true, false},
       [](const Rec& r) { return r.flag == 'A' || r.flag == 'B'; },
       [](const Rec& r, uint32_t) {
         // A blank date is day 0 and sorts below every real day, so in this descending tag the
         // blank ones come last.
         return MKey{"", r.day};
       }},
      {{"notes", "NOTE", "", false, false},  // 120-byte keys: few to a page, many splits and merges
       [](const Rec&) { return true; },
       [](const Rec& r, uint32_t) { return MKey{pad(r.note, 120)}; }},
      {{"uniqname", "UPPER(NAME)", "!DELETED()", false, true},
       [](const Rec& r) { return !r.deleted; },
       [](const Rec& r, uint32_t) { return MKey{upper(pad(r.name, 10))}; }},
      {{"byrecno", "DTOS(HIRED)+STR(RECNO(),5)", "", false, false},
       [](const Rec&) { return true; },
       [](const Rec& r, uint32_t recno) {
         std::string d = r.day ? Date::from_julian(r.day).dtos() : std::string(8, ' ');
         std::string n = std::to_string(recno);
         // Record 37 becomes three blanks and "37". The padding needs a record number of at most
         // five digits, which holds because appends stop at 400 records.
         return MKey{d + std::string(5 - n.size(), ' ') + n};
       }},
  };
  return tags;
}

struct Entry {
  MKey key;
  uint32_t recno;
};

// The tag's entries in tag order.
std::vector<Entry> expected(const ModelTag& t, const std::vector<Rec>& recs) {
  std::vector<Entry> out;
  // Record numbers start at 1, the vector at 0. Visiting them in rising order lets the stable sort
  // below leave equal keys in record order.
  for (uint32_t r = 1; r <= recs.size(); ++r)
    if (t.in(recs[r - 1])) out.push_back({t.key(recs[r - 1], r), r});
  std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  // Of equal keys the lowest record number stays: with "ann" in record 2 and "Ann" in record 5,
  // only 2 is listed. Once record 2 is deleted or renamed, the list computed anew has 5, and the
  // tag must have it too.
  if (t.spec.unique) {
    auto last =
        std::unique(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key == b.key; });
    out.erase(last, out.end());
  }
  // Reversing the whole list also turns ties round, so equal keys in a descending tag run from the
  // highest record number down.
  if (t.spec.descending) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<uint32_t> recnos(const std::vector<Entry>& e) {
  std::vector<uint32_t> out;
  for (const Entry& x : e) out.push_back(x.recno);
  return out;
}

// One generator drives both the changes and the checks, so an extra draw anywhere alters every
// later step of a seed.
class CdxTableModel : public ::testing::TestWithParam<unsigned> {
 protected:
  CdxTableModel() : rng(GetParam()) {
    ws.settings.default_folder = dir.path();
    ws.settings.deleted_hidden = false;  // every entry of a tag is walked
  }

  // Upper-casing folds the twelve names into nine keys, one of them blank, so runs of duplicates
  // are long and the unique tag has much to leave out.
  std::string random_name() {
    static const char* names[] = {"ann", "Ann", "bob", "Cy",  "dee", "Eve",
                                  "eve", "Flo", "",    "ZED", "al",  "Al"};
    return names[rng() % 12];
  }
  // The length limit is drawn again for each added letter, so notes end up between 40 and 119
  // characters, mostly nearer the lower end.
  std::string random_note() {
    // Long keys sharing long prefixes, as leaves compress them.
    std::string s = "Pay note " + std::to_string(rng() % 7) + " ";
    while (s.size() < 40 + rng() % 80) s += static_cast<char>('a' + rng() % 26);
    return s;
  }
  long random_day() { return rng() % 5 == 0 ? 0 : 2460000 + static_cast<long>(rng() % 60); }

  // One field of the current record set to a random value in table and model.
  void random_write(Table& t, Rec& r) {
    // The table must already stand on the record that r models, with the right to write it; both
    // sides get the same value.
    switch (rng() % 6) {
      case 0:
        r.name = random_name();
        t.put("NAME", Value(r.name));
        break;
      case 1:
        r.dept = static_cast<int>(rng() % 5) * 10;
        t.put("DEPT", Value(r.dept));
        break;
      case 2:
        r.cents = static_cast<long long>(rng() % 20001) - 10000;
        t.put("AMT", Value(Decimal::from_units(r.cents, 2)));
        break;
      case 3:
        r.day = random_day();
        t.put("HIRED", Value(r.day ? Date::from_julian(r.day) : Date()));
        break;
      case 4:
        r.note = random_note();
        t.put("NOTE", Value(r.note));
        break;
      default:
        // A and B put the record into "hired", T takes it out of "deptname", and a blank leaves it
        // in "deptname" only.
        r.flag = "ABT "[rng() % 4];
        t.put("FLAG", Value(std::string(1, r.flag)));
        break;
    }
  }

  // Leaves the table ordered by "deptname" with a scope set. The next full walks expect every
  // entry, so they rely on set_order not carrying that scope over.
  void check(Table& t, const std::vector<Rec>& recs, const std::string& step) {
    for (const ModelTag& mt : model_tags()) {
      std::vector<Entry> want = expected(mt, recs);
      ASSERT_TRUE(t.set_order(mt.spec.name));
      std::vector<uint32_t> got;
      for (t.go_top(); !t.eof(); t.skip()) got.push_back(t.recno());
      ASSERT_EQ(got, recnos(want)) << "tag " << mt.spec.name << " after " << step;
    }
    // Backwards, once in a while.
    if (rng() % 8 == 0) {
      std::vector<uint32_t> want = recnos(expected(model_tags()[4], recs)), got;
      std::reverse(want.begin(), want.end());
      ASSERT_TRUE(t.set_order("notes"));
      for (t.go_bottom(); !t.eof() && !t.bof(); t.skip(-1)) got.push_back(t.recno());
      ASSERT_EQ(got, want) << "notes backwards after " << step;
    }
    // The draw below would divide by zero without records.
    if (recs.empty()) return;
    // A prefix seek on names: the first entry whose key starts with the prefix.
    const Rec& any = recs[rng() % recs.size()];
    std::string prefix = upper(any.name).substr(0, 1 + rng() % 2);
    if (prefix.empty() || prefix == " ") prefix = "A";
    std::vector<Entry> names = expected(model_tags()[0], recs);
    // The first match in tag order is wanted: "A" must land on an "AL" before any "ANN", and among
    // equal keys on the lowest record number.
    auto hit = std::find_if(names.begin(), names.end(),
                            [&](const Entry& e) { return e.key.s.compare(0, prefix.size(), prefix) == 0; });
    ASSERT_TRUE(t.set_order("names"));
    bool found = t.seek(Value(prefix));
    ASSERT_EQ(found, hit != names.end()) << "seek " << prefix << " after " << step;
    if (found) ASSERT_EQ(t.recno(), hit->recno) << "seek " << prefix << " after " << step;
    // A scope on the amounts, and one with prefix bounds on dept+name.
    long long lo = static_cast<long long>(rng() % 10001) - 5000,
              hi = lo + static_cast<long long>(rng() % 8000);
    std::vector<uint32_t> want;
    // Both bounds are inclusive: lo -250 and hi 1000 take in -2.50 and 10.00 themselves.
    for (const Entry& e : expected(model_tags()[2], recs))
      if (e.key.n >= lo && e.key.n <= hi) want.push_back(e.recno);
    ASSERT_TRUE(t.set_order("amt"));
    t.set_scope(Value(Decimal::from_units(lo, 2)), Value(Decimal::from_units(hi, 2)));
    std::vector<uint32_t> got;
    for (t.go_top(); !t.eof(); t.skip()) got.push_back(t.recno());
    ASSERT_EQ(got, want) << "amount scope after " << step;
    int d = static_cast<int>(rng() % 5) * 10;
    want.clear();
    for (const Entry& e : expected(model_tags()[1], recs))
      if (e.key.s.compare(0, 4, str4(d)) == 0) want.push_back(e.recno);
    ASSERT_TRUE(t.set_order("deptname"));
    // The same four characters serve as both bounds, so the upper one has to match as a prefix;
    // compared as a whole key, it would shut out every longer key of that department.
    t.set_scope(Value(str4(d)), Value(str4(d)));
    got.clear();
    for (t.go_top(); !t.eof(); t.skip()) got.push_back(t.recno());
    ASSERT_EQ(got, want) << "department scope after " << step;
  }

  enginetest::TempDir dir;
  engine::Workspace ws;
  std::mt19937 rng;
};

TEST_P(CdxTableModel, RandomChangesKeepEveryTagAsTheModelHasIt) {
  ws.create("model", kLayout);
  Area a = ws.open("model", "", OpenMode::Exclusive);
  {
    Table& t = ws[a];
    // The tags are created while the table is empty, so their entries come from the later record
    // changes and packs.
    for (const ModelTag& mt : model_tags()) t.create_tag(mt.spec);
    ws.close(a);
  }
  a = ws.open("model");  // shared: every write goes through the index lock
  std::vector<Rec> recs;
  constexpr int kSteps = 900;
  for (int step = 0; step < kSteps; ++step) {
    // Fetched anew in each step, because a pack closes and reopens the table.
    Table& t = ws[a];
    unsigned what = rng() % 100;
    std::string did;
    // Grow to a few hundred records, then keep about that many.
    size_t target = step < kSteps / 2 ? 400 : 250;
    // An append roll on a table at its target size falls through to the field write below.
    if (recs.empty() || (what < 35 && recs.size() < target)) {
      ASSERT_TRUE(ws.append_blank(a));
      recs.emplace_back();
      // The writes follow without go_to or lock_record, so they count on append_blank leaving the
      // new record current and writable.
      for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) random_write(t, recs.back());
      did = "append";
    } else if (what < 75) {
      uint32_t r = 1 + static_cast<uint32_t>(rng() % recs.size());
      t.go_to(r);
      ASSERT_TRUE(t.lock_record());
      random_write(t, recs[r - 1]);
      did = "write of record " + std::to_string(r);
    } else if (what < 93) {
      uint32_t r = 1 + static_cast<uint32_t>(rng() % recs.size());
      t.go_to(r);
      ASSERT_TRUE(t.lock_record());
      // A record already deleted is recalled instead; recalling one that is not deleted must
      // change nothing.
      if (rng() % 3 && !recs[r - 1].deleted) {
        t.delete_record();
        recs[r - 1].deleted = true;
        did = "delete of " + std::to_string(r);
      } else {
        t.recall();
        recs[r - 1].deleted = false;
        did = "recall of " + std::to_string(r);
      }
    } else if (what < 96 || recs.size() > target + 50) {
      // Packing needs exclusive use, so the shared opening is closed first. When the target drops
      // to 250 halfway, a table of over 300 records also packs on rolls 96 to 99.
      ws.close(a);
      a = ws.open("model", "", OpenMode::Exclusive);
      ASSERT_TRUE(a);
      ws[a].pack();
      ws.close(a);
      a = ws.open("model");
      // Packing renumbers the records, and erasing does the same here: with record 2 of 3 gone,
      // the old 3 is 2 in both.
      recs.erase(std::remove_if(recs.begin(), recs.end(), [](const Rec& r) { return r.deleted; }),
                 recs.end());
      did = "pack";
    } else {
      // A walk in another order with a filter, then a copy in that order.
      t.set_order("amt");
      t.set_filter("DEPT >= 20");
      std::vector<uint32_t> want;
      for (const Entry& e : expected(model_tags()[2], recs))
        if (recs[e.recno - 1].dept >= 20) want.push_back(e.recno);
      std::vector<uint32_t> got;
      for (t.go_top(); !t.eof(); t.skip()) got.push_back(t.recno());
      // Not fatal, so that the filter is still cleared below.
      EXPECT_EQ(got, want);
      EXPECT_EQ(t.copy_to(dir / "copy.dbf"), want.size());
      t.clear_filter();
      did = "filtered walk";
    }
    ws[a].unlock_all();
    // Uses ws[a] rather than t, which refers to the table as it was before a pack.
    check(ws[a], recs, did + " (step " + std::to_string(step) + ")");
    // A fatal assertion in check() ends only that function, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
  engine::IndexAudit audit = engine::audit_index(ws[a], true);
  EXPECT_TRUE(audit.ok()) << audit.text();
  for (const auto& tag : audit.tags) EXPECT_EQ(tag.keys, tag.expected) << tag.info.name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CdxTableModel, ::testing::Values(1u, 20260101u));

}  // namespace
