// The export file and the submission on a current payroll on disk. Every export is read
// back with python3-dbfread: its field descriptors against the current payroll's, the
// index flag, the record count, the end-of-file byte and the records.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/text.h"
#include "payroll/batchsend.h"
#include "payroll/exportfile.h"
#include "tests/harness/cgi_harness.h"
#include "tests/payroll/grid_fixture.h"
#include "tests/payroll/read_export.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;
using test::D;

using test::read_back;
using test::ReadBack;

std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class Export : public test::GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    add(areas.NCOMPANY, {{"USEDEPTS", true}, {"TYPE2", "M"}, {"TYPE3", "I"}});
    employee("0101", "ANN", {{"DEPT", 1}, {"PAYRATE", D("10")}});
    employee("0102", "BOB", {{"DEPT", 3}, {"PAYRATE", D("20")}});
    employee("0103", "CID", {{"DEPT", 3}, {"PAYRATE", D("30")}});
    employee("0104", "DEB", {{"DEPT", 1}, {"PAYTYPE", "S"}, {"PAYRATE", D("2000")}});
  }

  uint32_t paycheck(const char* emp, const char* name, int dept, test::Fields more = {}) {
    uint32_t r = add(areas.N_TEXT, {{"EMP_NO", emp},
                                    {"NAME", name},
                                    {"DEPT", dept},
                                    {"SSNO", std::string("1") + emp + "-00-0000"},
                                    {"DATE", "06/15/25"},
                                    {"PRD_END", "06/14/25"},
                                    {"PRD_BGN", "06/08/25"},
                                    {"PERIOD", "W"},
                                    {"PAYTYPE", "H"},
                                    {"PAYRATE", D("10")},
                                    {"HOURS", D("40")}});
    engine::Table& t = text();
    t.go_to(r);
    EXPECT_TRUE(t.lock_record());
    for (const auto& [n, v] : more) t.put(n, v);
    t.unlock_all();
    return r;
  }

  SubmitResult submit(const char* method = "A") {
    SubmitRequest req;
    req.code = "ABC";
    req.method = method;
    return submit_payroll(*tables, tables->company(), req);
  }

  std::string path(const std::string& name) const { return dir.path() + "/" + name; }
  size_t live_rows() { return rows().size(); }

  // Nothing but the tables and the exports: no temporary file was left behind.
  void expect_no_temp_files() {
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  }
};

TEST_F(Export, ANewExportHoldsEveryPaycheckInTheStructureOfTheCurrentPayroll) {
  paycheck("0101", "ANN", 1, {{"HRSOT", D("2.5")}, {"DED2", D("15")}, {"DED3", D("1")}});
  paycheck("0102", "BOB", 3, {{"PAYRATE", D("12.50")}});
  paycheck("0104", "DEB", 1,
           {{"PAYTYPE", "S"}, {"REGPAY", D("2000")}, {"HOURS", D("80")}, {"PAYRATE", D("2000")}});

  SubmitResult r = submit("B");
  ASSERT_EQ(r.outcome, SubmitOutcome::Submitted) << r.problem;
  EXPECT_EQ(r.name, "ABC_0615.RDY");
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(live_rows(), 0u);
  expect_no_temp_files();

  const std::string rdy = path("ABC_0615.RDY");
  ReadBack b = read_back(rdy, text().path());
  EXPECT_EQ(b.fields, b.source);
  EXPECT_EQ(b.flag, 0);
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(b.read, 3);
  EXPECT_EQ(b.last, "1a");
  // The descriptors are the current payroll's, byte for byte.
  std::string src = file_bytes(text().path()), out = file_bytes(rdy);
  size_t header = static_cast<unsigned char>(src[8]) | static_cast<unsigned char>(src[9]) << 8;
  EXPECT_EQ(out.substr(32, header - 32), src.substr(32, header - 32));
  EXPECT_EQ(out[0], src[0]);
  EXPECT_EQ(out[29], src[29]);
  EXPECT_EQ(src[28] & 1, 1);  // the current payroll has its index; the export has none

  // Recomputed by the export's rules, line layout: the master's rates.
  const auto& ann = b.of("0101");
  EXPECT_EQ(ann.at("REGPAY"), "400.00");
  EXPECT_EQ(ann.at("OTRATE"), "15.000");
  EXPECT_EQ(ann.at("OTPAY"), "37.50");
  EXPECT_EQ(ann.at("GROSS"), "438.50");  // the "I" deduction is added, the "M" one is not
  EXPECT_EQ(ann.at("DATE"), "06/15/25");
  EXPECT_EQ(b.of("0102").at("PAYRATE"), "20.000");
  EXPECT_EQ(b.of("0102").at("REGPAY"), "800.00");
  EXPECT_EQ(b.of("0104").at("REGPAY"), "2000.00");  // a salary is not multiplied by hours
  EXPECT_EQ(b.of("0104").at("GROSS"), "2000.00");

  EXPECT_EQ(r.totals.paychecks, 3);
  EXPECT_EQ(r.totals.TGROSS, D("3238.50"));
  EXPECT_EQ(r.totals.THOURS, D("160"));
}

