// The grid's dialogs through the program (company ABC of the data tool, pay date
// 01/22/26): the deductions and other-pay dialogs with their stores, the add, remove and
// clear confirmations and what they post to the action programs, the payroll list and
// the missing employees. Each store is checked on the table: idempotent on a second
// post, a row another process holds reported and left alone, a value too wide for its
// field refused, a forged post for another department refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/workspace.h"
#include "framework/text.h"
#include "payroll/paycalc.h"
#include "payroll/paycheck.h"
#include "tests/payroll/grid_e2e.h"

namespace payroll {
namespace {

using proof::PageStateFields;
using Fields = std::vector<std::pair<std::string, std::string>>;

class Dialogs : public test::GridE2e {
 protected:
  Dialogs() : GridE2e("dialogs") {}
  static void SetUpTestSuite() { make_master("dialogs-data"); }
  static void TearDownTestSuite() { drop_master(); }

  harness::CgiResult grid(const harness::CgiRequest& req) {
    return test::run_in_site(root_, WAGESHEET_PROGRAM, req);
  }
  // The grid of the line layout, weekly or all frequencies, as the chooser opens it.
  harness::CgiResult open(const PageStateFields& f, const std::string& filter = "A") {
    return grid(
        get(common::page_state_query(f, {"F", "01/22/26", "01/18/26", "01/12/26", filter, "F", "B"})));
  }
  harness::CgiRequest line_post(const PageStateFields& f, std::vector<harness::Field> more,
                                const std::string& filter = "A") {
    harness::CgiRequest r = post(f, "wagesheet", "B", {});
    more.push_back({"hfilter", filter});
    for (const harness::Field& m : more) {
      auto it = std::find_if(r.form.begin(), r.form.end(),
                             [&](const harness::Field& x) { return x.name == m.name; });
      if (it != r.form.end())
        it->value = m.value;
      else
        r.form.push_back(m);
    }
    return r;
  }

  // The paycheck of `empNo` without a serial, as stored.
  Paycheck row(const std::string& empNo) {
    for (const Paycheck& p : test::read_paychecks(data()))
      if (p.emp_no == empNo && framework::trim_right(p.myserial).empty()) return p;
    ADD_FAILURE() << "no paycheck of " << empNo;
    return {};
  }
  // Every field of every paycheck, to tell "nothing changed".
  std::string snapshot() {
    engine::Workspace ws;
    test::use_data(ws, data());
    engine::Table& t = ws[ws.open("ABC_TEXT")];
    std::string all;
    for (t.go_top(); !t.eof(); t.skip()) {
      for (size_t i = 0; i < t.fields().size(); ++i) all += std::string(t.raw(i)) + "|";
      all += t.deleted() ? "*\n" : "\n";
    }
    return all;
  }
  void set_master(const std::string& empNo,
                  const std::vector<std::pair<std::string, engine::Value>>& fields) {
    ASSERT_TRUE(test::put_employee_fields(data(), "ABC_MAST", empNo, fields));
  }
  // BAKER, MARY's GARNISH: 50.00 a check against a limit of 500.00, `toDate` taken.
  void garnish(const char* toDate) {
    set_master("0101", {{"DED5", engine::Value(*Decimal::parse("50"))},
                        {"LMT5", engine::Value(*Decimal::parse("500"))},
                        {"TDATE5", engine::Value(*Decimal::parse(toDate))},
                        {"PCNTOF", engine::Value(std::string("P  AA"))}});
  }
  void set_company(const std::string& field, const engine::Value& value) {
    engine::Workspace ws;
    test::use_data(ws, data());
    engine::Table& t = ws[ws.open("ABC_CO")];
    t.go_top();
    ASSERT_TRUE(t.lock_record());
    t.put(field, value);
    t.unlock_all();
  }
  void remove_master(const std::string& empNo) {
    engine::Workspace ws;
    test::use_data(ws, data());
    engine::Table& t = ws[ws.open("ABC_MAST")];
    t.set_order("emp_no");
    ASSERT_TRUE(t.seek(engine::Value(empNo), true));
    ASSERT_TRUE(t.lock_record());
    t.delete_record();
    t.unlock_all();
  }

