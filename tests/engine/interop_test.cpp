// Tables exchanged with an independent DBF implementation (Debian's python3-dbf and
// python3-dbfread under /usr/bin/python3).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "engine/workspace.h"
#include "tests/engine/temp_dir.h"

using engine::Value;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Tries the import in a child process and goes by its exit status. The interpreter is checked
// first, so no command is run where it is missing.
bool has_module(const char* module) {
  std::string cmd = std::string(kPython) + " -c 'import " + module + "' 2>/dev/null";
  return ::access(kPython, X_OK) == 0 && std::system(cmd.c_str()) == 0;
}

// Runs a Python program, returns what it printed.
std::string python(const std::string& program, const enginetest::TempDir& dir) {
  // The program goes through a file, which spares its quotes and line breaks from the shell.
  std::string file = dir / "prog.py";
  FILE* f = std::fopen(file.c_str(), "w");
  std::fputs(program.c_str(), f);
  std::fclose(f);
  std::string out;
  // Error output is merged in, so a traceback appears in the failure message below.
  FILE* p = ::popen((std::string(kPython) + " " + file + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A non-zero exit fails the test but does not stop it; the caller still gets the output.
  EXPECT_EQ(::pclose(p), 0) << out;
  return out;
}

// Python writes three records and marks the third as deleted; the engine then has to find the same
// values, with the file opened by its name in lower case.
TEST(Interop, ReadsATableWrittenByPythonDbf) {
  if (!has_module("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  enginetest::TempDir dir;
  python(
      "import dbf, datetime\n"
      "t = dbf.Table('" +
          (dir / "PYT.DBF") +
          "', 'NAME C(10); AMT N(9,2); ACTIVE L; HIRED D; DEPT N(4,0)',"
          " dbf_type='db3')\n"
          "t.open(mode=dbf.READ_WRITE)\n"
          "t.append(('Smith', 1234.5, True, datetime.date(2024,1,15), 12))\n"
          "t.append(('Jones', -0.75, False, None, 7))\n"
          "t.append(('Gone', 1, True, datetime.date(1999,12,31), 1))\n"
          "with t[2] as r: dbf.delete(r)\n"
          "t.close()\n",
      dir);
  engine::Workspace ws;
  ws.settings.default_folder = dir.path();
  engine::Table& t = ws[ws.open("pyt")];
  // The deleted record still counts, although the walk below does not stop on it.
  EXPECT_EQ(t.reccount(), 3u);
  ASSERT_EQ(t.fields().size(), 5u);
  t.go_top();
  // Character values come back padded to the field's width, here 10.
  EXPECT_EQ(t.get_string("NAME"), "Smith     ");
  EXPECT_EQ(t.get_number("AMT").to_string(), "1234.50");
  EXPECT_TRUE(t.get_logical("ACTIVE"));
  EXPECT_EQ(t.get_date("HIRED").dtos(), "20240115");
  EXPECT_EQ(t.get_number("DEPT"), engine::Decimal(12));
  t.skip();
  EXPECT_EQ(t.get_number("AMT").to_string(), "-0.75");
  EXPECT_FALSE(t.get_logical("ACTIVE"));
  // Python's None was stored as an empty date, which reads as blank and not as an error.
  EXPECT_TRUE(t.get_date("HIRED").blank());
  t.skip();
  EXPECT_TRUE(t.eof());  // the third is deleted
  // Deleted records are hidden by default, which is why the walk ended after the second. Changing
  // the setting affects the table that is already open.
  ws.settings.deleted_hidden = false;
  t.go_to(3);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(t.get_string("NAME"), "Gone      ");
}

TEST(Interop, WritesATableThatPythonReadsBack) {
  // Both modules are needed, since the one program below reads the file with each of them.
  if (!has_module("dbfread") || !has_module("dbf")) GTEST_SKIP() << "python3-dbfread or python3-dbf missing";
  enginetest::TempDir dir;
  engine::Workspace ws;
  ws.settings.default_folder = dir.path();
  ws.create("OURS", {{"NAME", 'C', 10, 0},
                     {"AMT", 'N', 9, 2},
                     {"ACTIVE", 'L', 1, 0},
                     {"HIRED", 'D', 8, 0},
                     {"RATE", 'N', 7, 4}});
  engine::Area a = ws.open("ours", "", engine::OpenMode::Exclusive);
  engine::Table& t = ws[a];
  ASSERT_TRUE(t.append_blank());
  t.put("NAME", Value("Smith"));
  // The field has two decimals, so this is stored rounded as 46.88, the value expected from
  // Python.
  t.put("AMT", Value(*engine::Decimal::parse("46.875")));
  t.put("ACTIVE", Value(true));
  t.put("HIRED", Value(engine::Date::from_ymd(2024, 2, 29)));
  t.put("RATE", Value(*engine::Decimal::parse("0.0765")));
  ASSERT_TRUE(t.append_blank());
  t.put("NAME", Value("Deleted"));
  // Deleting only marks the record: it stays in the file, and Python lists it as deleted among
  // three.
  t.delete_record();
  // Only AMT is filled in, so the other fields stay blank and must be read as an empty string or
  // None.
  ASSERT_TRUE(t.append_blank());
  t.put("AMT", Value(*engine::Decimal::parse("-12")));
  // Has to come before Python runs, so that the records are in the file and the exclusive use of
  // it has ended.
  ws.close_all();

  std::string out = python(
      "import dbfread, dbf\n"
      "t = dbfread.DBF('" +
          (dir / "OURS.dbf") +
          "', load=True)\n"
          "for r in t.records: print(repr(r['NAME']), r['AMT'], r['ACTIVE'], r['HIRED'], r['RATE'])\n"
          "print('deleted', [r['NAME'] for r in t.deleted])\n"
          "d = dbf.Table('" +
          (dir / "OURS.dbf") +
          "')\n"
          "d.open()\n"
          "print('dbf', len(d), [dbf.is_deleted(r) for r in d])\n"
          "d.close()\n",
      dir);
  EXPECT_EQ(out,
            "'Smith' 46.88 True 2024-02-29 0.0765\n"
            "'' -12.0 None None None\n"
            "deleted ['Deleted']\n"
            "dbf 3 [False, True, False]\n");
}

}  // namespace