// A hand-written check goes out with the gross, taxes and net pay of the amounts it
// holds, vacation pay included; its withholding as entered; its memo amount (slot 2)
// taxed but not taken off the check.
TEST_F(Export, TerminationChecksGoToTheMFileWithTheTaxesOfTheirAmounts) {
  paycheck("0101", "ANN", 1,
           {{"FORCHECK", "X"},
            {"REGPAY", D("400")},
            {"VAC", D("20")},
            {"DED2", D("25")},
            {"GROSS", D("412.34")},  // as an older page left them
            {"NETPAY", D("300.01")},
            {"MANUALPAY", D("300.01")},
            {"FICA", D("25.56")},
            {"MDCARE", D("5.98")},
            {"SDI", D("3.71")},
            {"ST_WH", D("10")},
            {"US_WH", D("40")},
            {"OTRATE", D("11")}});
  paycheck("0102", "BOB", 3, {{"REGPAY", D("100")}, {"TIPS", D("5")}});

  SubmitResult r = submit("C");
  ASSERT_EQ(r.outcome, SubmitOutcome::Submitted) << r.problem;
  EXPECT_EQ(r.name, "ABC_0615M.RDY");
  EXPECT_FALSE(fs::exists(path("ABC_0615.RDY")));
  ReadBack b = read_back(path("ABC_0615M.RDY"), text().path());
  EXPECT_EQ(b.count, 2);
  const auto& ann = b.of("0101");
  // Taxable wages 445.00 (the memo amount in them): FICA 27.59, Medicare 6.45, SDI 4.01;
  // net 420.00 - 38.05 - 50.00.
  for (auto [field, value] : {std::pair{"GROSS", "420.00"},
                              {"NETPAY", "331.95"},
                              {"MANUALPAY", "331.95"},
                              {"FICA", "27.59"},
                              {"MDCARE", "6.45"},
                              {"SDI", "4.01"},
                              {"ST_WH", "10.00"},
                              {"US_WH", "40.00"},
                              {"OTRATE", "15.000"},  // the preparation's rate
                              {"FORCHECK", "X"}})
    EXPECT_EQ(ann.at(field), value) << field;
  EXPECT_EQ(b.of("0102").at("GROSS"), "105.00");  // the preparation's gross, tips in it: no gross pass
  EXPECT_EQ(r.totals.TGROSS, Decimal());          // and no totals
  EXPECT_EQ(r.totals.paychecks, 0);
}