  // The hidden fields of the form `name`, in page order; the form's action in `action`.
  static Fields form(const std::string& page, const std::string& name, std::string* action = nullptr) {
    static const std::regex tag(R"re(<FORM METHOD="POST" ACTION="([^"]*)" NAME="([^"]*)">)re");
    static const std::regex hidden(R"re(<INPUT TYPE="hidden" NAME="([^"]*)" VALUE="([^"]*)")re");
    Fields out;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
      if ((*it)[2] != name) continue;
      if (action) *action = (*it)[1];
      size_t from = it->position() + it->length();
      std::string text = page.substr(from, page.find("</FORM>", from) - from);
      for (auto h = std::sregex_iterator(text.begin(), text.end(), hidden); h != std::sregex_iterator(); ++h)
        out.emplace_back((*h)[1], (*h)[2]);
      return out;
    }
    ADD_FAILURE() << "no form " << name;
    return out;
  }
  // The form carries the sign-in: the user and a proof (each page hands on a fresh one).
  static bool signed_in_form(const Fields& f) {
    return value(f, "xxUname") == state("ADMIN").xxUname && value(f, "xxUpass").size() > 20;
  }
  static std::vector<std::string> names(const Fields& f) {
    std::vector<std::string> v;
    for (const auto& [n, value] : f) v.push_back(n);
    return v;
  }
  static std::string value(const Fields& f, const std::string& name) {
    for (const auto& [n, v] : f)
      if (n == name) return v;
    return "(absent)";
  }
  // The value of the input `name` anywhere on the page, or "(absent)".
  static std::string input(const std::string& page, const std::string& name) {
    std::smatch m;
    if (std::regex_search(page, m, std::regex("NAME=\"" + name + "\" VALUE=\"([^\"]*)\""))) return m[1];
    return "(absent)";
  }
  static std::string title(const harness::CgiResult& r) {
    size_t a = r.body.find("<TITLE>"), b = r.body.find("</TITLE>");
    return a == std::string::npos ? std::string() : r.body.substr(a + 7, b - a - 7);
  }
  // What the dialog posts back, as a browser would: its hidden fields, `entered`, a button.
  harness::CgiRequest repost(const std::string& page, const std::string& formName,
                             std::vector<harness::Field> entered, const std::string& button) {
    harness::CgiRequest r;
    r.method = "POST";
    r.executable_path = "/exes/dlls26/wagesheet.dll";
    for (const auto& [n, v] : form(page, formName)) r.form.push_back({n, v});
    r.form.insert(r.form.end(), entered.begin(), entered.end());
    r.form.push_back({button + ".x", "7"});
    r.form.push_back({button + ".y", "7"});
    return r;
  }
};

// ---- the deductions dialog ----

TEST_F(Dialogs, DeductionsDialogShowsTheSlotsAndItsSaveStoresByTheRule) {
  PageStateFields admin = state("ADMIN");
  open(admin);
  // ABC: 401K (D), UNIFORM (I), GTL (M), MEDICAL (D), GARNISH (D). BAKER, MARY has 4 % of
  // gross for her 401K and a standing MEDICAL of 45.00; GARNISH, 50.00 a check, has 20.00
  // of its 500.00 left.
  garnish("480");
  harness::CgiResult r = grid(line_post(admin, {{"ButDed0101.x", "3"}, {"Hours0101", "33"}}));
  ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
  EXPECT_EQ(title(r), "Wagora WEB - Deductions Data");
  EXPECT_TRUE(has(r, "<B>BAKER, MARY</B>"));
  EXPECT_EQ(row("0101").hours, *Decimal::parse("33"));  // the line pre-store ran first
  std::string action;
  Fields f = form(r.body, "deductions", &action);
  EXPECT_EQ(action, "wagesheet.dll");
  EXPECT_EQ(value(f, "fromwhere"), "deductions");
  EXPECT_EQ(value(f, "empserial"), "0101");
  EXPECT_EQ(value(f, "emp"), "0101");
  EXPECT_EQ(value(f, "hssn"), "0101");
  EXPECT_EQ(value(f, "hnewdel"), "F");
  EXPECT_TRUE(signed_in_form(f));
  EXPECT_EQ(value(f, "hstartdate"), "01/12/26");
  // 401K: a percent of gross, shown as its comment and kept; UNIFORM: enter an amount;
  // MEDICAL: the standing amount, posted as it is; GARNISH: what is left of its limit.
  EXPECT_TRUE(has(r, "  4.00% of Gross Pay"));
  EXPECT_EQ(value(f, "Units1"), "4.00");
  EXPECT_EQ(value(f, "dAmount1"), "");
  EXPECT_EQ(input(r.body, "Units2"), "0.00");
  EXPECT_TRUE(has(r,
                  "ValidateNum(this, this.value, &#39;UNIFORM - Invalid numeric format! Correction needed, "
                  "otherwise will be ZEROED in the database!&#39;)"));
  EXPECT_EQ(value(f, "dAmount2"), "A");
  EXPECT_EQ(value(f, "Units4"), "45.00");
  EXPECT_EQ(value(f, "Units5"), "20.00");
  EXPECT_TRUE(has(r, "20.00"));
  EXPECT_EQ(input(r.body, "Units6"), "(absent)");  // a slot the company does not use

  // Save: the entered UNIFORM is stored; the percent and the proposals are as they were.
  const Paycheck before = row("0101");
  harness::CgiRequest save = repost(r.body, "deductions", {{"Units2", "12.5"}, {"Units1", "99"}}, "AllSave");
  r = grid(save);
  EXPECT_EQ(title(r), "Velnor Payroll Data Entry");
  EXPECT_FALSE(has(r, "NOT saved"));
  Paycheck p = row("0101");
  EXPECT_EQ(p.ded[2], *Decimal::parse("12.5"));
  EXPECT_EQ(p.ded[1], before.ded[1]);
  EXPECT_EQ(p.ded[4], before.ded[4]);
  // The grid shows the stored figures: UNIFORM is income, in the gross.
  EXPECT_TRUE(has(r, p.gross.to_fixed(2))) << p.gross.to_fixed(2);
  EXPECT_EQ(p.gross, money(pay_items(p)) + p.ded[2]);
  // The same post again changes nothing; back1tojo stores as Save does.
  const std::string once = snapshot();
  grid(save);
  EXPECT_EQ(snapshot(), once);
  r = grid(repost(grid(line_post(admin, {{"ButDed0101.x", "3"}})).body, "deductions", {{"Units2", "7"}},
                  "back1tojo"));
  EXPECT_EQ(row("0101").ded[2], *Decimal::parse("7"));
}

TEST_F(Dialogs, DeductionsDialogOfAReachedLimitAndOfAPaycheckWithoutEmployee) {
  PageStateFields admin = state("ADMIN");
  open(admin);
  garnish("500");
  harness::CgiResult r = grid(line_post(admin, {{"ButDed0101.x", "3"}}));
  EXPECT_TRUE(has(r, "Limit Exceeded"));
  EXPECT_EQ(value(form(r.body, "deductions"), "dAmount5"), "A");
  grid(repost(r.body, "deductions", {{"Units5", "30"}}, "AllSave"));
  EXPECT_EQ(row("0101").ded[5], *Decimal::parse("0"));  // a reached limit takes nothing

  // The employee's record is gone: the amounts are shown as stored, none is posted, and
  // the paycheck keeps them.
  remove_master("0101");
  r = grid(line_post(admin, {{"ButDed0101.x", "3"}}));
  EXPECT_EQ(title(r), "Wagora WEB - Deductions Data");
  EXPECT_TRUE(has(r, "No employee record for this paycheck"));
  EXPECT_TRUE(has(r, "45.00"));
  EXPECT_EQ(input(r.body, "Units4"), "(absent)");
  const std::string before = snapshot();
  grid(repost(r.body, "deductions", {}, "AllSave"));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Dialogs, DialogStoresReportHeldRowsForgedDepartmentsAndMisfits) {
  PageStateFields admin = state("ADMIN");
  open(admin);
  PageStateFields anna = state("ANNA");  // department 1; GARCIA, ROSA (0103) is in 2
  const std::vector<std::pair<std::string, std::vector<harness::Field>>> stores = {
      {"deductions", {{"Units2", "7"}, {"dAmount2", "A"}}},
      {"sidewage", {{"Units3", "2"}, {"Rate3", "3"}, {"Pay11", "9"}, {"Units16", "4"}, {"Rate26", "2"}}},
  };
  for (const auto& [from, fields] : stores) {
    SCOPED_TRACE(from);
    auto store = [&](const PageStateFields& who, const std::string& emp) {
      std::vector<harness::Field> more = {{"fromwhere", from}, {"emp", emp}, {"empserial", emp}};
      more.insert(more.end(), fields.begin(), fields.end());
      return grid(line_post(who, more));
    };
    std::string before = snapshot();
    {
      std::unique_ptr<test::PayrollHolder> h = hold("0101");
      harness::CgiResult r = store(admin, "0101");
      EXPECT_TRUE(has(r, "Another user is working on: BAKER, MARY (0101)")) << r.body.substr(0, 3000);
    }
    EXPECT_EQ(snapshot(), before);
    harness::CgiResult r = store(anna, "0103");
    EXPECT_TRUE(has(r, "Not in the departments you may enter: 0103")) << r.body.substr(0, 3000);
    EXPECT_FALSE(has(r, "GARCIA"));
    EXPECT_EQ(snapshot(), before);
    r = store(admin, "0199");
    EXPECT_TRUE(has(r, "No longer in the payroll: 0199"));
    EXPECT_EQ(snapshot(), before);
  }
  // A forged row button of another department opens nothing and says so.
  for (const char* button : {"ButDed0103.x", "ButOth0103.x", "ButDel0103.x"}) {
    harness::CgiResult r = grid(line_post(anna, {{button, "2"}}));
    EXPECT_EQ(title(r), "Velnor Payroll Data Entry") << button;
    EXPECT_TRUE(has(r, "Not in the departments you may enter: 0103. Nothing was changed.")) << button;
    EXPECT_FALSE(has(r, "GARCIA")) << button;
  }
  // A number too wide for its field: the row is refused whole, the field named.
  const std::string before = snapshot();
  harness::CgiResult r = grid(line_post(admin, {{"fromwhere", "sidewage"},
                                                {"emp", "0101"},
                                                {"empserial", "0101"},
                                                {"Units3", "2"},
                                                {"Rate3", "3"},
                                                {"Pay5", "12345678"}}));
  EXPECT_TRUE(has(r, "A value is too large for its field: BAKER, MARY (0101), field PAY5"))
      << r.body.substr(0, 3000);
  r = grid(line_post(admin, {{"fromwhere", "deductions"},
                             {"emp", "0101"},
                             {"empserial", "0101"},
                             {"Units2", "99999999"},
                             {"dAmount2", "A"}}));
  EXPECT_TRUE(has(r, "A value is too large for its field: BAKER, MARY (0101), field DED2"));
  EXPECT_EQ(snapshot(), before);
}

// The line pre-store before a dialog writes only the lines the post changes: a line
// another program holds that the post leaves as it stands costs no wait and no notice;
// a change of it is reported on the dialog's page and not written.
TEST_F(Dialogs, PreStoreTakesOnlyTheChangedLinesAndReportsAHeldOne) {
  PageStateFields admin = state("ADMIN");
  const harness::CgiResult g = open(admin, "W");  // BAKER, MARY (0101), O'BRIEN, PAT (0105)
  std::unique_ptr<test::PayrollHolder> h = hold("0105");
  const std::string before = snapshot();
  harness::CgiRequest as_shown = repost(g.body, "payroll", {}, "ButDed0101");
  harness::CgiResult r = grid(as_shown);
  EXPECT_EQ(title(r), "Wagora WEB - Deductions Data");
  EXPECT_FALSE(has(r, "Another user is working on")) << r.body.substr(0, 3000);
  EXPECT_EQ(snapshot(), before);

  harness::CgiRequest changed = as_shown;
  int found = 0;
  for (harness::Field& f : changed.form)
    if (f.name == "Salary0105") {  // O'BRIEN, PAT is salaried
      f.value = "1100.00";
      ++found;
    }
  ASSERT_EQ(found, 1);
  r = grid(changed);
  EXPECT_EQ(title(r), "Wagora WEB - Deductions Data");
  EXPECT_TRUE(has(r, "Another user is working on: ")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "(0105)"));
  EXPECT_EQ(snapshot(), before);
}

