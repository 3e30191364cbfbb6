/*
 * Drives dBASE-style tables through a workspace and checks two views of the result: what the table
 * reports and, in many tests, the bytes it left on disk. Tests build their data with a shared
 * fixture, which creates a table in a temporary folder, opens it in an area and fills it; the test
 * then navigates, writes, locks, packs or copies. Opening hands back an area, and the workspace
 * turns that area into the table, so a refused open shows as an empty area with the network-error
 * flag set. Later tests add an index driver held in memory, whose tags and counters are inspected
 * directly.
 */
#include "engine/table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "engine/error.h"
#include "engine/locks.h"
#include "engine/workspace.h"
#include "tests/engine/memory_index.h"
#include "tests/engine/temp_dir.h"

using engine::Area;
using engine::Date;
using engine::Decimal;
using engine::OpenMode;
using engine::Table;
using engine::Value;
using enginetest::read_file;

namespace {

// The parse result is dereferenced without a check, so the literal must be a valid number.
Decimal D(const char* s) { return *Decimal::parse(s); }

// The widths add up to 38, and the deletion flag makes a record 39 bytes. The header takes 32 + 6
// * 32 + 1 = 225 bytes. The size and offset checks below rest on these sums, so a changed field
// means changed expectations.
const engine::Layout kPeople = {
    {"NAME", 'C', 12, 0},  {"DEPT", 'N', 4, 0},  {"AMT", 'N', 9, 2},
    {"ACTIVE", 'L', 1, 0}, {"HIRED", 'D', 8, 0}, {"EMP_NO", 'C', 4, 0},
};

class TableTest : public ::testing::Test {
 protected:
  // Bare names such as "people" resolve inside the temporary folder because of this setting.
  TableTest() { ws.settings.default_folder = dir.path(); }

  // A table of `names.size()` records; DEPT counts up from 10, EMP_NO from 0001.
  Area people(const std::vector<std::string>& names, OpenMode mode = OpenMode::Exclusive,
              const std::string& file = "people") {
    ws.create(file, kPeople);
    Area a = ws.open(file, "", mode);
    EXPECT_TRUE(a);
    Table& t = ws[a];
    int i = 0;
    for (const auto& n : names) {
      // In shared mode the puts below succeed without a call to lock_record, so the append itself
      // must leave the new record locked.
      EXPECT_TRUE(t.append_blank());
      t.put("NAME", Value(n));
      t.put("DEPT", Value(10 + i));
      // Adding 10000 and dropping the first digit pads to four places: i = 0 gives "10001", then
      // "0001". This holds up to 9999 names.
      std::string emp = std::to_string(10000 + i + 1).substr(1);
      t.put("EMP_NO", Value(emp));
      ++i;
    }
    // Drops the locks left by the appends. Otherwise a shared table would still accept writes to
    // its last record, and the tests that expect "Lock required" or compete for locks would start
    // from the wrong state.
    t.unlock_all();
    return a;
  }

  // Collects names in the current order, so filters, scopes and hidden deleted records show in the
  // result. It leaves the table at the end of the file, so a test that needs a position must move
  // again afterwards.
  std::vector<std::string> walk(Table& t) {
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip()) {
      std::string n = t.get_string("NAME");
      // For an all-blank name find_last_not_of returns npos, and npos + 1 wraps to 0, which gives
      // an empty string.
      out.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
    }
    return out;
  }

  // Declared before ws because members are destroyed in reverse order: the workspace goes first,
  // while its folder still exists.
  enginetest::TempDir dir;
  engine::Workspace ws;
};

