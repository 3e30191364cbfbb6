// Pay stubs from the tables of a data folder (stub_folder.h): the paychecks and the year
// to date as the indexes find them, the work table's life, and one PDF per paycheck whose
// texts poppler finds where the template puts them.
#include "statements/wageleaf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/error.h"
#include "framework/text.h"
#include "statements/stub_template.h"
#include "tests/docout/tools.h"
#include "tests/statements/stub_folder.h"

namespace statements {
namespace {

namespace fs = std::filesystem;
using docout_test::bbox_words;
using docout_test::quote;
using docout_test::run;
using docout_test::ScratchDir;
using docout_test::Word;
using test::at;

// Points per millimetre: a PDF has 72 points to the inch and an inch is 25.4 mm. The template
// measures in millimetres and poppler reports points, so a template length is multiplied by this
// and a word's position divided by it. 159.5 mm is about 452.1 points.
constexpr double MM = 72.0 / 25.4;
const engine::Date PAY_DATE = engine::Date::from_ymd(2026, 1, 9);

// The prefix test upper-cases the name first, so a work table is found in whichever case the file
// system shows it. Names come in directory order, which is unspecified, so callers compare with an
// empty list or a single name.
std::vector<std::string> work_files(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (framework::ascii_upper(name).rfind("WAGELEAF_", 0) == 0) out.push_back(name);
  }
  return out;
}

// Gives each test its own folder, workspace and five open tables. Members are destroyed in reverse
// order of declaration, so the workspace goes before the folder it has files open in.
class StubTablesTest : public ::testing::Test {
 protected:
  // The folder has to be written and made the default before the tables are opened, because they
  // are opened by bare name. A failed open ends SetUp at once, and googletest then skips the test
  // body, so tables_ is not used unset.
  void SetUp() override {
    test::write_stub_folder(dir_.path(), "ABC", test::stub_company());
    ws_.settings.default_folder = dir_.path();
    for (const char* t : {"ABC_DET", "ABC_MAST", "ABC_CO", "ABC_STCO", "PRTAX"}) ASSERT_TRUE(ws_.open(t));
    tables_ = std::make_unique<StubTables>(
        StubTables{ws_[ws_.area_of("ABC_DET")], ws_[ws_.area_of("ABC_MAST")], ws_[ws_.area_of("ABC_CO")],
                   ws_[ws_.area_of("ABC_STCO")], ws_[ws_.area_of("PRTAX")]});
    report_.load(stub_template());
  }

  // The data folder is the scratch folder, which is where work_files looks for leftovers.
  WageleafOptions options() const {
    WageleafOptions o;
    o.data_folder = dir_.path();
    return o;
  }

  // MAKE_WAGELEAF with an exporter that writes <emp>_<n>.pdf and keeps what it saw.
  WageleafResult make(const std::string& emp, std::vector<StubValues>* records = nullptr) {
    return MAKE_WAGELEAF(
        ws_, *tables_, emp, PAY_DATE,
        [&](engine::Table& stub, int n) {
          // For employee 0102 and n = 2 the file is 0102_2.pdf and the link handed back is
          // ./0102_2.pdf. Tests rebuild the same names to find the files, so the pattern must stay
          // as it is.
          std::string path = dir_ / (emp + "_" + std::to_string(n) + ".pdf");
          export_stub_pdf(report_, stub, path);
          if (records) {
            StubValues v;
            // The values are taken while the work table still exists, because it is gone once
            // MAKE_WAGELEAF returns. They are kept in field order, which lets expect_at_places
            // pair value i with stub_fields()[i].
            for (size_t i = 0; i < stub.fields().size(); ++i) v.emplace_back(stub.raw(i));
            records->push_back(std::move(v));
          }
          return "./" + fs::path(path).filename().string();
        },
        options());
  }

