// The payroll grid program and the chooser run through the CGI harness in an
// installation laid out here on a generated data folder (company ABC: departments 1, 2
// and 15, tips, meals): the first visit creates the rows, saves store what is posted and
// nothing else, a row locked by another process is reported and left alone, the
// previous payroll keeps a new pay date out, rights and departments are checked on the
// server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/workspace.h"
#include "framework/text.h"
#include "payroll/paycalc.h"
#include "payroll/paycheck.h"
#include "tests/harness/cgi_harness.h"
#include "tests/payroll/grid_e2e.h"
#include "tests/proof/same_signin.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;
using proof::PageStateFields;

class Wagesheet : public test::GridE2e {
 protected:
  Wagesheet() : GridE2e("wagesheet") {}
  static void SetUpTestSuite() { make_master("wagesheet-data"); }
  static void TearDownTestSuite() { drop_master(); }

  static std::string query(const PageStateFields& f, const std::string& method,
                           const std::string& filter = "A", const std::string& paydate = "01/22/2026") {
    return common::page_state_query(f, {"F", paydate, "01/18/26", "01/12/26", filter, "F", method});
  }
  // A post of the grid's form: the page state and the grid's hidden fields, then `more`.
  static harness::CgiRequest post(const PageStateFields& f, const std::string& method,
                                  std::vector<harness::Field> more, const std::string& records = "4") {
    harness::CgiRequest r;
    r.method = "POST";
    r.executable_path = "/exes/dlls26/wagesheet.dll";
    r.form = {{"xxUname", f.xxUname},     {"xxUpass", f.xxUpass},    {"hregister", "1"},
              {"haddendum", "ABC"},       {"hcompany", f.hcompany},  {"hrecords", records},
              {"hfilter", "A"},           {"hworkdate", "01/22/26"}, {"henddate", "01/18/26"},
              {"hstartdate", "01/12/26"}, {"cMethod", method}};
    r.form.insert(r.form.end(), more.begin(), more.end());
    return r;
  }

  harness::CgiResult run(const std::string& program, const harness::CgiRequest& req) {
    return test::run_in_site(root_, program, req);
  }
  harness::CgiResult grid(const harness::CgiRequest& req) { return run(WAGESHEET_PROGRAM, req); }

  // The paychecks as the table holds them, in record order.
  std::vector<Paycheck> rows() { return test::read_paychecks(data(), "ABC", true); }
  Paycheck row(const std::string& empNo) {
    for (const Paycheck& p : rows())
      if (p.emp_no == empNo && framework::trim_right(p.myserial).empty()) return p;
    ADD_FAILURE() << "no paycheck of " << empNo;
    return {};
  }

  // Every field of the blank-serial paycheck of `empNo` as stored, to tell "nothing changed".
  std::string snapshot(const std::string& empNo) {
    engine::Workspace ws;
    common::set_engine_defaults(ws);
    ws.settings.default_folder = data();
    engine::Table& t = ws[ws.open("ABC_TEXT")];
    for (t.go_top(); !t.eof(); t.skip()) {
      if (t.get_string("EMP_NO") != empNo || !framework::trim_right(t.get_string("MYSERIAL")).empty())
        continue;
      std::string all;
      for (size_t i = 0; i < t.fields().size(); ++i) all += std::string(t.raw(i)) + "|";
      return all;
    }
    ADD_FAILURE() << "no paycheck of " << empNo;
    return {};
  }

  // Changes the master record of `empNo` before the grid sees it.
  void set_master(const std::string& empNo,
                  const std::vector<std::pair<std::string, engine::Value>>& fields) {
    ASSERT_TRUE(test::put_employee_fields(data(), "ABC_MAST", empNo, fields));
  }

  // A check's net from its own figures, with ABC's deduction kinds: 401K (1), MEDICAL (4)
  // and GARNISH (5) come off it; UNIFORM (2) is income, in the gross; GTL (3) is a memo.
  static Decimal net_of(const Paycheck& p) {
    return p.gross - p.ded[1] - p.ded[4] - p.ded[5] - p.fica - p.mdcare - p.sdi - p.us_wh - p.st_wh;
  }

