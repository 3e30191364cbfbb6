// The employee setting tabs end to end: the frame (entry from the record page, which
// employee each shows, saving before every move, the arrows in employee-number order, the
// tab row), and each tab's page and save, a second save of the same form, a record held
// elsewhere and an employee of a department the user may not see.
#include <gtest/gtest.h>

#include "engine/value.h"
#include "tests/employees/records_site.h"

namespace {

using namespace portal_test;
using namespace employees_test;
using engine::Value;

struct TabInfo {
  std::string program, title, form;
};
const TabInfo kTax{"regionlevy", "Orlenta, Inc - TAX STATES / EXEMPT", "regionlevy"};
const TabInfo kOldTax{"leavebook", "Orlenta, Inc - TAX STATES / EXEMPT", "regionlevy"};
const TabInfo kW4{"withholdform", "Wagora Web - 2020 W-4 Form", "offsetdesk"};
const TabInfo kDeposit{"depositsetup", "Orlenta, Inc - DIRECT DEPOSITS", "depositsetup"};
const TabInfo kDeductions{"offsetdesk", "Wagora WEB - Deductions / Reimbursement", "offsetdesk"};
const TabInfo kOtherPay{"sidewage", "Wagora Web - Other Pay", "sidewage"};

class Tabs : public RecordsTest {
 protected:
  // A tab as the record page and the other tabs link to it.
  harness::CgiResult open(const TabInfo& tab, const Fields& state, const std::string& number) const {
    proof::PageStateFields s = state_struct(state);
    return link_to(tab.program, proof::make_query({s.xxUname, s.xxUpass, s.hregister, "0", s.haddendum,
                                                   s.hcompany, number, number}));
  }
  // The tab's form posted back with `changes`, and `button` pressed ("" for none).
  harness::CgiResult post(const TabInfo& tab, const harness::CgiResult& page, const Fields& changes,
                          const std::string& button = "AllSave") const {
    return post_to(tab.program, form_post(page.body, tab.form, changes, button));
  }
  static std::string shown(const TabInfo& tab, const harness::CgiResult& page) {
    return field(hidden_fields(page.body, tab.form), "Emp_no");
  }
};

TEST_F(Tabs, EveryTabOpensOnTheRecordPagesEmployeeAndSavesNothing) {
  Fields state = menu_state();
  std::vector<Row> before = rows(site->data(), "ABC_MAST");
  for (const TabInfo& tab : {kTax, kOldTax, kW4, kDeposit, kDeductions, kOtherPay}) {
    harness::CgiResult r = open(tab, state, "0103");
    ASSERT_EQ(title_of(r.body), tab.title) << tab.program << "\n" << r.body.substr(0, 3000) << r.stderr_text;
    EXPECT_EQ(shown(tab, r), "0103") << tab.program;
    EXPECT_EQ(field(hidden_fields(r.body, tab.form), "from"), "1") << tab.program;
    EXPECT_TRUE(has(r.body, "GARCIA, ROSA                   (0103)")) << tab.program;
    // The tab row: the record page with the record query, W-4 only on the W-4 tab.
    EXPECT_FALSE(link_target(r.body, "staffedit.dll?").empty()) << tab.program;
    EXPECT_EQ(link_target(r.body, "withholdform.dll?").empty(), tab.program != "staffedit") << tab.program;
  }
  EXPECT_TRUE(has(open(kW4, state, "0103").body, "tab_w4_1.gif"));
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), before);
  // A company without direct deposits gets the alert in place of the link.
  Fields xyz = menu_state("ADMIN", "XYZADMIN");
  harness::CgiResult r = open(kTax, xyz, "0101");
  EXPECT_TRUE(link_target(r.body, "depositsetup.dll?").empty());
  EXPECT_TRUE(has(r.body, "Sorry, this Employer is not Set-up for Direct Deposits!"));
}

