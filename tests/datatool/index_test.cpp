// The index files of a generated folder, checked page by page by the engine's checker,
// and each tag holding exactly the records its condition selects.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "common/layouts.h"
#include "engine/cdx/cdx.h"
#include "engine/cdx/check.h"
#include "engine/table.h"
#include "tools/datatool/folder.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;

TEST(Indexes, EveryIndexIsConsistent) {
  if (!index_driver()) GTEST_SKIP() << "the table engine has no index driver yet";
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/datatoolindex.XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  Options o;
  o.employees = 30;
  o.pay_dates = 10;
  create_folder(dir, o);
  engine::Settings all;
  // Deleted records stay visible, so the expected counts below include them like the index keys
  // they are compared with.
  all.deleted_hidden = false;
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string path = entry.path().string();
    if (entry.path().extension() != ".dbf") continue;
    std::string stem = entry.path().stem().string();
    // A company file such as ABC_DEPT has its underscore at position 3 and uses the layout
    // "_DEPT"; other files use their own name as the layout.
    std::string name = stem.find('_') == 3 ? stem.substr(3) : stem;
    const common::TableLayout& layout = common::layout_of(name);
    std::vector<engine::TagSpec> tags = layout.tags;
    tags.insert(tags.end(), layout.desktop_tags.begin(), layout.desktop_tags.end());
    std::string cdxPath = dir + "/" + stem + ".cdx";
    SCOPED_TRACE(stem);
    if (tags.empty()) {
      EXPECT_FALSE(fs::exists(cdxPath));
      continue;
    }
    ++files;
    auto table = engine::Table::open(path, engine::OpenMode::Shared, all, index_driver());
    ASSERT_TRUE(table);
    std::map<std::string, engine::Type> types;
    std::map<std::string, uint64_t> expected;
    for (const auto& tag : tags) {
      std::string key = tag.name;
      // The maps are keyed in upper case because they are looked up with the tag names the index
      // file reports.
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      types[key] = table->compile(tag.key).type();
      engine::Expr cond = tag.forExpr.empty() ? engine::Expr() : table->compile(tag.forExpr);
      uint64_t n = 0;
      for (uint32_t r = 1; r <= table->reccount(); ++r) {
        table->go_to(r);
        // A tag without a condition counts each record; otherwise the record counts when the
        // condition holds for it.
        n += !cond.valid() || table->test(cond);
      }
      expected[key] = n;
    }
    engine::cdx::OpenOptions opt;
    opt.read_only = true;
    // The checker must know how to read the keys, so the type is taken from the tag's compiled key
    // expression; whatever is neither number nor date is read as characters.
    opt.key_type = [&](const engine::cdx::TagInfo& t) {
      engine::Type k = types[t.name];
      return k == engine::Type::Number ? engine::cdx::KeyType::Numeric
             : k == engine::Type::Date ? engine::cdx::KeyType::Date
                                       : engine::cdx::KeyType::Character;
    };
    auto cdx = engine::cdx::Cdx::open(cdxPath, opt);
    engine::cdx::CheckReport report = engine::cdx::check_cdx(*cdx);
    EXPECT_TRUE(report.ok()) << report.text();
    ASSERT_EQ(report.tags.size(), tags.size());
    for (const auto& t : report.tags) EXPECT_EQ(t.keys, expected[t.name]) << t.name;
  }
  // Counts the tables that have tags, so a folder with missing tables cannot pass by leaving
  // little to check.
  EXPECT_EQ(files, 30u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace datatool
