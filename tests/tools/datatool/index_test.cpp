// The index files of a generated folder, audited by the engine: the file page by page,
// then every tag entry by entry against the records.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "common/layouts.h"
#include "engine/cdx_index.h"
#include "tools/datatool/folder.h"

namespace datatool {
namespace {

namespace fs = std::filesystem;

// Works on a copy and converts each character through unsigned char, because toupper is undefined
// for negative values.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void audit_folder(const Options& o, bool desktopTags) {
  char tmpl[] = "/tmp/datatoolindex.XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  create_folder(dir, o);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".dbf") continue;
    std::string stem = entry.path().stem().string();
    SCOPED_TRACE(stem);
    // A company table such as ABC_DET has its underscore at position 3 and is looked up as _DET;
    // PRTAX has none there and is looked up whole.
    const common::TableLayout& layout = common::layout_of(stem.find('_') == 3 ? stem.substr(3) : stem);
    std::set<std::string> want;
    for (const auto& t : layout.tags) want.insert(upper(t.name));
    if (desktopTags)
      for (const auto& t : layout.desktop_tags) want.insert(upper(t.name));
    engine::IndexAudit audit = engine::audit_index(entry.path().string(), engine::Settings{}, true);
    // A table whose layout asks for no tags must have no index file, and it is left out of the
    // count below.
    if (want.empty()) {
      EXPECT_TRUE(audit.index_path.empty());
      continue;
    }
    ++files;
    EXPECT_TRUE(audit.ok()) << audit.text();
    std::set<std::string> got;
    // The wanted names were upper-cased and these are not, so the sets match only if the audit
    // reports names in capitals.
    for (const auto& t : audit.tags) {
      got.insert(t.info.name);
      EXPECT_EQ(t.keys, t.expected) << t.info.name;
    }
    EXPECT_EQ(got, want);
  }
  // The fixed count keeps the test from passing when the loop met too few tables.
  EXPECT_EQ(files, o.demo ? 15u : 30u);
  fs::remove_all(dir);
}

TEST(Indexes, EveryIndexIsConsistent) {
  Options o;
  o.employees = 30;
  o.pay_dates = 10;
  audit_folder(o, true);
}

TEST(Indexes, PortalTagsOnly) {
  Options o;
  o.demo = true;
  o.desktop_tags = false;
  audit_folder(o, false);
}

}  // namespace
}  // namespace datatool