TEST_F(TableTest, WritesAFileThatReadsBackFieldByField) {
  Area a = people({});
  Table& t = ws[a];
  ASSERT_TRUE(t.append_blank());
  // The lower-case name must find the field NAME.
  t.put("name", Value("O'Brien"));
  t.put("DEPT", Value(7));
  t.put("AMT", Value(D("1234.5")));
  t.put("ACTIVE", Value(true));
  t.put("HIRED", Value(Date::from_ymd(2023, 11, 30)));
  t.put("EMP_NO", Value("0007"));
  // Apart from NAME, this record's fields stay blank, which the reads of blank values further down
  // depend on.
  ASSERT_TRUE(t.append_blank());
  t.put("NAME", Value("\xC9milie Zo\xEB"));  // Windows-1252 bytes kept as they are
  t.commit();
  ws.close_all();

  std::string bytes = read_file(dir / "people.dbf");
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(bytes[0], 0x03);
  EXPECT_EQ(engine::get_u32(bytes.data() + 4), 2u);
  uint16_t header = engine::get_u16(bytes.data() + 8), reclen = engine::get_u16(bytes.data() + 10);
  // 32 fixed bytes, six descriptors of 32 and a one-byte terminator give 225; the record length on
  // the next line is 39.
  EXPECT_EQ(header, 32 + 32 * 6 + 1);
  EXPECT_EQ(reclen, 1 + 12 + 4 + 9 + 1 + 8 + 4);
  EXPECT_EQ(bytes[29], 0x03);
  EXPECT_EQ(bytes[header - 1], 0x0D);
  // 225 + 2 * 39 + 1 = 304 bytes, the last one being the end-of-file mark.
  ASSERT_EQ(bytes.size(), header + 2u * reclen + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  Date today = Date::today();
  // The year is stored less 1900 in one byte. From 2028 on that is 128 or more, which a signed
  // char would turn negative, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), today.year() - 1900);
  EXPECT_EQ(bytes[2], today.month());
  EXPECT_EQ(bytes[3], today.day());
  // Flag blank, name padded to 12, DEPT right-aligned in 4, AMT right-aligned in 9 with its two
  // decimals filled in, then T, the date as digits and EMP_NO: 39 characters with no separators.
  EXPECT_EQ(bytes.substr(header, reclen), " O'Brien        7  1234.50T202311300007");

  Area b = ws.open("PEOPLE.DBF");
  Table& r = ws[b];
  EXPECT_EQ(r.reccount(), 2u);
  r.go_top();
  // Character fields come back at full width, trailing blanks included; walk() trims them,
  // get_string does not.
  EXPECT_EQ(r.get_string("NAME"), "O'Brien     ");
  EXPECT_EQ(r.get_number("DEPT"), Decimal(7));
  EXPECT_EQ(r.get_number("AMT").to_string(), "1234.50");
  EXPECT_TRUE(r.get_logical("ACTIVE"));
  EXPECT_EQ(r.get_date("HIRED").dtos(), "20231130");
  r.skip();
  EXPECT_EQ(r.get_string("NAME"), "\xC9milie Zo\xEB  ");
  EXPECT_EQ(r.get_number("AMT"), Decimal(0));  // blank N reads as 0
  EXPECT_FALSE(r.get_logical("ACTIVE"));       // blank L reads as false
  EXPECT_TRUE(r.get_date("HIRED").blank());
  EXPECT_THROW(r.get("NOSUCH"), engine::RtError);
}

TEST_F(TableTest, AFieldWriteChangesOnlyThatFieldsBytes) {
  Area a = people({"Ann", "Bob", "Cy"}, OpenMode::Shared);
  Table& t = ws[a];
  std::string before = read_file(t.path());
  t.go_to(2);
  // A shared table refuses a put on an unlocked record, and people() has released its own locks.
  ASSERT_TRUE(t.lock_record());
  t.put("AMT", Value(D("46.875")));
  t.commit();
  std::string after = read_file(t.path());
  ASSERT_EQ(before.size(), after.size());
  const engine::DbfField& f = t.fields()[static_cast<size_t>(t.field_index("AMT"))];
  // Start of AMT in record 2: header 6 * 32 + 33 = 225, one whole record of 39, then the field
  // offset. The offset counts the deletion flag, so AMT lies at 1 + 12 + 4 = 17 and the sum is
  // 281.
  size_t at = t.fields().size() * 32 + 33 + t.record_len() + f.offset;
  for (size_t i = 0; i < before.size(); ++i) {
    if (i >= 1 && i <= 3) continue;  // the last-update date
    if (i >= at && i < at + f.len) continue;
    ASSERT_EQ(before[i], after[i]) << "byte " << i;
  }
  // 46.875 is rounded to the field's two decimals, giving 46.88, and padded on the left to nine
  // characters.
  EXPECT_EQ(after.substr(at, f.len), "    46.88");
}

TEST_F(TableTest, RefusesBadWritesAndLeavesTheFileAlone) {
  Area a = people({"Ann"}, OpenMode::Shared);
  Table& t = ws[a];
  t.go_top();
  std::string before = read_file(t.path());
  // No lock in a shared table.
  try {
    t.put("NAME", Value("Zed"));
    // Reached when put did not throw, so a silently accepted write fails the test instead of
    // passing unnoticed.
    FAIL();
  } catch (const engine::RtError& e) {
    EXPECT_EQ(e.subCode, engine::SUB_UNLOCKED);
    EXPECT_EQ(e.description, "Lock required");
    EXPECT_EQ(e.component, "DBFCDX");
  }
  ASSERT_TRUE(t.lock_record());
  // Too wide for N 9,2 (refused, never asterisks), and the wrong types.
  try {
    // Rounded to two decimals this is 1234567.89, ten characters for a field of nine.
    t.put("AMT", Value(D("1234567.891")));
    FAIL();
  } catch (const engine::RtError& e) {
    EXPECT_EQ(e.subCode, engine::SUB_DATAWIDTH);
  }
  // A value is not converted to the field's type: text for a number, a number for a logical and
  // text for a date are each refused, even where the text looks right.
  EXPECT_THROW(t.put("DEPT", Value("12")), engine::RtError);
  EXPECT_THROW(t.put("ACTIVE", Value(1)), engine::RtError);
  EXPECT_THROW(t.put("HIRED", Value("20240101")), engine::RtError);
  EXPECT_THROW(t.put("NOSUCH", Value("x")), engine::RtError);
  // The whole file is compared, so a refused put may not leave even part of a value behind.
  EXPECT_EQ(read_file(t.path()), before);
  // The widest value that fits is written; a long text is cut.
  t.put("AMT", Value(D("999999.994")));
  EXPECT_EQ(t.get_string("AMT"), "999999.99");
  t.put("AMT", Value(D("-99999.99")));
  EXPECT_EQ(t.get_string("AMT"), "-99999.99");
  t.put("NAME", Value("A name much longer than twelve"));
  EXPECT_EQ(t.get_string("NAME"), "A name much ");
  // Nothing to write at the end of the file.
  t.skip();
  ASSERT_TRUE(t.eof());
  EXPECT_THROW(t.put("NAME", Value("x")), engine::RtError);
}

TEST_F(TableTest, NavigatesAsXbaseDoesWithDeletedRecordsHidden) {
  Area a = people({"r1", "r2", "r3", "r4", "r5"});
  Table& t = ws[a];
  for (uint32_t r : {2u, 4u}) {
    t.go_to(r);
    t.delete_record();
  }
  EXPECT_EQ(walk(t), (std::vector<std::string>{"r1", "r3", "r5"}));
  t.go_top();
  EXPECT_EQ(t.recno(), 1u);
  EXPECT_FALSE(t.bof());
  // Stepping back from the first record raises the bof flag but leaves the position there, so
  // recno stays 1. A backward loop therefore has to test bof() and cannot wait for the number to
  // change.
  t.skip(-1);
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.recno(), 1u);
  t.go_bottom();
  EXPECT_EQ(t.recno(), 5u);
  t.skip();
  EXPECT_TRUE(t.eof());
  // The end of the file is numbered one past the last record, 5 + 1 = 6, and reads as blanks.
  EXPECT_EQ(t.recno(), 6u);
  EXPECT_EQ(t.get_string("NAME"), std::string(12, ' '));  // the phantom record
  t.skip(-1);
  EXPECT_EQ(t.recno(), 5u);
  // Hidden records do not count as steps: from 5, two steps back pass over 4 and 2 and land on 3,
  // then 1.
  t.skip(-2);
  EXPECT_EQ(t.recno(), 1u);
  t.go_to(4);  // goto reaches a deleted record
  EXPECT_EQ(t.recno(), 4u);
  EXPECT_TRUE(t.deleted());
  t.skip();
  EXPECT_EQ(t.recno(), 5u);
  // A number past the last record is no error; it lands on the end-of-file position.
  t.go_to(99);
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.recno(), 6u);
  EXPECT_EQ(t.count(), 3u);

  // The setting acts at once on a table that is already open, so the count rises from 3 to 5
  // without a reopen.
  ws.settings.deleted_hidden = false;
  EXPECT_EQ(t.count(), 5u);
  t.go_to(2);
  t.recall();
  ws.settings.deleted_hidden = true;
  EXPECT_EQ(walk(t), (std::vector<std::string>{"r1", "r2", "r3", "r5"}));

  // An empty table is at the end and the beginning at once.
  ws.create("empty", kPeople);
  Table& e = ws[ws.open("empty")];
  e.go_top();
  EXPECT_TRUE(e.eof());
  EXPECT_TRUE(e.bof());
  EXPECT_EQ(e.recno(), 1u);
}