  // Back to the generated folder, without a payroll.
  void reset_data() {
    fs::remove_all(root_.file("data"));
    fs::copy(master_->path(), root_.file("data"), fs::copy_options::recursive);
  }
};

TEST_F(Wagesheet, FirstVisitCreatesTheRowsAndASaveStoresExactlyThePost) {
  PageStateFields admin = state("ADMIN");
  harness::CgiResult r = grid(get(query(admin, "B")));
  ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
  // The cookie script comes first, right behind the maker's banner comments.
  size_t script = r.body.find("<!-- Brisca Generated JavaScript Starts Here -->");
  ASSERT_NE(script, std::string::npos);
  EXPECT_EQ(r.body.rfind("-->", script), script - 5) << r.body.substr(0, 300);
  EXPECT_EQ(r.body.substr(0, script).find("<!-- ****"), 2u);  // behind the empty line of body
  // Every active employee of every frequency; the terminated and inactive ones never.
  std::vector<Paycheck> v = rows();
  ASSERT_EQ(v.size(), 6u);
  for (const Paycheck& p : v) {
    EXPECT_NE(p.emp_no, "0107");
    EXPECT_NE(p.emp_no, "0108");
    EXPECT_EQ(p.date, "01/22/26");
  }
  EXPECT_TRUE(has(r, "BAKER, MARY"));
  EXPECT_TRUE(has(r, "NAME=\"Hours0101\" VALUE=\"40.00\""));
  EXPECT_FALSE(has(r, "585-91-6192"));
  EXPECT_FALSE(has(r, "Salary0106"));  // confidential pay stays out of the page

  const Paycheck before = row("0103");
  harness::CgiRequest save = post(admin, "B",
                                  {{"refresh.x", "4"},
                                   {"refresh.y", "9"},
                                   {"Hours0101", "35"},
                                   {"HrsOT0101", "2"},
                                   {"Cash_Tips0101", "12.5"},
                                   {"Chrg_Tips0101", "7.25"},
                                   {"Tips0101", "1"}},
                                  "6");
  r = grid(save);
  Paycheck p = row("0101");
  EXPECT_EQ(p.hours, *Decimal::parse("35"));
  EXPECT_EQ(p.hrsot, *Decimal::parse("2"));
  EXPECT_EQ(p.regpay, *Decimal::parse("1058.75"));  // 35 x 30.25
  EXPECT_EQ(p.otpay, *Decimal::parse("90.75"));     // 2 x 30.25 x 1.5
  EXPECT_EQ(p.tips, *Decimal::parse("19.75"));
  EXPECT_TRUE(has(r, "NAME=\"Hours0101\" VALUE=\"35.00\""));
  // What was not posted is as it was.
  Paycheck other = row("0103");
  EXPECT_EQ(other.hours, before.hours);
  EXPECT_EQ(other.regpay, before.regpay);

  // The same post again changes nothing.
  std::vector<Paycheck> once = rows();
  grid(save);
  std::vector<Paycheck> twice = rows();
  ASSERT_EQ(once.size(), twice.size());
  for (size_t i = 0; i < once.size(); ++i) {
    EXPECT_EQ(once[i].gross, twice[i].gross);
    EXPECT_EQ(once[i].hours, twice[i].hours);
    EXPECT_EQ(once[i].tips, twice[i].tips);
  }
}

TEST_F(Wagesheet, ARowLockedByAnotherProcessIsReportedAndNotWritten) {
  PageStateFields admin = state("ADMIN");
  grid(get(query(admin, "B")));
  engine::Workspace ws;
  common::set_engine_defaults(ws);
  ws.settings.default_folder = data();
  engine::Table& t = ws[ws.open("ABC_TEXT")];
  t.set_order("emp_no");
  ASSERT_TRUE(t.seek(engine::Value("0101"), true));
  ASSERT_TRUE(t.lock_record());
  harness::CgiResult r = grid(post(admin, "B", {{"refresh.x", "1"}, {"Hours0101", "20"}}, "6"));
  EXPECT_TRUE(has(r, "Data NOT saved!")) << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r, "BAKER, MARY (0101)"));
  t.unlock_all();
  EXPECT_EQ(row("0101").hours, *Decimal::parse("40"));
}