// ---- the other-pay dialog ----

TEST_F(Dialogs, OtherPayDialogShowsTheItemsAndItsSaveStoresThem) {
  PageStateFields admin = state("ADMIN");
  open(admin);
  set_master("0101", {{"HOURS3", engine::Value(*Decimal::parse("2"))},
                      {"PAYRATE3", engine::Value(*Decimal::parse("10.125"))}});
  harness::CgiResult r = grid(line_post(admin, {{"ButOth0101.x", "3"}, {"Tips0101", "4"}}));
  ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
  EXPECT_EQ(title(r), "Wagora Velnor Other Pay Entries");
  EXPECT_EQ(row("0101").tips, *Decimal::parse("4"));  // the line pre-store
  std::string action;
  Fields f = form(r.body, "sidewage", &action);
  EXPECT_EQ(action, "wagesheet.dll");
  EXPECT_EQ(value(f, "fromwhere"), "sidewage");
  EXPECT_EQ(value(f, "hc1"), "0101");
  EXPECT_EQ(value(f, "empserial"), "0101");
  // The company's captions, else the built-in ones; the master's standing hours and rate
  // where the paycheck has none; double time at twice the pay rate.
  EXPECT_TRUE(has(r, ">BONUS<"));
  EXPECT_TRUE(has(r, ">COMMISSION<"));
  EXPECT_TRUE(has(r, ">RENEVALS<"));
  EXPECT_EQ(input(r.body, "Units3"), "2.00");
  EXPECT_EQ(input(r.body, "Rate3"), "10.125");
  EXPECT_EQ(input(r.body, "Units4"), "  0");
  EXPECT_EQ(input(r.body, "Pay4"), "0.00");
  EXPECT_EQ(input(r.body, "Rate26"), "60.50");
  EXPECT_EQ(value(f, "Units11"), "1");
  EXPECT_EQ(input(r.body, "Pay11"), "0.00");  // ABC pays meals
  EXPECT_TRUE(
      has(r, "UNIT/HOURS - Invalid numeric! If you leave invalid, it will be ZEROED in the database!"));
  EXPECT_TRUE(has(r, "Invalid numeric RATE!"));
  EXPECT_TRUE(has(r, "GROSS - Invalid numeric, if you leave it wrong,will be ZEROED in the database!"));

  // Units 8 at 15.00 make 120.00 whatever amount is posted; an amount without units is
  // taken as it is; 4 hours of double time at 60.50.
  harness::CgiRequest save = repost(r.body, "sidewage",
                                    {{"Units3", "0"},
                                     {"Rate3", "0"},
                                     {"Pay3", "50"},
                                     {"Units4", "8"},
                                     {"Rate4", "15.00"},
                                     {"Pay4", "1"},
                                     {"Pay11", "12.00"},
                                     {"Units16", "4"},
                                     {"Rate26", "60.50"},
                                     {"Pay16", "1"}},
                                    "AllSave");
  r = grid(save);
  EXPECT_EQ(title(r), "Velnor Payroll Data Entry");
  Paycheck p = row("0101");
  EXPECT_EQ(p.pay[3], *Decimal::parse("50"));
  EXPECT_EQ(p.units[3], *Decimal::parse("0"));
  EXPECT_EQ(p.pay[4], *Decimal::parse("120"));
  EXPECT_EQ(p.meals, *Decimal::parse("12"));
  EXPECT_EQ(p.hrsdt, *Decimal::parse("4"));
  EXPECT_EQ(p.dtpay, *Decimal::parse("242"));
  // The grid's line: the name in red (other pay), the gross with the new items.
  EXPECT_TRUE(has(r, "<FONT COLOR=\"red\">BAKER, MARY</FONT>"));
  EXPECT_TRUE(has(r, p.gross.to_fixed(2))) << p.gross.to_fixed(2);
  const std::string once = snapshot();
  grid(save);
  EXPECT_EQ(snapshot(), once);

  // A company that does not pay meals: no meals amount shown or posted, the stored
  // meals stay.
  set_company("USEMEALS", engine::Value(false));
  r = grid(line_post(admin, {{"ButOth0101.x", "3"}}));
  EXPECT_EQ(input(r.body, "Pay11"), "(absent)");
  grid(repost(r.body, "sidewage", {}, "AllSave"));
  EXPECT_EQ(row("0101").meals, *Decimal::parse("12"));

  // The employee's record is gone: the paycheck's own figures, no master's standing hours
  // or rates; double time at twice the paycheck's pay rate; a save changes nothing.
  remove_master("0101");
  r = grid(line_post(admin, {{"ButOth0101.x", "3"}}));
  EXPECT_EQ(title(r), "Wagora Velnor Other Pay Entries");
  EXPECT_EQ(input(r.body, "Units3"), "  0");
  EXPECT_EQ(input(r.body, "Rate3"), "0.00");
  EXPECT_EQ(input(r.body, "Pay3"), "50.00");
  EXPECT_EQ(input(r.body, "Pay4"), "120.00");
  EXPECT_EQ(input(r.body, "Rate26"), "60.50");
  const std::string stored = snapshot();
  grid(repost(r.body, "sidewage", {}, "AllSave"));
  EXPECT_EQ(snapshot(), stored);
}