TEST_F(Export, ASecondSubmissionOfThePayDateMergesByEmployee) {
  paycheck("0101", "ANN", 1, {{"HOURS", D("10")}});
  paycheck("0102", "BOB", 3,
           {{"FORCHECK", "X"}, {"NETPAY", D("50")}, {"FICA", D("3")}, {"COMMENT", "FIRST"}});
  ASSERT_EQ(submit().outcome, SubmitOutcome::Submitted);
  // The manual check went out with the net pay of its 400.00.
  const std::string bob_net = read_back(path("ABC_0615.RDY"), text().path()).of("0102").at("NETPAY");
  EXPECT_EQ(bob_net, "365.80");

  // The next payroll of the same date: BOB again (renamed and moved in the master since,
  // no manual check now), CID new, ANN as a manual check.
  engine::Table& m = mast();
  m.set_order("emp_no");
  ASSERT_TRUE(m.seek(engine::Value("0102"), true));
  ASSERT_TRUE(m.lock_record());
  m.put("NAME", engine::Value("ROBERT"));
  m.put("DEPT", engine::Value(1));
  m.unlock_all();
  paycheck("0102", "ROBERT", 1, {{"HOURS", D("20")}, {"COMMENT", "SECOND"}});
  paycheck("0103", "CID", 3, {{"HOURS", D("1")}});
  paycheck("0101", "ANN", 1, {{"FORCHECK", "X"}, {"NETPAY", D("77")}, {"GROSS", D("99")}});
  SubmitResult r = submit();
  ASSERT_EQ(r.outcome, SubmitOutcome::Submitted) << r.problem;
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(live_rows(), 0u);
  expect_no_temp_files();

  ReadBack b = read_back(path("ABC_0615.RDY"), text().path());
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(b.fields, b.source);
  EXPECT_EQ(b.last, "1a");
  const auto& bob = b.of("0102");
  EXPECT_EQ(bob.at("NAME"), "BOB");  // who it is stays as first exported
  EXPECT_EQ(bob.at("DEPT"), "3");
  EXPECT_EQ(bob.at("COMMENT"), "FIRST");  // never merged
  EXPECT_EQ(bob.at("HOURS"), "20.00");    // the pay fields are the new ones
  EXPECT_EQ(bob.at("REGPAY"), "200.00");
  EXPECT_EQ(bob.at("NETPAY"), bob_net);  // not a manual check now: the taxes stay
  EXPECT_EQ(bob.at("FORCHECK"), "X");
  const auto& ann = b.of("0101");
  EXPECT_EQ(ann.at("NETPAY"), "365.80");  // a manual check brings its own, of its amounts
  EXPECT_EQ(ann.at("GROSS"), "400.00");
  EXPECT_EQ(ann.at("FORCHECK"), "X");
  EXPECT_EQ(b.of("0103").at("NAME"), "CID");
  EXPECT_EQ(b.of("0103").at("REGPAY"), "10.00");
}

TEST_F(Export, NoPaycheckOrNoPayDateWritesNothing) {
  EXPECT_EQ(submit().outcome, SubmitOutcome::WrongName);
  paycheck("0101", "ANN", 1, {{"DATE", ""}});
  SubmitResult r = submit();
  EXPECT_EQ(r.outcome, SubmitOutcome::WrongName);
  EXPECT_EQ(r.name, "ABC_    .RDY");
  EXPECT_EQ(live_rows(), 1u);
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".RDY"), std::string::npos) << e.path();
}

