// A table written by an independent xBase engine, with the record orders that engine
// gives for its index tags: this engine reads the table and, evaluating the same key
// and FOR expressions, puts the records in the same orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/cdx_index.h"
#include "engine/index.h"
#include "engine/workspace.h"
#include "tests/engine/temp_dir.h"

namespace {

const std::string kFixtures = std::string(SOURCE_DIR) + "/tests/fixtures/peer-cdx";

struct PeerTag {
  std::string name, key, cond;
  std::vector<uint32_t> order;
};

std::vector<PeerTag> read_orders(const std::string& path) {
  std::vector<PeerTag> tags;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("tag ", 0) == 0) {
      PeerTag t;
      std::istringstream words(line);
      std::string w;
      words >> w >> t.name;
      size_t k = line.find(" key "), f = line.rfind(" for ");
      t.key = line.substr(k + 5, f - k - 5);
      t.cond = line.substr(f + 5);
      while (!t.cond.empty() && t.cond.back() == ' ') t.cond.pop_back();
      tags.push_back(t);
    } else if (!tags.empty() && !line.empty() && isdigit(static_cast<unsigned char>(line[0]))) {
      tags.back().order.push_back(static_cast<uint32_t>(std::stoul(line)));
    }
  }
  return tags;
}

TEST(PeerFixture, ReadsTheTableAndOrdersItAsTheOtherEngineDoes) {
  if (!std::filesystem::exists(kFixtures + "/TESTA.dbf")) GTEST_SKIP() << "no fixture at " << kFixtures;
  engine::Workspace ws;
  ws.settings.default_folder = kFixtures;
  ws.settings.deleted_hidden = false;
  engine::Area a = ws.open("testa");
  ASSERT_TRUE(a);
  engine::Table& t = ws[a];
  ASSERT_EQ(t.reccount(), 3000u);
  size_t deleted = 0;
  for (t.go_top(); !t.eof(); t.skip()) deleted += t.deleted();
  EXPECT_EQ(deleted, 3000u / 17);

  std::vector<PeerTag> tags = read_orders(kFixtures + "/TESTA.orders");
  ASSERT_EQ(tags.size(), 6u);
  for (const PeerTag& tag : tags) {
    engine::Expr key = t.compile(tag.key);
    engine::Expr cond = tag.cond.empty() ? engine::Expr() : t.compile(tag.cond);
    std::vector<engine::IndexEntry> entries;
    for (t.go_top(); !t.eof(); t.skip()) {
      if (cond.valid() && !t.test(cond)) continue;
      engine::Value v = t.eval(key);
      engine::Key k;
      if (v.is_number())
        k = engine::Key::of_number(v.num());
      else if (v.is_date())
        k = engine::Key::of_date(v.date());
      else
        k = engine::Key::of_chars(v.str());
      entries.push_back({k, t.recno()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) {
      return engine::compare_keys(x.key, y.key, false) < 0;
    });
    std::vector<uint32_t> ours;
    for (const auto& e : entries) ours.push_back(e.recno);
    EXPECT_EQ(ours, tag.order) << "tag " << tag.name << " (" << tag.key << ")";
  }
}

std::vector<uint32_t> walk(engine::Table& t, const std::string& tag) {
  std::vector<uint32_t> out;
  EXPECT_TRUE(t.set_order(tag)) << tag;
  for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
  return out;
}

// The other engine's index, read through the table: every tag in the order it gives, and the
// index consistent with the records by this engine's own evaluation of its expressions.
TEST(PeerFixture, TheOtherEnginesIndexGivesItsOrdersThroughTheTable) {
  if (!std::filesystem::exists(kFixtures + "/TESTA.dbf")) GTEST_SKIP() << "no fixture at " << kFixtures;
  enginetest::TempDir dir;
  for (const char* f : {"TESTA.dbf", "TESTA.cdx"}) std::filesystem::copy_file(kFixtures + "/" + f, dir / f);
  engine::Workspace ws;
  ws.settings.default_folder = dir.path();
  ws.settings.deleted_hidden = false;
  engine::Table& t = ws[ws.open("testa")];
  std::vector<PeerTag> tags = read_orders(kFixtures + "/TESTA.orders");
  ASSERT_EQ(t.tag_count(), tags.size());
  for (const PeerTag& tag : tags) EXPECT_EQ(walk(t, tag.name), tag.order) << "tag " << tag.name;
  engine::IndexAudit audit = engine::audit_index(t, false);
  EXPECT_TRUE(audit.ok()) << audit.text();

  // Written by this engine, the other engine's index stays right: keys move, records are
  // deleted and recalled, records are appended.
  t.set_order("");
  for (uint32_t r = 5; r <= 3000; r += 97) {
    t.go_to(r);
    ASSERT_TRUE(t.lock_record());
    if (r % 3 == 0) t.put("NAME", engine::Value("MOVED " + std::to_string(r)));
    if (r % 3 == 1) t.put("DEPT", engine::Value(static_cast<int>(r % 50)));
    if (r % 3 == 2) t.deleted() ? t.recall() : t.delete_record();
    t.unlock_all();
  }
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(ws.append_blank(ws.selected()));
    t.put("NAME", engine::Value("APPENDED " + std::to_string(i)));
    t.put("EMP_NO", engine::Value(std::to_string(9000 + i)));
    t.unlock_all();
  }
  audit = engine::audit_index(t, false);
  EXPECT_TRUE(audit.ok()) << audit.text();
  for (const auto& tag : audit.tags) EXPECT_EQ(tag.keys, tag.expected) << tag.info.name;
}

// The same tags built here from the same expressions, over the same records, into a new
// index: read back here, they give the other engine's orders.
TEST(PeerFixture, TagsBuiltHereGiveTheOtherEnginesOrders) {
  if (!std::filesystem::exists(kFixtures + "/TESTA.dbf")) GTEST_SKIP() << "no fixture at " << kFixtures;
  enginetest::TempDir dir;
  std::filesystem::copy_file(kFixtures + "/TESTA.dbf", dir / "TESTA.dbf");
  std::vector<PeerTag> tags = read_orders(kFixtures + "/TESTA.orders");
  engine::Workspace ws;
  ws.settings.default_folder = dir.path();
  ws.settings.deleted_hidden = false;
  {
    engine::Area a = ws.open("testa", "", engine::OpenMode::Exclusive);
    for (const PeerTag& tag : tags) ws[a].create_tag({tag.name, tag.key, tag.cond, false, false});
    ws.close_all();
  }
  ASSERT_TRUE(std::filesystem::exists(dir / "TESTA.CDX") || std::filesystem::exists(dir / "TESTA.cdx"));
  engine::Table& t = ws[ws.open("testa")];
  ASSERT_EQ(t.tag_count(), tags.size());
  for (const PeerTag& tag : tags) EXPECT_EQ(walk(t, tag.name), tag.order) << "tag " << tag.name;
  engine::IndexAudit audit = engine::audit_index(t, true);
  EXPECT_TRUE(audit.ok()) << audit.text();
}

}  // namespace