// The desktop product holds the whole payroll (its file lock): the page and a save each
// wait for it once and say so; nothing is written.
TEST_F(Wagesheet, APayrollHeldByTheDesktopIsMetOnceAndSaidOnThePage) {
  PageStateFields admin = state("ADMIN");
  grid(get(query(admin, "B")));
  const std::string before = snapshot("0101");
  engine::Workspace ws;
  common::set_engine_defaults(ws);
  ws.settings.default_folder = data();
  engine::Table& t = ws[ws.open("ABC_TEXT")];
  ASSERT_TRUE(t.lock_file());
  // The page only shows the rows (their figures stand as computed): it needs no lock.
  harness::CgiResult r = grid(get(query(admin, "B")));
  EXPECT_FALSE(has(r, "The payroll is in use by another program.")) << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r, "BAKER, MARY"));
  r = grid(post(admin, "B", {{"refresh.x", "1"}, {"Hours0101", "20"}, {"Hours0102", "21"}}, "6"));
  EXPECT_TRUE(has(r, "Data NOT saved!"));
  EXPECT_TRUE(has(r, "The payroll is in use by another program. Not saved: BAKER, MARY (0101)"));
  t.unlock_all();
  EXPECT_EQ(snapshot("0101"), before);
}

// What the grid cannot store is refused by name, and nothing of its row is stored: texts
// that are not numbers and a value too wide for its field; the other rows are saved.
TEST_F(Wagesheet, NumbersThatCannotBeStoredAreRefusedByNameAndTheirRowsKept) {
  PageStateFields admin = state("ADMIN");
  grid(get(query(admin, "B")));
  const std::string mary = snapshot("0101"), second = snapshot("0102"), third = snapshot("0103");
  harness::CgiResult r = grid(post(admin, "B",
                                   {{"refresh.x", "1"},
                                    {"Hours0101", "1e2"},
                                    {"HrsOT0101", "2"},
                                    {"Hours0102", "12.345.6"},
                                    {"HrsOT0103", "999999.99"},
                                    {"Hours0106", "21"}},
                                   "6"));
  EXPECT_TRUE(has(r, "Data NOT saved!")) << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r, "Not a number: BAKER, MARY (0101), field Hours \\x221e2\\x22, ")) << r.body;
  EXPECT_TRUE(has(r, "field Hours \\x2212.345.6\\x22"));
  EXPECT_TRUE(has(r, "A value is too large for its field: GARCIA, ROSA (0103), field "));
  EXPECT_EQ(snapshot("0101"), mary);
  EXPECT_EQ(snapshot("0102"), second);
  EXPECT_EQ(snapshot("0103"), third);
  EXPECT_EQ(row("0106").hours, *Decimal::parse("21"));

  // The detail layout says it in its error box.
  r = grid(post(admin, "A",
                {{"refresh.x", "1"},
                 {"prevempl", "0101"},
                 {"hreperempl", "0101"},
                 {"Hours", "38"},
                 {"Payrate", "3O.25"}}));
  EXPECT_TRUE(has(r, "Data NOT saved")) << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r, "field Payrate"));
  EXPECT_EQ(snapshot("0101"), mary);
}

TEST_F(Wagesheet, PreviousPayrollBlocksANewPayDate) {
  PageStateFields admin = state("ADMIN");
  grid(get(query(admin, "B")));
  size_t n = rows().size();
  harness::CgiResult r = grid(get(query(admin, "B", "A", "01/29/26")));
  EXPECT_TRUE(has(r, "<TITLE>Orlenta, Inc - Previous Payroll Data Exist!</TITLE>"));
  EXPECT_TRUE(has(r, "Previous Payroll data exist!! (01/22/26 01/29/26)"));
  EXPECT_EQ(rows().size(), n);
}