TEST_F(Export, AnExportThatCannotBeWrittenLeavesThePayrollAsItWas) {
  paycheck("0101", "ANN", 1, {{"HRSOT", D("1")}});
  paycheck("0102", "BOB", 3);
  const std::vector<Paycheck> before = rows();

  // Something that is not a file holds the export's name.
  fs::create_directory(path("ABC_0615.RDY"));
  SubmitResult r = submit("B");
  EXPECT_EQ(r.outcome, SubmitOutcome::Failed);
  EXPECT_EQ(r.written, 0);
  std::vector<Paycheck> after = rows();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].regpay, before[i].regpay);  // not even the recomputation was stored
    EXPECT_EQ(after[i].otrate, before[i].otrate);
    EXPECT_EQ(after[i].payrate, before[i].payrate);
  }
  expect_no_temp_files();

  // A value the export's field cannot hold: nothing is written or removed.
  fs::remove(path("ABC_0615.RDY"));
  paycheck("0103", "CID", 3, {{"HOURS", D("9999")}, {"PAYRATE", D("999")}});
  r = submit();
  EXPECT_EQ(r.outcome, SubmitOutcome::Failed);
  EXPECT_NE(r.problem.find("CID"), std::string::npos) << r.problem;
  EXPECT_FALSE(fs::exists(path("ABC_0615.RDY")));
  EXPECT_EQ(live_rows(), 3u);
  expect_no_temp_files();
}

TEST_F(Export, AnExportHeldByTheDesktopIsNotTouched) {
  paycheck("0101", "ANN", 1);
  ASSERT_EQ(submit().outcome, SubmitOutcome::Submitted);
  const std::string rdy = path("ABC_0615.RDY");
  const std::string first = file_bytes(rdy);
  paycheck("0102", "BOB", 3);

  auto desktop = engine::Table::open(rdy, engine::OpenMode::Exclusive, ws.settings, nullptr);
  ASSERT_TRUE(desktop);
  EXPECT_EQ(submit().outcome, SubmitOutcome::CannotOpen);
  desktop.reset();
  EXPECT_EQ(file_bytes(rdy), first);
  EXPECT_EQ(live_rows(), 1u);

  // A reader holding a record of it: the merge needs the whole file.
  auto reader = engine::Table::open(rdy, engine::OpenMode::Shared, ws.settings, nullptr);
  reader->go_to(1);
  ASSERT_TRUE(reader->lock_record());
  EXPECT_EQ(submit().outcome, SubmitOutcome::CannotOpen);
  reader.reset();
  EXPECT_EQ(submit().outcome, SubmitOutcome::Submitted);
  EXPECT_EQ(read_back(rdy, text().path()).count, 2);
}

TEST_F(Export, APayrollWhosePaychecksAreAllHeldSaysWhichAndWhy) {
  uint32_t ann = paycheck("0101", "ANN", 1), bob = paycheck("0102", "BOB", 3);
  auto other = engine::Table::open(text().path(), engine::OpenMode::Shared, ws.settings, &driver);
  for (uint32_t rec : {ann, bob}) {
    other->go_to(rec);
    ASSERT_TRUE(other->lock_record());
  }
  SubmitResult r = submit();
  EXPECT_EQ(r.outcome, SubmitOutcome::Failed);
  EXPECT_EQ(r.written, 0);
  ASSERT_EQ(r.left.size(), 2u);
  EXPECT_EQ(r.left[0].name, "ANN");
  EXPECT_EQ(r.left[1].name, "BOB");
  EXPECT_EQ(r.left[1].because, LeftBecause::InUse);
  EXPECT_EQ(live_rows(), 2u);
  EXPECT_FALSE(fs::exists(path("ABC_0615.RDY")));
}

TEST_F(Export, APayrollHeldByAnotherProgramIsWaitedForOnceAndNothingIsSubmitted) {
  paycheck("0101", "ANN", 1);
  paycheck("0102", "BOB", 3);
  paycheck("0103", "CID", 3);
  int sleeps = 0;
  tables->sleep = [&](double) { ++sleeps; };
  auto desktop = other_handle();
  ASSERT_TRUE(desktop->lock_file());
  SubmitResult r = submit();
  EXPECT_EQ(sleeps, 6);  // one wait, not one per paycheck and round
  EXPECT_EQ(r.outcome, SubmitOutcome::Failed);
  EXPECT_EQ(r.written, 0);
  EXPECT_TRUE(r.payroll_held);
  EXPECT_EQ(left_out_lines(r), std::vector<std::string>{
                                   "The payroll is in use by another program. 3 paycheck(s) are still in the "
                                   "current payroll: ANN, BOB, CID. Please submit them again."});
  EXPECT_EQ(live_rows(), 3u);
  EXPECT_FALSE(fs::exists(path("ABC_0615.RDY")));
}