  ScratchDir dir_;
  engine::Workspace ws_;
  std::unique_ptr<StubTables> tables_;
  Report report_;
};

TEST_F(StubTablesTest, PaychecksOfTheDateInSerialOrderAndTheYearToDateAcrossThem) {
  std::vector<Row> checks = paychecks_of(tables_->det, "0102", PAY_DATE, 1990);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].trimmed("SERIAL"), "00010");
  EXPECT_EQ(checks[1].trimmed("SERIAL"), "00011");
  EXPECT_EQ(history_of(tables_->det, "0101", PAY_DATE, 1990).size(), 3u);  // not the one of 01/16
  EXPECT_TRUE(paychecks_of(tables_->det, "0101", PAY_DATE + 1, 1990).empty());

  // Puts the table in a state the stub builder would not choose itself, so that the checks after
  // the call show that it restores both the order and the record pointer.
  tables_->det.set_order("names");
  tables_->det.go_to(3);
  std::vector<StubValues> stubs = EMP1_LONG_STUB(*tables_, "0102", PAY_DATE);
  EXPECT_EQ(tables_->det.order(), "NAMES");
  EXPECT_EQ(tables_->det.recno(), 3u);
  ASSERT_EQ(stubs.size(), 2u);
  // Both stubs of the date carry the same year to date, as it covers all the paychecks of the day
  // and not just those up to the stub's own serial. The field is compared with its padding to 14
  // characters.
  for (const StubValues& v : stubs) EXPECT_EQ(at(v, "M11"), framework::padr("1364.00", 14));
  EXPECT_EQ(framework::trim(at(stubs[0], "CHECK")), "1235");
  EXPECT_EQ(framework::trim(at(stubs[1], "V16")), "V O I D ** V O I D ** V O I D");

  // The record-order walk without the tags finds the same.
  tables_->det.set_order("");
  auto sameWithout = paychecks_of(tables_->det, "0102", PAY_DATE, 1990);
  EXPECT_EQ(sameWithout.size(), 2u);
}

TEST_F(StubTablesTest, TheWorkTableHoldsOneRecordPerPaycheckAndIsGoneAfterwards) {
  std::string seenPath;
  std::time_t fixed = 1767960000;  // any time; the name takes its seconds since midnight
  WageleafOptions o = options();
  // A clock that stands still makes the table's name predictable, so it can be compared with
  // wageleaf_table_name after the file itself is gone.
  o.clock = [&] { return fixed; };
  WageleafResult r = MAKE_WAGELEAF(
      ws_, *tables_, "0102", PAY_DATE,
      [&](engine::Table& stub, int n) {
        seenPath = stub.path();
        EXPECT_EQ(stub.reccount(), 2u);
        // The exporter is called with the work table already positioned on its record: n counts
        // from 1, like record numbers.
        EXPECT_EQ(stub.recno(), static_cast<uint32_t>(n));
        EXPECT_EQ(stub.fields().size(), 271u);
        // A second reader sees the table as written: its fields and this record.
        if (n == 1) {
          // The script reads the second record although this is only the first call, so both
          // records must have reached the disk before any export starts. dbfread counts fields
          // from 0, so f[255] is the 256th of the 271.
          auto py = run("/usr/bin/python3 -c " +
                        quote("import dbfread,sys\n"
                              "t=dbfread.DBF(sys.argv[1],encoding='cp1252',char_decode_errors='strict')\n"
                              "f=t.fields\n"
                              "print(len(f),all(x.type=='C' for x in f),f[255].name,f[255].length)\n"
                              "r=list(t)\n"
                              "print(len(r),r[0]['TOPRIGHT'],r[1]['V11'].strip()[:3])\n") +
                        " " + quote(stub.path()));
          EXPECT_EQ(py.status, 0) << py.out;
          EXPECT_EQ(py.out, "271 True V2 150\n2 Earnings Statement TO:\n");
        }
        return std::string("./stub") + std::to_string(n) + ".pdf";
      },
      o);
  EXPECT_EQ(r.paychecks, 2);
  EXPECT_EQ(r.links, (std::vector<std::string>{"./stub1.pdf", "./stub2.pdf"}));
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(fs::path(seenPath).filename().string(), wageleaf_table_name("0102", fixed));
  // A day has at most 86399 seconds, five digits, and the pattern demands exactly five, so early
  // times need leading zeros.
  EXPECT_TRUE(
      std::regex_match(wageleaf_table_name("0102", fixed), std::regex("WAGELEAF_0102_[0-9]{5}\\.DBF")));
  EXPECT_TRUE(work_files(dir_.path()).empty());
  EXPECT_FALSE(ws_.area_of("stub"));
}

// Every paycheck of the date gets its stub, also past the ninth.
TEST_F(StubTablesTest, TenPaychecksOfOneDateMakeTenStubs) {
  std::vector<StubValues> records;
  WageleafResult r = make("0106", &records);
  EXPECT_EQ(r.paychecks, 10);
  ASSERT_EQ(r.links.size(), 10u);
  EXPECT_EQ(r.links.back(), "./0106_10.pdf");
  // The check numbers run from 1400 for the first call to 1409 for the tenth, which proves the
  // order as well as the count.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(framework::trim(at(records[static_cast<size_t>(i)], "CHECK")), "140" + std::to_string(i));
  // The year to date of each holds all ten.
  EXPECT_EQ(at(records[0], "M11"), framework::padr("6200.00", 14));
  EXPECT_TRUE(work_files(dir_.path()).empty());
}