// ---- add, remove, clear ----

TEST_F(Dialogs, AddDialogOffersThePayrollsFrequencyAndPostsToTheAddProgram) {
  PageStateFields admin = state("ADMIN");
  open(admin, "W");  // the weekly payroll: BAKER, MARY (0101) and O'BRIEN, PAT (0105)
  harness::CgiResult r = grid(line_post(admin, {{"addempl.x", "4"}, {"Hours0105", "39"}}, "W"));
  ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
  EXPECT_EQ(title(r), "Wagora WEB  - Adding the Employee to Payroll");
  EXPECT_EQ(row("0105").hours, *Decimal::parse("39"));  // the line layout's values stored first
  // Weekly employees, those with a paycheck too, in name order; not the terminated one.
  EXPECT_TRUE(has(r,
                  "<OPTION VALUE=\"0101 - BAKER, MARY\">0101 - BAKER, MARY\r\n"
                  "<OPTION VALUE=\"0105 - O&#39;BRIEN, PAT\">0105 - O'BRIEN, PAT\r\n</SELECT>"))
      << r.body.substr(r.body.find("<SELECT"), 400);
  std::string action;
  Fields f = form(r.body, "addemployee", &action);
  EXPECT_EQ(action, "checkappend.dll");
  EXPECT_EQ(names(f), (std::vector<std::string>{"hregister", "haddendum", "hcompany", "hnewdel", "hworkdate",
                                                "henddate", "hstartdate", "hfilter", "hwchar", "xxUname",
                                                "xxUpass", "cMethod"}));
  EXPECT_EQ(value(f, "hwchar"), "F");
  EXPECT_EQ(value(f, "hfilter"), "W");
  EXPECT_EQ(value(f, "hnewdel"), "F");
  EXPECT_TRUE(has(r, "NAME=\"AllSave\""));
  EXPECT_TRUE(has(r, "NAME=\"AllDiscard\""));
  EXPECT_TRUE(has(r, "addpayem.htm"));
  // ANNA sees her department only.
  r = grid(line_post(state("ANNA"), {{"addempl.x", "4"}}));
  EXPECT_TRUE(has(r, "0101 - BAKER, MARY"));
  EXPECT_FALSE(has(r, "O'BRIEN"));

  // Nobody of the frequency left: the nothing-to-add page, its way back to the grid.
  set_master("0101", {{"PERIOD", engine::Value(std::string("T"))}});
  set_master("0105", {{"PERIOD", engine::Value(std::string("I"))}});
  r = grid(line_post(admin, {{"addempl.x", "4"}}));
  EXPECT_EQ(title(r), "Wagora WEB - No Employee left for selection");
  EXPECT_TRUE(has(r, "NothingToAddText.gif"));
  form(r.body, "nothingtoadd", &action);
  EXPECT_EQ(action, "wagesheet.dll");
  EXPECT_EQ(test::read_paychecks(data()).size(), 2u);  // the dialogs add nothing themselves
}