TEST_F(Wagesheet, AnInvalidPayDateIsRefused) {
  PageStateFields admin = state("ADMIN");
  harness::CgiResult r = grid(get(query(admin, "B", "A", "02/30/26")));
  EXPECT_TRUE(has(r, "Invalid pay date: 02/30/26"));
  EXPECT_TRUE(rows().empty());

  // Posted pay dates: the long form is the stored one, so the payroll of 01/22/26 goes on;
  // a date that is not one (and no chooser date behind it) is refused and stores nothing.
  grid(get(query(admin, "B")));
  auto with_date = [&](const std::string& date, const std::string& hours) {
    harness::CgiRequest req = post(admin, "B", {{"refresh.x", "1"}, {"Hours0101", hours}}, "6");
    for (harness::Field& f : req.form)
      if (f.name == "hworkdate") f.value = date;
    return grid(req);
  };
  r = with_date("1/22/2026", "33");
  EXPECT_FALSE(has(r, "Previous Payroll"));
  EXPECT_TRUE(has(r, "Pay Date: 01/22/26"));
  EXPECT_EQ(row("0101").hours, *Decimal::parse("33"));
  const std::string before = snapshot("0101");
  for (const char* bad : {"13/45/26", "01/22", "tomorrow", ""}) {
    r = with_date(bad, "12");
    EXPECT_TRUE(has(r, "Invalid pay date")) << bad;
    EXPECT_EQ(snapshot("0101"), before) << bad;
  }
  for (const Paycheck& p : rows()) EXPECT_EQ(p.date, "01/22/26");
}

TEST_F(Wagesheet, RightsAndDepartmentsAreCheckedOnTheServer) {
  // Rights 1 (reports only) may not enter payroll.
  harness::CgiResult r = grid(get(query(state("REPORTS"), "B")));
  EXPECT_TRUE(has(r, "WRONG IDENTIFICATION"));
  EXPECT_TRUE(rows().empty());

  // ANNA may enter department 1 only.
  PageStateFields anna = state("ANNA");
  r = grid(get(query(anna, "B")));
  std::vector<Paycheck> v = rows();
  ASSERT_EQ(v.size(), 2u);  // 0101 and 0102
  EXPECT_FALSE(has(r, "GARCIA"));
  EXPECT_TRUE(has(r, "You do not have rights to submit the Payroll data!"));
  EXPECT_FALSE(has(r, "NAME=\"batchsend\""));

  // The administrator adds the other departments' paychecks; ANNA's forged post for one
  // of them changes nothing, and her forged submit is refused.
  grid(get(query(state("ADMIN"), "B")));
  Paycheck before = row("0103");
  r = grid(post(anna, "B", {{"batchsend.x", "3"}, {"Hours0103", "1"}, {"ButDel0103.x", "1"}}, "2"));
  EXPECT_EQ(row("0103").hours, before.hours);
  EXPECT_TRUE(has(r, "alert(&#39;You do not have rights to submit the Payroll data!&#39;)"));
  r = grid(post(anna, "A", {{"refresh.x", "3"}, {"prevempl", "0103"}, {"Hours", "1"}}, "2"));
  EXPECT_EQ(row("0103").hours, before.hours);
}

TEST_F(Wagesheet, DetailAndTerminationLayouts) {
  PageStateFields admin = state("ADMIN");
  harness::CgiResult r = grid(get(query(admin, "A")));
  EXPECT_TRUE(has(r, "NAME=\"EmplName\" VALUE=\"BAKER, MARY\"")) << r.body.substr(0, 3000);
  r = grid(post(admin, "A",
                {{"refresh.x", "1"},
                 {"prevempl", "0101"},
                 {"hreperempl", "0101"},
                 {"Hours", "38"},
                 {"Payrate", "30.25"},
                 {"RegPay", "1149.50"}}));
  EXPECT_EQ(row("0101").hours, *Decimal::parse("38"));
  EXPECT_TRUE(has(r, "Data saved"));

  r = grid(post(admin, "C",
                {{"refresh.x", "1"},
                 {"prevempl", "0101"},
                 {"Hours", "10"},
                 {"Payrate", "30.25"},
                 {"RegPay", "1000.00"},
                 {"TOTALGROSS", "1000.00"},
                 {"TOTALNETO", "914.50"}}));
  Paycheck p = row("0101");
  EXPECT_EQ(p.forcheck, "X");
  EXPECT_EQ(p.gross, *Decimal::parse("1000"));
  EXPECT_EQ(p.manualpay, net_of(p));  // not the posted figure
  EXPECT_EQ(p.netpay, net_of(p));
  // The taxes come from the paycheck's taxable wages, whatever the page posted.
  engine::Workspace ws;
  common::set_engine_defaults(ws);
  ws.settings.default_folder = data();
  engine::Table& co = ws[ws.open("ABC_CO")];
  co.go_top();
  TerminationTaxes taxes =
      termination_taxes(p, find_employee(ws[ws.open("ABC_MAST")], "0101"), read_company(co));
  EXPECT_EQ(p.fica, taxes.fica);
  EXPECT_EQ(p.mdcare, taxes.mdcare);
  EXPECT_EQ(p.sdi, taxes.sdi);
  EXPECT_FALSE(p.fica.is_zero());
  EXPECT_TRUE(has(r, "FICA (Gross x 0.0625)"));
}