TEST_F(StubTablesTest, ATakenNameIsNeverReusedAndAStaleIndexIsRemoved) {
  // The name made from t0 belongs to a file that exists already, so MAKE_WAGELEAF has to ask the
  // clock again until the name changes.
  std::time_t t0 = 1767960000;
  std::string taken = dir_ / wageleaf_table_name("0101", t0);
  docout_test::run("printf 'someone else' > " + quote(taken));
  // Despite its name this holds the whole file name with .DBF. Dropping the last four characters
  // and adding .cdx gives the index file that would belong to the new table.
  std::string stem = wageleaf_table_name("0101", t0 + 1);
  std::string staleIndex = dir_ / (stem.substr(0, stem.size() - 4) + ".cdx");
  docout_test::run("printf 'left over' > " + quote(staleIndex));
  int calls = 0;
  WageleafOptions o = options();
  // Calls 1 and 2 answer t0, whose name is taken; from call 3 on the answer is t0 + 1, whose name
  // is free. A single retry is therefore not enough to get through.
  o.clock = [&] { return ++calls < 3 ? t0 : t0 + 1; };
  std::string seen;
  MAKE_WAGELEAF(
      ws_, *tables_, "0101", PAY_DATE,
      [&](engine::Table& stub, int) {
        seen = fs::path(stub.path()).filename().string();
        // Looked at inside the exporter, since the leftover must be gone while the new table is in
        // use and not merely after the final clean-up.
        EXPECT_FALSE(fs::exists(staleIndex));
        return std::string();
      },
      o);
  EXPECT_EQ(seen, stem);
  EXPECT_EQ(docout_test::slurp(taken), "someone else");
  // The foreign file is the one name left: the work table made beside it was removed and the file
  // itself was neither overwritten nor deleted.
  EXPECT_EQ(work_files(dir_.path()), std::vector<std::string>{fs::path(taken).filename().string()});
}

TEST_F(StubTablesTest, AFailedExportRemovesTheWorkTableToo) {
  // The target folder does not exist, so the exporter throws in the middle of the run. The error
  // must reach the caller, and on its way out the work table has to be closed and deleted as after
  // a normal run.
  EXPECT_THROW(MAKE_WAGELEAF(
                   ws_, *tables_, "0102", PAY_DATE,
                   [&](engine::Table& stub, int) -> std::string {
                     export_stub_pdf(report_, stub, dir_ / "no-such-folder/x.pdf");
                     return "never";
                   },
                   options()),
               engine::RtError);
  EXPECT_TRUE(work_files(dir_.path()).empty());
  EXPECT_FALSE(ws_.area_of("stub"));
  // The tables are usable again: a second call runs.
  EXPECT_EQ(make("0102").links.size(), 2u);
}

TEST_F(StubTablesTest, NoPaycheckOfTheDateAndAForgedNumber) {
  WageleafResult r = MAKE_WAGELEAF(
      ws_, *tables_, "0199", PAY_DATE, [](engine::Table&, int) { return std::string("x"); }, options());
  EXPECT_EQ(r.paychecks, 0);
  // The first message runs the employee number and the date together: 0199 and 20260109. The
  // second is added in single runs only; with batch set it is left out.
  EXPECT_EQ(r.messages, (std::vector<std::string>{"No data for selected Employee019920260109",
                                                  "No data found for the selected Pay Period!"}));
  WageleafOptions batch = options();
  batch.batch = true;
  r = MAKE_WAGELEAF(
      ws_, *tables_, "0199", PAY_DATE, [](engine::Table&, int) { return std::string("x"); }, batch);
  EXPECT_EQ(r.messages, std::vector<std::string>{"No data for selected Employee019920260109"});
  EXPECT_TRUE(work_files(dir_.path()).empty());
  // The number becomes part of the work table's file name, so path characters, an empty number and
  // one with a trailing space must all throw.
  for (const char* forged : {"../01", "01/2", "", "0101 "})
    EXPECT_THROW(make(forged), std::invalid_argument) << forged;
}