TEST_F(Tabs, EveryPostSavesFirstThenMovesInEmployeeNumberOrder) {
  Fields state = menu_state();
  harness::CgiResult page = open(kTax, state, "0101");
  harness::CgiResult next = post(kTax, page, {{"FICA", "on"}}, "snext");
  EXPECT_EQ(shown(kTax, next), "0102");
  EXPECT_EQ(employee("0101")["TAXOPTIONS"], "NYNNNNNNNNN");
  // The list: the shown employee saved, then the chosen one, a name with "(" too.
  harness::CgiResult chosen =
      post(kTax, next, {{"SUI", "on"}, {"getSSN", "DOE (JR), JANE                 (0106)"}}, "");
  EXPECT_EQ(shown(kTax, chosen), "0106");
  EXPECT_EQ(employee("0102")["TAXOPTIONS"], "NNYNNNNNNNN");
  // The last employee by number stays on the next arrow, the first on the previous one.
  EXPECT_EQ(shown(kTax, post(kTax, open(kTax, state, "0108"), {}, "snext")), "0108");
  EXPECT_EQ(shown(kTax, post(kTax, open(kTax, state, "0101"), {}, "sprev")), "0101");
  // The arrows skip the employees a user may not see: CLERK sees 0105 and 0106.
  Fields clerk = menu_state("CLERK", "CLERK1");
  EXPECT_EQ(shown(kTax, post(kTax, open(kTax, clerk, "0105"), {}, "snext")), "0106");
  EXPECT_EQ(shown(kTax, post(kTax, open(kTax, clerk, "0106"), {}, "snext")), "0106");
}

TEST_F(Tabs, AUserNeitherSeesNorSavesAnotherDepartmentsEmployee) {
  Fields clerk = menu_state("CLERK", "CLERK1");
  std::vector<Row> before = rows(site->data(), "ABC_MAST");
  for (const TabInfo& tab : {kTax, kW4, kDeposit, kDeductions}) {
    harness::CgiResult r = open(tab, clerk, "0101");  // department 1
    EXPECT_NE(shown(tab, r), "0101") << tab.program;
    EXPECT_FALSE(has(r.body, "BAKER, MARY")) << tab.program;
    // A forged post for 0101 saves nothing.
    Fields forged = form_post(r.body, tab.form,
                              {{"hssn", "0101"},
                               {"Emp_no", "0101"},
                               {"FICA", "on"},
                               {"w4-1", "on"},
                               {"w4-3", "999"},
                               {"r1c1", "FORGED"},
                               {"aray1", "Percent"},
                               {"nnPcnt1", "50"}},
                              "AllSave");
    post_to(tab.program, forged);
  }
  EXPECT_EQ(rows(site->data(), "ABC_MAST")[0], before[0]);
}