TEST_F(Dialogs, AddDialogOfAnEmptyPayrollIsTheSomethingWrongPage) {
  PageStateFields admin = state("ADMIN");
  harness::CgiResult r = grid(line_post(admin, {{"addempl.x", "4"}}));
  EXPECT_TRUE(has(r, "RETURN Number=0          0")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r, "ctest ???"));
  EXPECT_TRUE(has(r, "CPRESS TEST"));
  EXPECT_TRUE(test::read_paychecks(data(), "ABC", true).empty());
}

TEST_F(Dialogs, RemoveAndClearDialogsPostToTheirProgramsAndChangeNothing) {
  PageStateFields admin = state("ADMIN");
  open(admin);
  // A second paycheck of 0101 from the employee selection: the key tells them apart.
  grid(line_post(admin, {{"hwchar", "w"}, {"Emp0101", "on"}}));
  std::string serial;
  for (const Paycheck& p : test::read_paychecks(data()))
    if (p.emp_no == "0101" && !framework::trim_right(p.myserial).empty())
      serial = framework::trim_right(p.myserial);
  ASSERT_EQ(serial.size(), 23u);
  const std::string before = snapshot();

  harness::CgiResult r = grid(line_post(admin, {{"ButDel0101" + serial + ".x", "2"}}));
  EXPECT_EQ(title(r), "Wagora WEB - Remove Employee from the current Payroll");
  EXPECT_TRUE(has(r, "<B>BAKER, MARY ( 0101" + serial + " )</B>"));
  std::string action;
  Fields f = form(r.body, "removecheck", &action);
  EXPECT_EQ(action, "checkdrop.dll");
  EXPECT_EQ(names(f),
            (std::vector<std::string>{"hregister", "haddendum", "hcompany", "hnewdel", "hworkdate",
                                      "henddate", "hfilter", "hssn", "xxUname", "xxUpass", "cMethod"}));
  EXPECT_EQ(value(f, "hssn"), "0101" + serial);
  form(r.body, "backtopayroll", &action);
  EXPECT_EQ(action, "wagesheet.dll");
  // The way back shows the grid again.
  r = grid(repost(r.body, "backtopayroll", {}, "AllSave"));
  EXPECT_EQ(title(r), "Velnor Payroll Data Entry");

  r = grid(line_post(admin, {{"clearall.x", "2"}}));
  EXPECT_EQ(title(r), "Wagora WEB - Clearing Current Payroll Data");
  EXPECT_TRUE(has(r, "<B>01/22/26</B>"));
  f = form(r.body, "clearpayroll", &action);
  EXPECT_EQ(action, "sheetwipe.dll");
  EXPECT_EQ(names(f), (std::vector<std::string>{"hregister", "haddendum", "hcompany", "hnewdel", "hworkdate",
                                                "henddate", "hfilter", "xxUname", "xxUpass"}));
  // The link back carries the payroll query of the same layout and frequency (and the
  // page's own proof).
  PageStateFields page = admin;
  page.xxUpass = value(f, "xxUpass");
  const std::string back = "wagesheet.dll?" + common::page_state_query(page, {"F", "01/22/26", "01/18/26",
                                                                              "01/12/26", "A", "F", "B"});
  size_t at = r.body.find("HREF=\"wagesheet.dll?");
  ASSERT_NE(at, std::string::npos);
  std::string href = r.body.substr(at + 6, r.body.find('"', at + 6) - at - 6);
  for (size_t amp; (amp = href.find("&amp;")) != std::string::npos;) href.replace(amp, 5, "&");
  EXPECT_EQ(href, back);
  EXPECT_EQ(snapshot(), before);
}