// Each word of each text the stub shows stands inside that text's box.
void expect_at_places(const std::string& pdf, const StubValues& values, const std::string& label) {
  auto check = run("qpdf --check " + quote(pdf));
  EXPECT_EQ(check.status, 0) << label << check.out;
  std::vector<Word> words = bbox_words(pdf);
  Report shown;
  shown.load(stub_template());
  MapDataSet data;
  // Pairs values with field names by position, which relies on the work table having its fields in
  // the order of stub_fields().
  for (size_t i = 0; i < values.size(); ++i) data.values[stub_fields()[i].name] = values[i];
  shown.bind(kStubDataSet, &data);
  size_t expected = 0;
  for (const ReportObject& o : stub_template().objects) {
    const auto* x = std::get_if<TextObject>(&o);
    if (!x) continue;
    // Poppler gives one box per word, so the shown text is split at white space and each word is
    // looked up alone.
    std::istringstream split(shown.shown_text(*x));
    std::string word;
    while (split >> word) {
      ++expected;
      bool placed = false;
      // A word may stick out of its box by 0.3 mm at the left, right and top, and by 1.0 mm at the
      // bottom. For a box with left 10 and width 50 the word must lie between 9.7 and 60.3 mm.
      for (const Word& w : words)
        if (w.text == word && w.x_min >= (x->left - 0.3) * MM && w.x_max <= (x->left + x->width + 0.3) * MM &&
            w.y_min >= (x->top - 0.3) * MM && w.y_max <= (x->top + x->height + 1.0) * MM)
          placed = true;
      EXPECT_TRUE(placed) << label << ": \"" << word << "\" of " << (x->field.empty() ? x->text : x->field);
    }
  }
  // Nothing else is on the page.
  EXPECT_EQ(words.size(), expected) << label;
}

TEST_F(StubTablesTest, APdfPerPaycheckWithEveryTextInItsPlace) {
  struct Expect {
    const char* emp;
    int pdfs;
  } employees[] = {{"0101", 1}, {"0102", 2}, {"0103", 1}, {"0104", 1}, {"0105", 1}};
  for (const Expect& e : employees) {
    std::vector<StubValues> records;
    WageleafResult r = make(e.emp, &records);
    ASSERT_EQ(r.links.size(), static_cast<size_t>(e.pdfs)) << e.emp;
    for (int n = 1; n <= e.pdfs; ++n) {
      std::string pdf = dir_ / (std::string(e.emp) + "_" + std::to_string(n) + ".pdf");
      expect_at_places(pdf, records[static_cast<size_t>(n - 1)], pdf);
      // The accounts are searched for in the extracted text, where a number hidden behind other
      // drawing would still turn up.
      auto text = run("pdftotext -layout " + quote(pdf) + " -");
      for (const char* account : {"0001027712345", "0001027798765", "55501234567890123"})
        EXPECT_EQ(text.out.find(account), std::string::npos) << pdf;
    }
  }
  // A few values by name, where the reader finds them.
  auto words = bbox_words(dir_ / "0101_1.pdf");
  // Left-aligned texts begin half a millimetre into their box; right-aligned ones end
  // half a millimetre before its right edge.
  auto near = [&](const std::string& text, double x, bool leftEdge, double top) {
    // Positions are turned back into millimetres. The chosen edge must be within 0.3 mm of x, and
    // the word must lie between 0.5 mm above top and 6 mm below it.
    for (const Word& w : words)
      if (w.text == text && std::abs((leftEdge ? w.x_min : w.x_max) / MM - x) < 0.3 &&
          w.y_min / MM > top - 0.5 && w.y_max / MM < top + 6)
        return true;
    return false;
  };
  EXPECT_TRUE(near("Earnings", 159.5, true, 19.0));
  EXPECT_TRUE(near("XXX-XX-6789", 72.3, true, 34.8));
  EXPECT_TRUE(near("REGULAR", 12.2, true, 48.7));
  EXPECT_TRUE(near("620.00", 120.0, false, 48.7));
  EXPECT_TRUE(near("FICA", 125.5, true, 47.7));
  EXPECT_TRUE(near("115.32", 210.3, false, 47.7));
  EXPECT_TRUE(near("1860.00", 44.4, false, 144.5));
  EXPECT_TRUE(near("498.17", 119.5, false, 144.5));
  auto deposit = bbox_words(dir_ / "0102_2.pdf");
  bool masked = false;
  // Eight stars and five digits are as long as the account 0001027712345, of which only the last
  // five digits are shown.
  for (const Word& w : deposit)
    if (w.text == "********12345" && std::abs(w.y_min / MM - 238.6) < 2) masked = true;
  EXPECT_TRUE(masked);
}

}  // namespace
}  // namespace statements