TEST_F(Tabs, StateTax) {
  Fields state = menu_state();
  set_field("0101", "TAXOPTIONS", Value("NNNNNNNY"));  // eight characters
  set_field("0101", "EMP_TYPE", Value("7"));
  set_field("0101", "EOPTIONS", Value("YNNNNNNNNN"));
  harness::CgiResult page = open(kTax, state, "0101");
  EXPECT_TRUE(has(page.body, "<OPTION VALUE=\"1 - Normal\" SELECTED>")) << "type 7 shows as Normal";
  EXPECT_EQ(field(hidden_fields(page.body, "regionlevy"), "lPayroll"), "A");  // 0101 has paychecks
  EXPECT_TRUE(has(page.body, "NAME=\"SDI\" CHECKED"));
  harness::CgiResult r = post(kTax, page,
                              {{"SDI", ""},
                               {"FICA", "on"},
                               {"SUI", "on"},
                               {"LOCAL3", "on"},
                               {"NONRES", "on"},
                               {"FullTime", "Part Time"},
                               {"Ethnicity", "Hawaian"},
                               {"Citizen", "US Citizen"},
                               {"Emerg_info", "Call <Ann> & \"Bo\""}});
  ASSERT_EQ(title_of(r.body), kTax.title);
  Row e = employee("0101");
  EXPECT_EQ(e["TAXOPTIONS"], "NYYNNNNNYNN");  // LOCAL3 at position 9, SDI (8) cleared
  EXPECT_EQ(e["S_NRSDNT"], "T");
  EXPECT_EQ(e["EMP_TYPE"], "1");
  EXPECT_EQ(e["FULLTIME"], "Part Time");
  EXPECT_EQ(e["ETHNICITY"], "Hawaian");
  EXPECT_EQ(e["CITIZEN"], "US Citizen");
  EXPECT_EQ(e["EMERG_INFO"], "Call <Ann> & \"Bo\"");
  EXPECT_EQ(e["EOPTIONS"], "YNNNNNNNNN");  // the confidentiality flag stays
  EXPECT_TRUE(has(r.body, "Call &lt;Ann&gt; &amp; &quot;Bo&quot;")) << "shown as text";
  // The same form again: the same record.
  std::vector<Row> saved = rows(site->data(), "ABC_MAST");
  post(kTax, r, {});
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), saved);
  // A choice the page never offered is not stored.
  r = post(kTax, r, {{"Ethnicity", "Martian"}});
  EXPECT_EQ(employee("0101")["ETHNICITY"], "Hawaian");
  EXPECT_TRUE(has(r.body, "Not saved"));
  // Held elsewhere: one attempt, nothing written, and the page says so.
  {
    auto held = hold("0101");
    r = post(kTax, open(kTax, state, "0101"), {{"WH", "on"}});
    EXPECT_TRUE(has(r.body, "NOT saved"));
  }
  EXPECT_EQ(employee("0101")["TAXOPTIONS"], "NYYNNNNNYNN");
  // The older form: flags only, and its form posts to regionlevy.
  harness::CgiResult old = open(kOldTax, state, "0102");
  EXPECT_EQ(form_action(old.body, "regionlevy"), "regionlevy.dll");
  EXPECT_FALSE(has(old.body, "EmpType"));
  post_to("leavebook", form_post(old.body, "regionlevy", {{"FUTA", "on"}}, "AllSave"));
  EXPECT_EQ(employee("0102")["TAXOPTIONS"], "NNNYNNNNNNN");
}

TEST_F(Tabs, W4) {
  Fields state = menu_state();
  set_field("0102", "USADD", Value(engine::Decimal(25)));
  harness::CgiResult page = open(kW4, state, "0102");  // 0102 filed the 2020 form
  EXPECT_FALSE(has(page.body, "NAME=\"w4-3\" VALUE=\"0.00\" SIZE=10 DISABLED")) << page.body.substr(0, 3000);
  harness::CgiResult r = post(kW4, page, {{"w4-3", "2000"}, {"w4-6", "abc"}, {"w4-2", "on"}});
  Row e = employee("0102");
  EXPECT_EQ(e["W4_NEW"], "T");
  EXPECT_EQ(e["W4_MJOBS"], "T");
  EXPECT_EQ(e["W4_DEP_DED"], "2000.00");
  EXPECT_EQ(e["USADD"], "0.00");  // Step 4c typed without digits
  EXPECT_TRUE(has(r.body, "VALUE=\"2000.00\""));
  // The same form again.
  std::vector<Row> saved = rows(site->data(), "ABC_MAST");
  post(kW4, r, {});
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), saved);
  // Not filed: the amounts are disabled, not posted, and stored as 0 (Step 4c too).
  set_field("0102", "USADD", Value(engine::Decimal(25)));
  r = post(kW4, open(kW4, state, "0102"),
           {{"w4-1", ""}, {"w4-3", ""}, {"w4-4", ""}, {"w4-5", ""}, {"w4-6", ""}});
  e = employee("0102");
  EXPECT_EQ(e["W4_NEW"], "F");
  EXPECT_EQ(e["W4_MJOBS"], "T");
  EXPECT_EQ(e["W4_DEP_DED"], "0.00");
  EXPECT_EQ(e["USADD"], "0.00");
  {
    auto held = hold("0102");
    r = post(kW4, open(kW4, state, "0102"), {{"w4-1", "on"}, {"w4-3", "5"}});
    EXPECT_TRUE(has(r.body, "NOT saved"));
  }
  EXPECT_EQ(employee("0102")["W4_DEP_DED"], "0.00");
}

