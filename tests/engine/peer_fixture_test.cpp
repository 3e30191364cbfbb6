// A table written by an independent xBase engine, with the record orders that engine
// gives for its index tags: this engine reads the table and, evaluating the same key
// and FOR expressions, puts the records in the same orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/index.h"
#include "engine/workspace.h"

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
      if (v.is_number()) k = engine::Key::of_number(v.num());
      else if (v.is_date()) k = engine::Key::of_date(v.date());
      else k = engine::Key::of_chars(v.str());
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

}  // namespace