TEST_F(TableTest, FiltersLocateAndLoops) {
  Area a = people({"Ann", "Bob", "Cy", "Dee", "Eve"});
  Table& t = ws[a];
  // DEPT runs from 10 to 14 here, so the range keeps the second, third and fourth records.
  t.set_filter("DEPT >= 11 .AND. DEPT <= 13");
  EXPECT_EQ(walk(t), (std::vector<std::string>{"Bob", "Cy", "Dee"}));
  t.go_bottom();
  EXPECT_EQ(t.get_string("EMP_NO"), "0004");
  t.clear_filter();
  // The comparison stops at the length of the right-hand text, so NAME = 'B' holds for "Bob" with
  // its padding. The condition picks Bob and Dee.
  engine::Expr cond = t.compile("UPPER(NAME) = 'D' .OR. NAME = 'B'");
  ASSERT_TRUE(t.locate(cond));
  EXPECT_EQ(t.recno(), 2u);
  ASSERT_TRUE(t.locate_next(cond));
  EXPECT_EQ(t.recno(), 4u);
  // A failed search leaves the table at the end of the file with found() false, not on the last
  // match.
  EXPECT_FALSE(t.locate_next(cond));
  EXPECT_TRUE(t.eof());
  EXPECT_FALSE(t.found());
  Decimal sum;
  engine::Expr even = t.compile("DEPT % 2 = 0");
  // The table stands at the end of the file at this point, yet three records are visited, so the
  // loop starts from the top by itself.
  size_t n = t.for_each([&] { sum += t.get_number("DEPT"); }, &even);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(sum, Decimal(10 + 12 + 14));
  // A filter must give a logical value; a numeric expression is refused when it is set, not when a
  // record is read.
  EXPECT_THROW(t.set_filter("DEPT + 1"), engine::RtError);
}