TEST_F(Tabs, DirectDeposit) {
  Fields state = menu_state();
  harness::CgiResult page = open(kDeposit, state, "0101");
  EXPECT_TRUE(has(page.body, "AUTOCOMPLETE=\"off\""));
  harness::CgiResult r = post(kDeposit, page,
                              {{"r2c1", "FIRST NATIONAL"},
                               {"r2c2", "121000358"},
                               {"r2c3", "ABC12345"},
                               {"r2c4", "c"},
                               {"r2c5", "0"},
                               {"r2c6", "150"}});
  ASSERT_EQ(title_of(r.body), kDeposit.title);
  Row e = employee("0101");
  EXPECT_EQ(e["DP2"], "FIRST NATIONAL       121000358 ABC12345          C   0   150.00");
  EXPECT_EQ(e["DP3"], "0     0.00");  // an empty row, in its columns
  std::vector<Row> saved = rows(site->data(), "ABC_MAST");
  post(kDeposit, r, {});
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), saved);
  // A bad routing or account number: nothing written, and the page says why.
  for (auto [field, value, message] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"r2c2", "121000359", "The routing number is not a valid 9-digit bank number."},
           {"r2c3", "123456789012345678", "The account number has more than 17 characters."},
           {"r3c5", "80", "The sum of all percents exceeds 100%."}}) {
    r = post(kDeposit, open(kDeposit, state, "0101"), {{field, value}, {"r4c1", "OTHER BANK"}});
    EXPECT_TRUE(has(r.body, message)) << field;
    EXPECT_EQ(rows(site->data(), "ABC_MAST"), saved) << field;
  }
  {
    auto held = hold("0101");
    r = post(kDeposit, open(kDeposit, state, "0101"), {{"r4c1", "OTHER BANK"}});
    EXPECT_TRUE(has(r.body, "NOT saved"));
  }
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), saved);
}

TEST_F(Tabs, Deductions) {
  Fields state = menu_state();
  Row before = employee("0103");
  harness::CgiResult page = open(kDeductions, state, "0103");
  EXPECT_TRUE(has(page.body, "<OPTION VALUE=\"&lt;&lt; None &gt;&gt;\" SELECTED>"));
  harness::CgiResult r =
      post(kDeductions, page, {{"aray3", "Percent"}, {"nnPcnt3", "2.5"}, {"nnLmt3", "1,200"}});
  ASSERT_EQ(title_of(r.body), kDeductions.title);
  Row e = employee("0103");
  EXPECT_EQ(e["PCNTOF"].substr(0, 3), before["PCNTOF"].substr(0, 2) + "P");
  EXPECT_EQ(e["PCNT3"], "2.500");
  EXPECT_EQ(e["LMT3"], "1200.00");
  EXPECT_EQ(e["PAYEES"], before["PAYEES"]);
  std::vector<Row> saved = rows(site->data(), "ABC_MAST");
  r = post(kDeductions, r, {});
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), saved);
  r = post(kDeductions, r, {{"aray3", "<< None >>"}});
  EXPECT_EQ(employee("0103")["PCNTOF"].size() >= 3 ? employee("0103")["PCNTOF"][2] : ' ', ' ');
  saved = rows(site->data(), "ABC_MAST");
  {
    auto held = hold("0103");
    r = post(kDeductions, open(kDeductions, state, "0103"), {{"aray4", "Amount"}, {"nnDed4", "9"}});
    EXPECT_TRUE(has(r.body, "NOT saved"));
  }
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), saved);
}

TEST_F(Tabs, TheOtherPayStandInShowsAndChangesNothing) {
  Fields state = menu_state();
  std::vector<Row> before = rows(site->data(), "ABC_MAST");
  harness::CgiResult r = open(kOtherPay, state, "0101");
  EXPECT_TRUE(has(r.body, "30.250"));
  post(kOtherPay, r, {{"PAYRATE", "99"}}, "snext");
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), before);
}

}  // namespace