// ---- the payroll list and the missing employees ----

TEST_F(Dialogs, PayrollListPrintsEachPaycheckOfTheUsersDepartments) {
  PageStateFields admin = state("ADMIN");
  open(admin);
  grid(line_post(
      admin,
      {{"fromwhere", "sidewage"}, {"emp", "0101"}, {"empserial", "0101"}, {"Units4", "8"}, {"Rate4", "15"}}));
  harness::CgiResult r = grid(line_post(admin, {{"printre.x", "2"}}));
  ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
  EXPECT_EQ(title(r), "Orlenta, Inc - Payroll Data Report");
  EXPECT_TRUE(has(r, "BACKGROUND=\"/htm/pozadina.gif\""));
  EXPECT_TRUE(has(r, "<H3>Data Until: 01/18/26, Pay Date: 01/22/26</H3>"));
  EXPECT_TRUE(has(r, "BAKER, MARY( 0101)"));
  // Hours as whole numbers, amounts with two decimals; the extra pay; the deductions of a
  // paycheck with an employee record.
  EXPECT_TRUE(has(r, "<TR><TD>Regular Hours</TD><TD ALIGN=\"right\">40</TD><TD ALIGN=\"right\">30</TD>"));
  EXPECT_TRUE(has(r,
                  "<TR><TD>COMMISSION</TD><TD ALIGN=\"right\">8</TD><TD ALIGN=\"right\">15</TD>"
                  "<TD ALIGN=\"right\">120.00</TD></TR>"));
  EXPECT_TRUE(has(r, "<TR><TD>MEDICAL</TD><TD ALIGN=\"right\">45.00</TD><TD ALIGN=\"right\">0.00</TD>"));
  // DOE (JR), JANE (0106) has no extra pay and no deductions: the three lines and double
  // time; her pay is confidential.
  size_t doe = r.body.find("DOE (JR), JANE( 0106)");
  ASSERT_NE(doe, std::string::npos);
  std::string table = r.body.substr(doe, r.body.find("</TABLE>", doe) - doe);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 7) << table;  // heading, 2 captions, 4 lines
  EXPECT_NE(table.find("Double Time"), std::string::npos);
  EXPECT_EQ(table.find("Deductions"), std::string::npos);
  EXPECT_NE(table.find("(Confidential)"), std::string::npos);
  // Both ways back carry the sign-in.
  for (const char* back : {"backtop", "backbottom"}) {
    std::string action;
    Fields f = form(r.body, back, &action);
    EXPECT_EQ(action, "wagesheet.dll");
    EXPECT_TRUE(signed_in_form(f));
    EXPECT_EQ(value(f, "cMethod"), "B");
  }
  r = grid(repost(r.body, "backbottom", {}, "backpayr"));
  EXPECT_EQ(title(r), "Velnor Payroll Data Entry");

  r = grid(line_post(state("ANNA"), {{"printre.x", "2"}}));
  EXPECT_TRUE(has(r, "BAKER, MARY( 0101)"));
  EXPECT_FALSE(has(r, "GARCIA"));
}