TEST_F(TableTest, PackAndZapNeedTheTableAlone) {
  Area a = people({"a", "b", "c", "d", "e"});
  Table& t = ws[a];
  for (uint32_t r : {1u, 3u, 5u}) {
    t.go_to(r);
    t.delete_record();
  }
  // Records 2 and 4 move down to 1 and 2, and the file shrinks to 225 + 2 * 39 + 1 = 304 bytes.
  t.pack();
  EXPECT_EQ(t.reccount(), 2u);
  EXPECT_EQ(walk(t), (std::vector<std::string>{"b", "d"}));
  std::string bytes = read_file(t.path());
  EXPECT_EQ(bytes.size(), 32 + 32 * 6 + 1 + 2 * t.record_len() + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  t.zap();
  EXPECT_EQ(t.reccount(), 0u);
  // Header and end-of-file mark remain, 226 bytes, so the structure outlives its records.
  EXPECT_EQ(read_file(t.path()).size(), 32 + 32 * 6 + 1 + 1u);
  ASSERT_TRUE(t.append_blank());
  EXPECT_EQ(t.recno(), 1u);

  // Needs a file name of its own, because "people" is still open exclusively in the first area.
  Area s = people({"x"}, OpenMode::Shared, "shared");
  try {
    ws[s].pack();
    FAIL();
  } catch (const engine::RtError& e) {
    EXPECT_EQ(e.subCode, engine::SUB_EXCLUSIVE);
  }
  EXPECT_THROW(ws[s].zap(), engine::RtError);
}

TEST_F(TableTest, CopiesStructureAndRecords) {
  Area a = people({"Ann", "Bob", "Cy", "Dee"});
  Table& t = ws[a];
  t.go_to(2);
  t.delete_record();
  t.go_to(3);
  engine::Expr cond = t.compile("DEPT >= 11");
  EXPECT_EQ(t.copy_to(dir / "copy.dbf", &cond), 2u);  // Bob is deleted, Ann fails the condition
  EXPECT_EQ(t.recno(), 3u);                           // the position is kept
  t.copy_structure(dir / "STRUCT.DBF");

  Table& c = ws[ws.open("copy")];
  EXPECT_EQ(c.reccount(), 2u);
  EXPECT_EQ(walk(c), (std::vector<std::string>{"Cy", "Dee"}));
  EXPECT_EQ(c.layout().size(), kPeople.size());
  Table& s = ws[ws.open("struct")];
  EXPECT_EQ(s.reccount(), 0u);
  // The first 32 bytes are skipped because they hold the record count, 0 in one file and 2 in the
  // other. What follows must match: 6 * 32 + 1 bytes of descriptors and terminator, then straight
  // away the end-of-file mark.
  EXPECT_EQ(read_file(dir / "STRUCT.DBF").substr(32),
            read_file(dir / "copy.dbf").substr(32, 32 * 6 + 1) + "\x1A");
  EXPECT_THROW(t.copy_to(dir / "copy.dbf", nullptr, engine::CreateMode::New), engine::RtError);
}

TEST_F(TableTest, ResolvesNamesIgnoringCaseAndKeepsTheCaseOfNewOnes) {
  ws.create("Abc_Mast", kPeople);
  EXPECT_TRUE(std::ifstream(dir / "Abc_Mast.dbf").good());
  Area a = ws.open("ABC_MAST");
  ASSERT_TRUE(a);
  // The alias comes from the name given to open, in capitals, and not from the spelling on disk.
  EXPECT_EQ(ws.alias(a), "ABC_MAST");
  EXPECT_EQ(ws.area_of("abc_mast"), a);
  EXPECT_THROW(ws.open("abc_mast.DBF"), engine::RtError);  // alias in use
  // The same file can be open twice as long as the aliases differ.
  Area b = ws.open("abc_mast.DBF", "second");
  EXPECT_EQ(b.number(), 2);
  ws.close(a);
  EXPECT_FALSE(ws.is_open(a));
  EXPECT_EQ(ws.open("abc_mast", "third").number(), 1);  // the lowest free area
  EXPECT_THROW(ws.open("missing"), engine::RtError);

  // Relative names are found along the search path too.
  enginetest::TempDir other;
  Table::create(other / "PRTAX.DBF", kPeople);
  // The file lies in a folder that is neither the default one nor on the search path yet, so the
  // same call fails here and succeeds after the push_back.
  EXPECT_THROW(ws.open("prtax"), engine::RtError);
  ws.settings.search_path.push_back(other.path());
  EXPECT_TRUE(ws.open("prtax"));

  // Two files that differ only in case are not guessed between.
  Table::create(dir / "dup.dbf", kPeople);
  Table::create(dir / "DUP.DBF", kPeople);
  // "Dup.Dbf" matches neither file exactly and both when case is ignored, so the open throws. This
  // needs a file system that tells the two spellings apart.
  EXPECT_THROW(ws.open("Dup.Dbf"), engine::RtError);
  EXPECT_TRUE(ws.open("dup.dbf"));  // the exact spelling is fine

  // Creating over a file that exists in another case replaces that file.
  Table::create(dir / "WEBLOG.DBF", kPeople);
  // The returned path is the one really written, which here keeps the spelling already on disk.
  EXPECT_EQ(ws.create("weblog", {{"X", 'C', 1, 0}}), dir / "WEBLOG.DBF");
  EXPECT_FALSE(std::ifstream(dir / "weblog.dbf").good());
}

TEST_F(TableTest, SharedAndExclusiveOpensExcludeEachOtherWithoutWaiting) {
  people({"a"}, OpenMode::Shared);
  ws.close_all();
  Area ex = ws.open("people", "ex", OpenMode::Exclusive);
  ASSERT_TRUE(ex);
  EXPECT_FALSE(ws.neterr());
  Area sh = ws.open("people", "sh", OpenMode::Shared);
  // A conflict over a table in use is reported by an empty area and neterr(), not by an exception;
  // a missing file throws instead. Callers have to check the area before using it.
  EXPECT_FALSE(sh);
  EXPECT_TRUE(ws.neterr());
  ws.close(ex);
  sh = ws.open("people", "sh", OpenMode::Shared);
  ASSERT_TRUE(sh);
  // A successful open clears the flag, so neterr() tells about the latest attempt.
  EXPECT_FALSE(ws.neterr());
  EXPECT_TRUE(ws.open("people", "sh2", OpenMode::Shared));
  EXPECT_FALSE(ws.open("people", "ex", OpenMode::Exclusive));
  EXPECT_TRUE(ws.neterr());
  // Creating over a table in use is refused too.
  EXPECT_THROW(ws.create("people", kPeople), engine::RtError);
}

TEST_F(TableTest, LocksConflictAcrossHandlesAndRereadTheRecord) {
  Area a = people({"Ann", "Bob"}, OpenMode::Shared);
  // Both areas live in one process, so the conflicts below appear only if a lock belongs to its
  // open file. Classic POSIX record locks belong to the process and would let both through.
  Area b = ws.open("people", "other", OpenMode::Shared);
  Table &ta = ws[a], &tb = ws[b];
  ta.go_to(1);
  tb.go_to(1);
  ASSERT_TRUE(ta.lock_record());
  EXPECT_FALSE(tb.lock_record());
  EXPECT_TRUE(tb.lock_record(2));
  ta.put("NAME", Value("Annie"));
  EXPECT_EQ(tb.get_string("NAME"), "Ann         ");  // b still shows what it read
  ta.unlock_all();
  ASSERT_TRUE(tb.lock_record());
  EXPECT_EQ(tb.get_string("NAME"), "Annie       ");  // reread when the lock was granted
  tb.unlock_all();

  // The count is reread under the append lock: b appends after a, not over it.
  ASSERT_TRUE(ta.append_blank());
  EXPECT_EQ(ta.recno(), 3u);
  ASSERT_TRUE(tb.append_blank());
  EXPECT_EQ(tb.recno(), 4u);
  // a appended when the count was 3 and still reports 4, so reccount takes in b's append as well.
  EXPECT_EQ(ta.reccount(), 4u);

  // A held append lock refuses the append and sets the network-error flag.
  int fd = ::open(ta.path().c_str(), O_RDWR);
  ASSERT_TRUE(engine::try_lock(fd, engine::append_lock(ws.settings.locks), true, "x"));
  EXPECT_FALSE(ws.append_blank(a));
  EXPECT_TRUE(ws.neterr());
  ::close(fd);
  EXPECT_TRUE(ws.append_blank(a));
  EXPECT_FALSE(ws.neterr());

  // The whole-file lock excludes record locks and is excluded by them.
  ta.unlock_all();
  tb.unlock_all();
  ASSERT_TRUE(ta.lock_file());
  EXPECT_FALSE(tb.lock_record(1));
  ta.unlock_all();
  ASSERT_TRUE(tb.lock_record(1));
  EXPECT_FALSE(ta.lock_file());
}

TEST_F(TableTest, ReadsAndKeepsHeadersOfOtherWriters) {
  // A Visual FoxPro style header (version 0x30, 263-byte backlink after the
  // terminator) with a binary field type this engine does not interpret.
  std::string h(32 + 2 * 32 + 1 + 263, '\0');
  h[0] = 0x30;
  h[1] = 124;
  h[2] = 5;
  h[3] = 6;
  engine::put_u32(h.data() + 4, 1);
  engine::put_u16(h.data() + 8, static_cast<uint16_t>(h.size()));
  // One flag byte, CODE with 5 and MONEY with 8, so 14 bytes per record.
  engine::put_u16(h.data() + 10, 1 + 5 + 8);
  h[28] = 0x01;
  h[29] = 0x03;
  std::memcpy(h.data() + 32, "CODE", 4);
  h[32 + 11] = 'C';
  h[32 + 16] = 5;
  std::memcpy(h.data() + 64, "MONEY", 5);
  h[64 + 11] = 'Y';
  h[64 + 16] = 8;
  h[96] = 0x0D;
  // The length 8 has to be given because the bytes contain a zero, at which a plain literal would
  // end.
  std::string rec = std::string(" AB12 ") + std::string("\x01\x02\x00\xFF\x10\x20\x30\x40", 8);
  std::string file = h + rec + "\x1A";
  { std::ofstream(dir / "FOX.DBF", std::ios::binary) << file; }

  Area a = ws.open("fox", "", OpenMode::Exclusive);
  Table& t = ws[a];
  EXPECT_EQ(t.version(), 0x30);
  // The header claims an index but the test puts no index file beside the table; the writes below
  // must still go through.
  EXPECT_TRUE(t.has_structural_index_flag());
  EXPECT_EQ(t.get_string("CODE"), "AB12 ");
  EXPECT_EQ(std::string(t.raw(1)), std::string("\x01\x02\x00\xFF\x10\x20\x30\x40", 8));
  t.put("CODE", Value("ZZ"));
  // A field of an uninterpreted type takes exactly its own width: 5 bytes are refused, 8 are
  // stored as they are.
  EXPECT_THROW(t.put("MONEY", Value("short")), engine::RtError);
  t.put("MONEY", Value(std::string("\x09\x08\x07\x06\x05\x04\x03\x02", 8)));
  ASSERT_TRUE(t.append_blank());
  t.copy_structure(dir / "fox2.dbf");
  ws.close_all();
  std::string after = read_file(dir / "FOX.DBF");
  // The low byte of the record count, now 2 after the append. The later checks show that the rest
  // of the header was left alone.
  EXPECT_EQ(after.substr(4, 1), "\x02");
  EXPECT_EQ(after.substr(8, 24), file.substr(8, 24));        // header length, flags, code page kept
  EXPECT_EQ(after.substr(32, h.size() - 32), h.substr(32));  // descriptors and backlink kept
  EXPECT_EQ(after.substr(h.size(), rec.size()), std::string(" ZZ   ") + "\x09\x08\x07\x06\x05\x04\x03\x02");
  std::string copy = read_file(dir / "fox2.dbf");
  EXPECT_EQ(copy[0], 0x30);
  EXPECT_EQ(copy[28], 0x00);  // the copy has no index
  // The copy keeps the backlink area too: 360 header bytes and the end-of-file mark, without
  // records.
  EXPECT_EQ(copy.size(), h.size() + 1);
}

TEST_F(TableTest, WillNotWriteATableWhoseIndexItCannotMaintain) {
  people({"Ann"});
  ws.close_all();
  { std::ofstream(dir / "PEOPLE.CDX") << "an index of another program"; }
  // Has to come before the open, which is when the table meets the index file. Reads then work,
  // while put, append, delete and zap all throw, since a change would leave the index out of step.
  ws.set_index_driver(nullptr);  // no driver for it: the workspace's own would read it
  Table& t = ws[ws.open("people", "", OpenMode::Exclusive)];
  t.go_top();
  EXPECT_EQ(t.get_string("NAME"), "Ann         ");
  EXPECT_THROW(t.put("NAME", Value("Bob")), engine::RtError);
  EXPECT_THROW(t.append_blank(), engine::RtError);
  EXPECT_THROW(t.delete_record(), engine::RtError);
  EXPECT_THROW(t.zap(), engine::RtError);
}

TEST_F(TableTest, RefusesDamagedFilesWithAnError) {
  // In turn: an empty file; ten bytes, too short for the 32-byte header; a header length of 16,
  // smaller than the header itself; and a header length of 65 that matches the file size but whose
  // descriptor is all zeros, so no field accounts for the record length of 5.
  std::string cases[] = {
      std::string(),
      std::string(10, 'x'),
      std::string("\x03\x7c\x01\x01\x01\x00\x00\x00\x10\x00\x05\x00", 12) + std::string(20, '\0'),
      std::string("\x03\x7c\x01\x01\x00\x00\x00\x00\x41\x00\x05\x00", 12) + std::string(53, '\0'),
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "bad" + std::to_string(i++) + ".dbf";
    { std::ofstream(dir / name, std::ios::binary) << c; }
    EXPECT_THROW(ws.open(name), engine::RtError) << name;
  }
  // Indexing with an area in which nothing was opened throws instead of returning a table.
  EXPECT_THROW(ws[Area(9)], engine::RtError);
}

// --- the index plug-in, through an index kept in memory ------------------------------------

class IndexedTest : public TableTest {
 protected:
  // Set before a test opens its first table, so the tables use this driver from the start.
  IndexedTest() { ws.set_index_driver(&driver); }

  std::vector<uint32_t> order_of(Table& t) {
    std::vector<uint32_t> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
    return out;
  }
  std::vector<uint32_t> reverse_order_of(Table& t) {
    std::vector<uint32_t> out;
    // Both ends are tested: bof() stops the loop after the first record, where the position no
    // longer moves, and eof() covers an empty table or scope.
    for (t.go_bottom(); !t.bof() && !t.eof(); t.skip(-1)) out.push_back(t.recno());
    return out;
  }

  enginetest::MemoryIndexDriver driver;
};

TEST_F(IndexedTest, NavigatesSeeksAndScopesInKeyOrder) {
  Area a = people({"smith", "Adams", "Smythe", "jones", "SMITH", "Baker"});
  Table& t = ws[a];
  // The third value is the tag's condition, empty for none, and the fourth makes the order
  // descend, as BYDEPT shows below.
  t.create_tag({"NAMES", "UPPER(NAME)", "", false, false});
  t.create_tag({"DEPT_NAME", "STR(DEPT,4)+UPPER(NAME)", "", false, false});
  t.create_tag({"BYDEPT", "DEPT", "", true, false});
  EXPECT_TRUE(t.has_structural_index_flag());
  EXPECT_EQ(driver.tag(t.path(), "NAMES").info().key_len, 12);
  EXPECT_EQ(driver.tag(t.path(), "DEPT_NAME").info().key_len, 16);

  EXPECT_FALSE(t.set_order("nosuch"));
  EXPECT_EQ(t.order(), "");
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(t.set_order("names"));
  // The keys are capitals, so "smith" and "SMITH" are equal, and equal keys keep record order: 1
  // before 5.
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{2, 6, 4, 1, 5, 3}));
  EXPECT_EQ(reverse_order_of(t), (std::vector<uint32_t>{3, 5, 1, 4, 6, 2}));

  // Prefix and exact seeks.
  EXPECT_TRUE(t.seek(Value("SM")));
  // A seek by prefix stops at the first match in tag order, the SMITH of record 1.
  EXPECT_EQ(t.recno(), 1u);
  EXPECT_TRUE(t.found());
  t.skip();
  EXPECT_EQ(t.recno(), 5u);
  EXPECT_TRUE(t.seek(Value("SMITH"), true));
  EXPECT_FALSE(t.seek(Value("SMI"), true));
  EXPECT_TRUE(t.eof());
  EXPECT_FALSE(t.seek(Value("ZZ")));
  // The next key after "C" would be JONES, but a miss goes to the end of the file.
  EXPECT_FALSE(t.seek(Value("C")));  // no soft seek
  EXPECT_TRUE(t.eof());
  EXPECT_THROW(t.seek(Value(5)), engine::RtError);

  // A goto, then a skip, goes on from the record's place in the order.
  t.go_to(4);
  t.skip();
  EXPECT_EQ(t.recno(), 1u);
  t.skip(-2);
  EXPECT_EQ(t.recno(), 6u);

  // Scopes with prefix semantics on both bounds.
  t.set_scope(Value("B"), Value("SMI"));
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{6, 4, 1, 5}));
  EXPECT_EQ(reverse_order_of(t), (std::vector<uint32_t>{5, 1, 4, 6}));
  EXPECT_FALSE(t.seek(Value("ADAMS")));
  EXPECT_TRUE(t.seek(Value("J")));
  t.set_scope(std::nullopt, Value("B"));
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{2, 6}));
  t.clear_scope();

  // Filters, deleted records, locate and copies follow the order.
  t.go_to(6);
  t.delete_record();
  t.set_filter("DEPT > 10");
  // Record 6 is deleted and record 1 has DEPT 10, so both drop out and the rest keep their key
  // order.
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{2, 4, 5, 3}));
  t.clear_filter();
  engine::Expr cond = t.compile("UPPER(NAME) = 'S'");
  ASSERT_TRUE(t.locate(cond));
  EXPECT_EQ(t.recno(), 1u);
  EXPECT_EQ(t.copy_to(dir / "sorted.dbf"), 5u);
  Table& c = ws[ws.open("sorted")];
  EXPECT_EQ(walk(c), (std::vector<std::string>{"Adams", "jones", "smith", "SMITH", "Smythe"}));

  // Numeric keys in descending order, with a scope in tag order.
  ASSERT_TRUE(t.set_order("BYDEPT"));
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
  EXPECT_TRUE(t.seek(Value(12)));
  EXPECT_EQ(t.recno(), 3u);
  // Bounds follow the direction of the tag: in a descending order the larger value, 13, comes
  // first.
  t.set_scope(Value(13), Value(11));
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{4, 3, 2}));

  ASSERT_TRUE(t.set_order("DEPT_NAME"));
  // The key starts with STR(DEPT,4), so the number must be given with its padding, "  12".
  EXPECT_TRUE(t.seek(Value("  12")));
  EXPECT_EQ(t.recno(), 3u);
}

