// The inspector portal-dbf on a small table with its index: what each command prints, and
// a check that finds a record whose index entry was left behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/workspace.h"
#include "tools/cdxtool/examine.h"

namespace {

namespace fs = std::filesystem;

// Supplies a folder with one table of three records and two tags, chosen so that the tags differ:
// NAMES holds all three records, while ACTIVE holds Smith alone, because Adams is deleted and
// Baker has PERIOD T.
class CdxTool : public ::testing::Test {
 protected:
  CdxTool() {
    // mkdtemp writes the final name over the X characters, so the template must be a modifiable
    // array and not a string literal.
    char tmpl[] = "/tmp/cdxtool.XXXXXX";
    dir = ::mkdtemp(tmpl);
    // The workspace lives only as long as the constructor, so it is gone before a test has the
    // tool open the same files.
    engine::Workspace ws;
    ws.settings.default_folder = dir;
    ws.create("ABC_MAST.DBF", {{"EMP_NO", 'C', 4, 0},
                               {"NAME", 'C', 20, 0},
                               {"RATE", 'N', 7, 2},
                               {"HIRED", 'D', 8, 0},
                               {"PERIOD", 'C', 1, 0}});
    engine::Area a = ws.open("ABC_MAST", "", engine::OpenMode::Exclusive);
    engine::Table& t = ws[a];
    const char* names[] = {"Smith", "Adams", "Baker"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(t.append_blank());
      t.put("EMP_NO", engine::Value("010" + std::to_string(i + 1)));
      t.put("NAME", engine::Value(names[i]));
      t.put("RATE", engine::Value(10 + i));
      t.put("HIRED", engine::Value(engine::Date::from_dtos("20240105")));
      t.put("PERIOD", engine::Value(i == 2 ? "T" : "W"));
    }
    t.go_to(2);
    // This only flags record 2. It stays in the table and in the NAMES tag, and listings mark it
    // with a star.
    t.delete_record();
    t.create_tag({"names", "UPPER(NAME)", "", false, false});
    t.create_tag({"active", "UPPER(NAME)", "PERIOD <> 'T' .AND. !DELETED()", false, false});
  }
  ~CdxTool() override { fs::remove_all(dir); }

  // Both streams are emptied first, so the checks after a call see the output of that command
  // alone. The result is the exit status: 0 for success, 1 when a check finds a disagreement, 2
  // for a request that is refused.
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return cdxtool::run(args, out, err);
  }

  std::string dir;
  std::ostringstream out, err;
};