TEST_F(Wagesheet, EachLayoutCreatesTheRowsAndItsSecondSaveChangesNothing) {
  PageStateFields admin = state("ADMIN");
  struct Case {
    std::string method;
    std::vector<harness::Field> save;
    std::string shown;  // what the page shows of the stored values
  };
  const std::vector<Case> cases = {
      {"B",
       {{"refresh.x", "1"}, {"Hours0101", "36.5"}, {"HrsOT0101", "1"}},
       "NAME=\"Hours0101\" VALUE=\"36.50\""},
      {"A",
       {{"refresh.x", "1"},
        {"prevempl", "0101"},
        {"hreperempl", "0101"},
        {"Hours", "36.5"},
        {"Payrate", "30.25"},
        {"RegPay", "1,104.13"},
        {"oUnits3", "2"},
        {"Rate3", "10"},
        {"Pay3", "20"}},
       "1,104.13"},
      {"C",
       {{"refresh.x", "1"},
        {"prevempl", "0101"},
        {"hreperempl", "0101"},
        {"Hours", "36.5"},
        {"Payrate", "30.25"},
        {"RegPay", "1,104.13"},
        {"TOTALGROSS", "1104.13"},
        {"TOTALNETO", "1002.40"},
        {"FEDWT", "0"}},
       "1,104.13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    reset_data();
    harness::CgiResult r = grid(get(query(admin, c.method)));
    ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
    EXPECT_TRUE(has(r, "<TITLE>Velnor Payroll Data Entry</TITLE>"));
    EXPECT_EQ(rows().size(), 6u);
    const std::string untouched = snapshot("0103");

    r = grid(post(admin, c.method, c.save, "6"));
    EXPECT_TRUE(has(r, c.shown)) << r.body.substr(0, 3000);
    EXPECT_FALSE(has(r, "Data NOT saved"));
    Paycheck p = row("0101");
    EXPECT_EQ(p.hours, *Decimal::parse("36.5"));
    if (c.method != "B") {
      EXPECT_EQ(p.regpay, *Decimal::parse("1104.13"));
    }
    if (c.method == "A") {
      EXPECT_EQ(p.pay[3], *Decimal::parse("20"));
    }
    if (c.method == "C") {
      EXPECT_EQ(p.forcheck, "X");
      EXPECT_EQ(p.netpay, net_of(p));
    }
    EXPECT_EQ(snapshot("0103"), untouched);  // a paycheck the post does not name

    const std::string once = snapshot("0101");
    grid(post(admin, c.method, c.save, "6"));
    EXPECT_EQ(snapshot("0101"), once);
    EXPECT_EQ(rows().size(), 6u);
  }
}

TEST_F(Wagesheet, AmountsAreExactDecimals) {
  PageStateFields admin = state("ADMIN");
  grid(get(query(admin, "B")));
  // 30.25 x 3 x 1.5 = 136.125: half away from zero on the decimal value.
  grid(post(admin, "B", {{"refresh.x", "1"}, {"Hours0101", "40"}, {"HrsOT0101", "3"}}, "6"));
  Paycheck p = row("0101");
  EXPECT_EQ(p.otpay.to_fixed(2), "136.13");
  EXPECT_EQ(p.regpay.to_fixed(2), "1210.00");
  // The detail page stores its amounts as posted; the next line page computes them:
  // 0.5 x 10.05 = 5.025 -> 5.03 (binary floating point gives 5.02).
  grid(post(
      admin, "A",
      {{"refresh.x", "1"}, {"prevempl", "0101"}, {"oUnits3", "0.5"}, {"Rate3", "10.05"}, {"Pay3", "5.02"}}));
  EXPECT_EQ(row("0101").pay[3].to_fixed(2), "5.02");
  harness::CgiResult r = grid(get(query(admin, "B")));
  p = row("0101");
  EXPECT_EQ(p.pay[3].to_fixed(2), "5.03");
  EXPECT_EQ(p.gross, p.regpay + p.otpay + p.tips + p.pay[3] + p.meals + p.noncash + p.ded[2]);
  EXPECT_TRUE(has(r, p.gross.to_fixed(2))) << p.gross.to_fixed(2);
}

TEST_F(Wagesheet, DeductionLimitsOnCreationAndOnEveryStore) {
  // 0101's standing deductions: slot 3 without a limit, slot 4 with 20 of its 500 left,
  // slot 5 with its 500 taken; all fixed amounts.
  set_master("0101", {{"PCNTOF", engine::Value(std::string("P AAA"))},
                      {"DED3", engine::Value(*Decimal::parse("50"))},
                      {"DED4", engine::Value(*Decimal::parse("50"))},
                      {"LMT4", engine::Value(*Decimal::parse("500"))},
                      {"TDATE4", engine::Value(*Decimal::parse("480"))},
                      {"DED5", engine::Value(*Decimal::parse("50"))},
                      {"LMT5", engine::Value(*Decimal::parse("500"))},
                      {"TDATE5", engine::Value(*Decimal::parse("500"))}});
  PageStateFields admin = state("ADMIN");
  harness::CgiResult r = grid(get(query(admin, "A")));
  Paycheck p = row("0101");
  EXPECT_EQ(p.ded[3], *Decimal::parse("50"));
  EXPECT_EQ(p.ded[4], *Decimal::parse("20"));  // what is left of the limit
  EXPECT_EQ(p.ded[5], *Decimal::parse("0"));
  EXPECT_TRUE(has(r, "Limit Exceeded"));

  // The store: a reached limit zeroes the slot, an open one takes a fixed amount in full
  // (uncapped), any other kind keeps what the row holds.
  grid(post(admin, "A",
            {{"refresh.x", "1"},
             {"prevempl", "0101"},
             {"Units3", "10"},
             {"dAmount3", ""},
             {"Units4", "75"},
             {"dAmount4", "A"},
             {"Units5", "30"},
             {"dAmount5", "A"}}));
  p = row("0101");
  EXPECT_EQ(p.ded[3], *Decimal::parse("50"));
  EXPECT_EQ(p.ded[4], *Decimal::parse("75"));
  EXPECT_EQ(p.ded[5], *Decimal::parse("0"));

  // The same rule for the deductions of one paycheck (DedSave, by employee number).
  grid(post(admin, "A",
            {{"DedSave.x", "1"},
             {"hssn", "0101"},
             {"Units4", "60"},
             {"dAmount4", "A"},
             {"Units5", "9"},
             {"dAmount5", "A"}}));
  p = row("0101");
  EXPECT_EQ(p.ded[4], *Decimal::parse("60"));
  EXPECT_EQ(p.ded[5], *Decimal::parse("0"));

  // The termination check takes the deductions as posted for its taxes, then the rule.
  grid(post(admin, "C",
            {{"refresh.x", "1"},
             {"prevempl", "0101"},
             {"Units4", "40"},
             {"dAmount4", "A"},
             {"Units5", "25"},
             {"dAmount5", "A"},
             {"TOTALGROSS", "1000"}}));
  p = row("0101");
  EXPECT_EQ(p.ded[4], *Decimal::parse("40"));
  EXPECT_EQ(p.ded[5], *Decimal::parse("0"));
}

TEST_F(Wagesheet, ForgedPostsOfALimitedUserChangeNothing) {
  grid(get(query(state("ADMIN"), "B")));
  PageStateFields anna = state("ANNA");  // department 1; 0103 is in department 2
  const std::vector<std::pair<std::string, std::vector<harness::Field>>> forged = {
      {"B", {{"refresh.x", "1"}, {"Hours0103", "1"}, {"Salary0103", "9"}, {"Cash_Tips0103", "5"}}},
      {"A", {{"refresh.x", "1"}, {"prevempl", "0103"}, {"Hours", "1"}, {"Units2", "7"}, {"dAmount2", "A"}}},
      {"A", {{"leftover.x", "0"}, {"prevempl", "0103"}, {"Payrate", "99"}}},
      {"C", {{"refresh.x", "1"}, {"prevempl", "0103"}, {"TOTALGROSS", "1"}, {"TOTALNETO", "1"}}},
      {"A", {{"DedSave.x", "1"}, {"hssn", "0103"}, {"Units2", "7"}, {"dAmount2", "A"}}},
      {"B",
       {{"fromwhere", "deductions"},
        {"emp", "0103"},
        {"empserial", "0103"},
        {"Units2", "7"},
        {"dAmount2", "A"}}},
      {"B",
       {{"fromwhere", "sidewage"},
        {"emp", "0103"},
        {"empserial", "0103"},
        {"Units3", "2"},
        {"Rate3", "3"},
        {"Pay11", "9"},
        {"Units16", "4"},
        {"Rate26", "2"}}},
      {"B", {{"ButOth0103.x", "2"}, {"Hours0103", "1"}}},
      {"B", {{"ButDed0103.x", "2"}, {"Hours0103", "1"}}},
      {"B", {{"clearall.x", "2"}, {"Hours0103", "1"}}},
      {"B", {{"batchsend.x", "2"}, {"Hours0103", "1"}}},
  };
  for (const auto& [method, fields] : forged) {
    SCOPED_TRACE(method + " " + fields.front().name);
    const std::string before = snapshot("0103");
    harness::CgiResult r = grid(post(anna, method, fields, "2"));
    EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
    EXPECT_EQ(snapshot("0103"), before);
    EXPECT_FALSE(has(r, "GARCIA, ROSA"));
  }
  EXPECT_EQ(rows().size(), 6u);
}

TEST_F(Wagesheet, EveryLayoutReportsARowLockedByAnotherProcess) {
  PageStateFields admin = state("ADMIN");
  grid(get(query(admin, "A")));
  const std::string before = snapshot("0101");
  const std::vector<std::pair<std::string, std::vector<harness::Field>>> saves = {
      {"A", {{"refresh.x", "1"}, {"prevempl", "0101"}, {"hreperempl", "0101"}, {"Hours", "20"}}},
      {"C",
       {{"refresh.x", "1"},
        {"prevempl", "0101"},
        {"hreperempl", "0101"},
        {"Hours", "20"},
        {"TOTALGROSS", "9"}}},
      {"A", {{"DedSave.x", "1"}, {"hssn", "0101"}, {"Units4", "12"}, {"dAmount4", "A"}}},
  };
  for (const auto& [method, fields] : saves) {
    SCOPED_TRACE(method + " " + fields.front().name);
    std::unique_ptr<test::PayrollHolder> h = hold("0101");
    harness::CgiResult r = grid(post(admin, method, fields, "6"));
    EXPECT_TRUE(has(r, "Another user is working on: BAKER, MARY (0101)")) << r.body.substr(0, 2000);
    EXPECT_FALSE(has(r, "Employee data saved properly"));
    h.reset();
    EXPECT_EQ(snapshot("0101"), before);
  }
}

TEST_F(Wagesheet, ASaveOfAPaycheckThatIsGoneSaysSo) {
  PageStateFields admin = state("ADMIN");
  grid(get(query(admin, "A")));
  for (const char* method : {"A", "C"}) {
    harness::CgiResult r =
        grid(post(admin, method,
                  {{"refresh.x", "1"}, {"prevempl", "0199"}, {"Hours", "20"}, {"TOTALGROSS", "9"}}, "6"));
    EXPECT_TRUE(has(r, "No longer in the payroll: 0199")) << method;
    EXPECT_FALSE(has(r, "Employee data saved properly")) << method;
  }
  // Without a save the grid just shows the first paycheck.
  harness::CgiResult r = grid(post(admin, "A", {{"sortdept.x", "1"}, {"prevempl", "0199"}}, "6"));
  EXPECT_FALSE(has(r, "No longer in the payroll"));
}

TEST_F(Wagesheet, SelectionRowsAndBlankSerialKeysRoundTripThroughAnUrlencodedPost) {
  PageStateFields admin = state("ADMIN");
  grid(get(query(admin, "B")));
  // The employee selection adds a further paycheck of 0101.
  grid(post(admin, "B", {{"hwchar", "w"}, {"Emp0101", "on"}}));
  std::string serial;
  for (const Paycheck& p : rows())
    if (p.emp_no == "0101" && !framework::trim_right(p.myserial).empty())
      serial = framework::trim_right(p.myserial);
  ASSERT_EQ(serial.size(), 23u);

  // A browser's urlencoded post in the content file, keys with and without a serial.
  harness::CgiRequest save =
      post(admin, "B", {{"refresh.x", "1"}, {"Hours0101", "11"}, {"Hours0101" + serial, "22"}}, "7");
  save.form_sections = false;
  grid(save);
  for (const Paycheck& p : rows()) {
    if (p.emp_no != "0101") continue;
    EXPECT_EQ(p.hours, *Decimal::parse(framework::trim_right(p.myserial).empty() ? "11" : "22"));
  }
}

TEST_F(Wagesheet, TheChooserOpensTheGridWithThePayrollQuery) {
  PageStateFields admin = state("ADMIN");
  harness::CgiRequest menu;
  menu.method = "POST";
  menu.executable_path = "/exes/dlls26/Choice.dll";
  menu.form = {{"xxUname", admin.xxUname}, {"xxUpass", admin.xxUpass},   {"hregister", "1"},
               {"haddendum", "ABC"},       {"hcompany", admin.hcompany}, {"hselworkers", "A"}};
  harness::CgiResult r = run(CHOICE_PROGRAM, menu);
  EXPECT_TRUE(has(r, "NAME=\"cPayDate\"")) << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r, "<OPTION VALUE=\"W\" SELECTED>"));  // the company's frequency

  harness::CgiRequest bad = menu;
  bad.form.push_back({"choose.x", "5"});
  bad.form.push_back({"cPayDate", "1/32/26"});
  EXPECT_TRUE(has(run(CHOICE_PROGRAM, bad), "The pay date must be a date"));

  harness::CgiRequest choose = menu;
  for (harness::Field f : std::vector<harness::Field>{{"choose.x", "5"},
                                                      {"cPayDate", "1/22/2026"},
                                                      {"cEndDate", "01/18/26"},
                                                      {"cStartDate", "01/12/26"},
                                                      {"payperiod", "W"},
                                                      {"cMethod", "B"}})
    choose.form.push_back(f);
  r = run(CHOICE_PROGRAM, choose);
  std::string want = "wagesheet.dll?" + query(admin, "B", "W", "01/22/26");
  size_t at = r.body.find("URL=");
  ASSERT_NE(at, std::string::npos) << r.body;
  // The link, as the browser reads it back from the attribute.
  std::string url = r.body.substr(at + 4, r.body.find('"', at) - at - 4);
  for (size_t amp; (amp = url.find("&amp;")) != std::string::npos;) url.replace(amp, 5, "&");
  EXPECT_EQ(proof_test::same_signin(url), proof_test::same_signin(want));
  // It opens the grid: the weekly employees get their paychecks.
  r = grid(get(url.substr(url.find('?') + 1)));
  EXPECT_TRUE(has(r, "BAKER, MARY"));
  EXPECT_EQ(rows().size(), 2u);  // the weekly employees 0101 and 0105
}

}  // namespace
}  // namespace payroll