TEST_F(Export, APaycheckHeldByAnotherUserStaysInThePayroll) {
  paycheck("0101", "ANN", 1);
  uint32_t bob = paycheck("0102", "BOB", 3);
  paycheck("0103", "CID", 3);
  auto other = engine::Table::open(text().path(), engine::OpenMode::Shared, ws.settings, &driver);
  other->go_to(bob);
  ASSERT_TRUE(other->lock_record());

  int sleeps = 0;
  tables->sleep = [&](double) { ++sleeps; };
  SubmitResult r = submit();
  EXPECT_EQ(sleeps, 6);  // the second try at the end does not wait again
  ASSERT_EQ(r.outcome, SubmitOutcome::Submitted);
  EXPECT_EQ(r.written, 2);
  ASSERT_EQ(r.left.size(), 1u);
  EXPECT_EQ(r.left[0].name, "BOB");
  EXPECT_EQ(r.left[0].because, LeftBecause::InUse);
  EXPECT_EQ(left_out_lines(r),
            std::vector<std::string>{"1 paycheck(s) were in use by another user and are still "
                                     "in the current payroll: BOB. Please submit them again."});
  ASSERT_EQ(live_rows(), 1u);
  EXPECT_EQ(framework::trim_right(rows()[0].name), "BOB");

  other->unlock_all();
  r = submit();
  ASSERT_EQ(r.outcome, SubmitOutcome::Submitted);
  EXPECT_EQ(live_rows(), 0u);
  ReadBack b = read_back(path("ABC_0615.RDY"), text().path());
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(b.of("0102").at("REGPAY"), "400.00");
}

TEST(ExportNames, BuiltCheckedAndFound) {
  EXPECT_EQ(export_file_name("ABC", "06/15/25", false), "ABC_0615.RDY");
  EXPECT_EQ(export_file_name("abc", "06/15/25", true), "ABC_0615M.RDY");
  EXPECT_EQ(export_file_name("ABC", "", false), "ABC_    .RDY");
  struct Case {
    const char* posted;
    const char* canonical;  // "" : refused
  } cases[] = {
      {"ABC_0615.RDY", "ABC_0615.RDY"},
      {"abc_0615m.rdy", "ABC_0615M.RDY"},
      {" ABC_0615.RDY ", "ABC_0615.RDY"},
      {"XYZ_0615.RDY", ""},
      {"../ABC_0615.RDY", ""},
      {"ABC_0615.RDY.bak", ""},
      {"ABC_061.RDY", ""},
      {"ABC_06a5.RDY", ""},
      {"ABC_0615X.RDY", ""},
      {"ABC/0615.RDY", ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> n = canonical_export_name(c.posted, "ABC");
    EXPECT_EQ(n.value_or(""), c.canonical) << c.posted;
  }

  enginetest::TempDir d;
  std::ofstream(d / "abc_0615.rdy") << "x";
  fs::create_directory(d / "ABC_0616.RDY");
  fs::create_symlink(d / "abc_0615.rdy", d / "ABC_0617.RDY");
  EXPECT_EQ(find_export(d.path(), "ABC_0615.RDY").value_or(""), d / "abc_0615.rdy");
  EXPECT_FALSE(find_export(d.path(), "ABC_0616.RDY"));  // a folder
  EXPECT_FALSE(find_export(d.path(), "ABC_0617.RDY"));  // a link
  EXPECT_FALSE(find_export(d.path(), "ABC_0618.RDY"));
}

}  // namespace
}  // namespace payroll