TEST_F(CdxTool, PrintsStructureRecordsAndTags) {
  // The table is named in lower case and without an extension, yet the file is ABC_MAST.DBF: the
  // tool has to find it either way.
  ASSERT_EQ(run({"structure", dir + "/abc_mast"}), 0) << err.str();
  EXPECT_NE(out.str().find("records      3\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("(flagged in the header)"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("3    RATE       N        7   2\n"), std::string::npos) << out.str();

  ASSERT_EQ(run({"records", dir + "/ABC_MAST.DBF", "--tag", "Names"}), 0) << err.str();
  // The rows follow the tag's key order, Adams, Baker, Smith, and not the record numbers 1, 2, 3.
  EXPECT_EQ(out.str(),
            "recno|del|EMP_NO|NAME|RATE|HIRED|PERIOD\n"
            "2|*|0102|Adams|11.00|2024-01-05|W\n"
            "3||0103|Baker|12.00|2024-01-05|T\n"
            "1||0101|Smith|10.00|2024-01-05|W\n");
  // The limit counts what is left after --live has dropped deleted records. Adams comes first in
  // the tag but is deleted, so the one row printed is Baker's.
  ASSERT_EQ(run({"records", dir + "/ABC_MAST.DBF", "--tag", "NAMES", "--live", "--first", "1"}), 0);
  EXPECT_EQ(out.str(), "recno|del|EMP_NO|NAME|RATE|HIRED|PERIOD\n3||0103|Baker|12.00|2024-01-05|T\n");
  EXPECT_EQ(run({"records", dir + "/ABC_MAST.DBF", "--tag", "nosuch"}), 2);
  EXPECT_NE(err.str().find("has no tag nosuch"), std::string::npos);

  ASSERT_EQ(run({"tags", dir + "/abc_mast.dbf"}), 0) << err.str();
  EXPECT_NE(out.str().find("ACTIVE\n  key   UPPER(NAME)\n  for   PERIOD <> 'T' .AND. !DELETED()\n"
                           "  type  character, 20 bytes\n  keys  1\n"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("NAMES\n"), std::string::npos);
}

TEST_F(CdxTool, CheckFindsWhatTheIndexLeftBehind) {
  ASSERT_EQ(run({"check", dir + "/ABC_MAST", "--strict"}), 0) << out.str() << err.str();
  EXPECT_NE(out.str().find("ACTIVE: 1 keys, the records call for 1: consistent"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("every tag agrees with the records"), std::string::npos);

  // Another program changes Smith's name in the table without touching the index.
  std::string path = dir + "/ABC_MAST.DBF";
  std::string bytes;
  {
    // Read and written in binary mode, because a table holds bytes that newline translation could
    // alter.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t at = bytes.find("Smith");
  ASSERT_NE(at, std::string::npos);
  // Changing one byte in place keeps the file's length and all record positions, so the stale key
  // is the only difference.
  bytes[at] = 'Z';
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  EXPECT_EQ(run({"check", dir + "/ABC_MAST"}), 1);
  // The counts still agree, 3 and 3, so counting alone would miss the damage. It shows because the
  // key computed from the record, ZMITH, is not in the tag.
  EXPECT_NE(out.str().find("NAMES: 3 keys, the records call for 3: NOT consistent"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("record 1 is missing from the tag (key \"ZMITH\")"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("the index does not agree with the records"), std::string::npos);
}

// An index written by another engine, with numeric (GROSS) and date (HIRED) tags: each is
// read with its own key type, so none looks out of order, and each count is that engine's.
TEST_F(CdxTool, TagsOfThePeerFixtureWithTheirKeyCounts) {
  const std::string peer = std::string(SOURCE_DIR) + "/tests/fixtures/peer-cdx";
  // Table and index are copied together under one stem, which is how the tool finds the index.
  for (const char* f : {"TESTA.dbf", "TESTA.cdx"}) fs::copy_file(peer + "/" + f, dir + "/" + f);
  ASSERT_EQ(run({"tags", dir + "/TESTA"}), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find(": 6 tags\n"), std::string::npos) << out.str();
  const std::vector<std::pair<std::string, std::string>> want = {
      {"NAMES", "character, 30 bytes\n  keys  3000\n"},
      {"EMP_NO", "character, 4 bytes\n  keys  2824\n"},
      {"DEPT_NAME", "keys  1884\n"},
      {"DATES", "keys  2824\n"},
      {"GROSS", "numeric, 8 bytes\n  keys  3000\n"},
      {"HIRED", "date, 8 bytes\n  keys  3000\n"},
  };
  for (const auto& [tag, text] : want) {
    // The tag name must fill a whole line, so a key expression that merely mentions the name does
    // not match.
    size_t at = out.str().find("\n" + tag + "\n");
    ASSERT_NE(at, std::string::npos) << tag << "\n" << out.str();
    // A tag's section ends at the first blank line. The extra character in the substr count keeps
    // the last line's newline, which the expected texts end with. For a last section with no blank
    // line after it, the count runs to the end of the output.
    size_t end = out.str().find("\n\n", at + 1);
    EXPECT_NE(out.str().substr(at, end - at + 1).find(text), std::string::npos) << tag << "\n" << out.str();
  }
}

TEST_F(CdxTool, RefusesWhatItCannotDo) {
  // In turn: no command, an unknown one, a missing table name, a limit that is not a number, an
  // option the command does not take, a table that does not exist, and one argument too many.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate", "x"},
      {"records"},
      {"records", dir + "/ABC_MAST", "--first", "x"},
      {"tags", dir + "/ABC_MAST", "--tag", "x"},
      {"check", dir + "/nosuch"},
      {"structure", "a", "b"},
  };
  for (const auto& args : bad) {
    // The first argument is looked at only if there is one, as args[0] on the empty case would be
    // undefined.
    EXPECT_EQ(run(args), 2) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(err.str().empty());
  }
}

}  // namespace