TEST_F(IndexedTest, KeepsEveryTagRightOnEveryChange) {
  Area a = people({"Cy", "Ann", "Bob"});
  Table& t = ws[a];
  t.create_tag({"names", "UPPER(NAME)", "", false, false});
  t.create_tag({"live", "EMP_NO", "!DELETED()", false, false});
  t.create_tag({"byrec", "DTOS(HIRED)+STR(RECNO(),4)", "", false, false});
  auto& names = driver.tag(t.path(), "NAMES");
  auto& live = driver.tag(t.path(), "LIVE");
  // A baseline, because filling and tagging the table may already have counted updates.
  int updates = driver.stores[t.path()].updates;
  ASSERT_TRUE(t.set_order("NAMES"));

  t.go_to(2);
  t.put("AMT", Value(D("5")));  // no tag reads AMT: no index work
  EXPECT_EQ(driver.stores[t.path()].updates, updates);
  t.put("NAME", Value("Zoe"));
  EXPECT_EQ(names.removes, 1);
  EXPECT_EQ(live.removes, 0);
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{3, 1, 2}));

  t.go_to(3);
  t.delete_record();
  // The tag conditioned on !DELETED() loses its entry, while NAMES keeps all three and the walk
  // hides the deleted record. Recall must put the entry back.
  EXPECT_EQ(live.entries.size(), 2u);
  EXPECT_EQ(names.entries.size(), 3u);
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{1, 2}));
  t.go_to(3);
  t.recall();
  EXPECT_EQ(live.entries.size(), 3u);

  ASSERT_TRUE(t.append_blank());
  EXPECT_EQ(names.entries.front().recno, 4u);  // the blank name sorts first
  EXPECT_EQ(names.entries.front().key.chars, std::string(12, ' '));
  t.put("NAME", Value("Al"));
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{4, 3, 1, 2}));

  t.go_to(1);
  t.delete_record();
  t.pack();  // record numbers change: every tag is rebuilt
  // Zoe, Bob and Al move to 1, 2 and 3 once Cy is packed away, so by name the order is 3, 2, 1.
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{3, 2, 1}));
  auto& byrec = driver.tag(t.path(), "BYREC");
  ASSERT_EQ(byrec.entries.size(), 3u);
  // A blank date gives eight blanks and STR(3,4) gives "   3". The key holds the record number, so
  // a pack that merely dropped entries would leave it wrong.
  EXPECT_EQ(byrec.entries[2].key.chars, "           3");
  t.zap();
  EXPECT_TRUE(names.entries.empty());
  EXPECT_FALSE(driver.stores[t.path()].in_update);

  // Skips go on from a record's place even when it just left the tag.
  ASSERT_TRUE(t.append_blank());
  t.put("EMP_NO", Value("0002"));
  ASSERT_TRUE(t.append_blank());
  t.put("EMP_NO", Value("0001"));
  ASSERT_TRUE(t.append_blank());
  t.put("EMP_NO", Value("0003"));
  ASSERT_TRUE(t.set_order("live"));
  EXPECT_EQ(order_of(t), (std::vector<uint32_t>{2, 1, 3}));
  t.go_to(1);
  t.delete_record();
  // The deleted record has no entry left in the tag, so the skip must go by its key "0002": onward
  // to "0003" in record 3, and back, below, to "0001" in record 2.
  t.skip();
  EXPECT_EQ(t.recno(), 3u);
  t.go_to(1);
  t.skip(-1);
  EXPECT_EQ(t.recno(), 2u);
  t.go_to(1);
  t.recall();

  // Reopened, the tags come back through the driver.
  ws.close_all();
  Table& r = ws[ws.open("people")];
  EXPECT_EQ(r.tag_count(), 3u);
  EXPECT_TRUE(r.set_order("Live"));
  EXPECT_EQ(order_of(r), (std::vector<uint32_t>{2, 1, 3}));
}