TEST_F(Dialogs, MissingEmployeesAreTheActiveOnesWithoutAPaycheck) {
  PageStateFields admin = state("ADMIN");
  open(admin, "W");
  harness::CgiResult r = grid(line_post(admin, {{"leftover.x", "2"}}, "W"));
  ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
  EXPECT_EQ(title(r), "Wagora WEB - Missing Employees");
  EXPECT_TRUE(has(r, "Employees Missing from Current Payroll"));
  EXPECT_TRUE(has(r, "Payroll at 01/22/26"));
  // Every other frequency, in name order; never the terminated or inactive ones, nor
  // those with a paycheck.
  std::vector<std::string> listed;
  static const std::regex line("<TR><TD>(\\d{4})</TD><TD>([^<]*)</TD>");
  for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), line); it != std::sregex_iterator(); ++it)
    listed.push_back((*it)[1].str() + " " + (*it)[2].str());
  EXPECT_EQ(listed, (std::vector<std::string>{"0106 DOE (JR), JANE", "0103 GARCIA, ROSA", "0102 SMITH, JOHN",
                                              "0104 SMITH, JOHN"}));
  EXPECT_TRUE(
      has(r, "<TD>0103</TD><TD>GARCIA, ROSA</TD><TD ALIGN=\"right\">2</TD><TD ALIGN=\"right\">S</TD>"));
  Fields f = form(r.body, "leftovers");
  EXPECT_TRUE(signed_in_form(f));
  EXPECT_EQ(value(f, "hfilter"), "W");
  r = grid(line_post(state("ANNA"), {{"leftover.x", "2"}}));
  EXPECT_TRUE(has(r, "SMITH, JOHN"));
  EXPECT_FALSE(has(r, "GARCIA"));
}

}  // namespace
}  // namespace payroll