TEST_F(IndexedTest, RefusesWritesWhenATagCannotBeEvaluated) {
  Area a = people({"Ann"});
  Table& t = ws[a];
  t.create_tag({"good", "NAME", "", false, false});
  ws.close_all();
  // A tag written by another program with a function this engine does not know.
  engine::TagInfo info;
  info.name = "ODD";
  info.key_expr = "SOUNDEX(NAME)";
  info.key_len = 4;
  // Added while the table is closed, so the tag is met when the table is opened again.
  driver.stores[dir / "people.dbf"].tags.push_back(std::make_unique<enginetest::MemoryTag>(info));

  Table& r = ws[ws.open("people")];
  r.go_top();
  EXPECT_EQ(r.get_string("NAME"), "Ann         ");  // reading still works
  EXPECT_TRUE(r.set_order("good"));
  try {
    // One tag that cannot be evaluated blocks the write, although "good" could be kept up, and the
    // error names both the tag and the function.
    r.put("NAME", Value("x"));
    FAIL();
  } catch (const engine::RtError& e) {
    EXPECT_NE(e.description.find("ODD"), std::string::npos) << e.description;
    EXPECT_NE(e.description.find("SOUNDEX"), std::string::npos) << e.description;
  }
  EXPECT_THROW(r.append_blank(), engine::RtError);
  // A tag that exists but cannot be evaluated throws, while an unknown name just returns false.
  EXPECT_THROW(r.set_order("odd"), engine::RtError);
}

}  // namespace
