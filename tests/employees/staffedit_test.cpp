// The employee record page end to end: which employee it shows and how it moves, what a
// save stores and logs, the refusals (a held record, a missing name, an employee or a
// department the user may not see), and the web-access reset and disable.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/webpass.h"
#include "engine/date.h"
#include "framework/settings.h"
#include "tests/employees/records_site.h"
#include "tests/proof/same_signin.h"

namespace {

using namespace portal_test;
using namespace employees_test;
using engine::Value;
using proof_test::same_signin;

const std::string kRecord = "Wagora WEB - Change Employe Data";
const std::string kWarning = "Wagora WEB - INFORMATION";

class Staffedit : public RecordsTest {
 protected:
  harness::CgiResult from_menu(const Fields& state) const {
    return post_to("staffedit", with(state, {{"hssn", "000000000"}, {"Emp_no", "0000"}}));
  }
  // The record page of an employee, as the tabs link to it.
  harness::CgiResult record_of(const Fields& state, const std::string& number) const {
    proof::PageStateFields s = state_struct(state);
    return link_to("staffedit", proof::make_query({s.xxUname, s.xxUpass, s.hregister, s.haddendum, s.hcompany,
                                                   number, number}));
  }
  // The record form of a page saved with `changes`.
  harness::CgiResult save(const harness::CgiResult& page, const Fields& changes,
                          const std::string& button = "AllSave") const {
    return post_to("staffedit", form_post(page.body, "oldempl", changes, button));
  }
  static std::string shown_number(const harness::CgiResult& page) {
    return field(hidden_fields(page.body, "oldempl"), "Emp_no");
  }
  std::string key_hex() const {
    return framework::Settings::load(site->root() + "/portal.conf").get("secret");
  }
};

TEST_F(Staffedit, ShowsTheFirstVisibleEmployeeAndMovesInNameOrderWithoutSaving) {
  Fields state = menu_state();
  harness::CgiResult r = from_menu(state);
  ASSERT_EQ(title_of(r.body), kRecord) << r.body.substr(0, 3000);
  // Name order: BAKER 0101, BLANC 0108, DOE (JR) 0106, GARCIA 0103, NGUYEN 0107, O'BRIEN 0105,
  // SMITH 0102, SMITH 0104.
  EXPECT_EQ(shown_number(r), "0101");
  EXPECT_TRUE(has(r.body, "VALUE=\"MARY\"")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r.body, "DOE (JR), JANE                 (0106)"));
  // No password of any kind in the page: the mask only.
  EXPECT_FALSE(has(r.body, "EMP0101"));
  EXPECT_TRUE(has(r.body, "VALUE=\"**********\""));
  // The tab row: six tabs, the data tab current, the others linking with the tab query.
  for (const char* tab :
       {"offsetdesk.dll?", "regionlevy.dll?", "sidewage.dll?", "depositsetup.dll?", "withholdform.dll?"})
    EXPECT_FALSE(link_target(r.body, tab).empty()) << tab;
  proof::PageStateFields s = state_struct(state);
  EXPECT_EQ(same_signin(link_target(r.body, "regionlevy.dll?")),
            same_signin("regionlevy.dll?" + proof::make_query({s.xxUname, s.xxUpass, "1", "0", "ABC",
                                                               s.hcompany, "0101", "0101"})));
  EXPECT_TRUE(has(r.body, "tab_data_1.gif"));
  EXPECT_EQ(
      same_signin(link_target(r.body, "gatehouse.dll?")),
      same_signin("gatehouse.dll?" + proof::make_query({s.xxUname, s.xxUpass, "1", "ABC", s.hcompany})));

  std::vector<Row> before = rows(site->data(), "ABC_MAST");
  struct Move {
    std::string from, button, choice, shown;
  } moves[] = {
      {"0101", "snext", "", "0108"},
      {"0108", "snext", "", "0106"},
      {"0106", "sprev", "", "0108"},
      {"0101", "sprev", "", "0101"},                                  // the first stays
      {"0104", "snext", "", "0104"},                                  // the last stays
      {"0101", "", "DOE (JR), JANE                 (0106)", "0106"},  // a name with "("
      {"0103", "", "GARCIA, ROSA                   (0103)", "0103"},
  };
  for (const Move& m : moves) {
    harness::CgiResult page = record_of(state, m.from);
    ASSERT_EQ(shown_number(page), m.from);
    Fields post =
        form_post(page.body, "myempl", m.choice.empty() ? Fields{} : Fields{{"getSSN", m.choice}}, m.button);
    harness::CgiResult moved = post_to("staffedit", post);
    EXPECT_EQ(shown_number(moved), m.shown) << m.from << " " << m.button << m.choice;
  }
  // Moving never saves, even with changed fields beside it.
  harness::CgiResult page = record_of(state, "0101");
  Fields post = with(form_post(page.body, "oldempl", {{"Address", "999 MOVED ST"}}), {{"snext.x", "3"}});
  EXPECT_EQ(shown_number(post_to("staffedit", post)), "0108");
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), before);
  EXPECT_TRUE(changes().size() == 3u);  // only the data tool's own rows
}

TEST_F(Staffedit, SaveStoresByTheFieldRulesAndLogsEveryChange) {
  Fields state = menu_state();
  add_payroll_row("0101");
  set_field("0101", "STATUS", Value("SA"));
  harness::CgiResult page = record_of(state, "0101");
  ASSERT_TRUE(has(page.body, "<OPTION VALUE=\"H-HsHld\" SELECTED>")) << "state status A shows H-HsHld";
  size_t logged = changes().size();
  Row before = employee("0101");
  harness::CgiResult r = save(page, {{"Address", " 12 Elm_Dr "},
                                     {"SSN", "102 93 8475"},
                                     {"Payrate", "32.50"},
                                     {"fex", "3"},
                                     {"sex", "10"},
                                     {"EndDate", "06/30/26"},
                                     {"Hiredate", "13/01/20"},
                                     {"BirthDate", "02/30/24"},
                                     {"lastRaise", "  /  /  "},
                                     {"Email", "mary.baker@example.com"}});
  ASSERT_EQ(title_of(r.body), kRecord) << r.body.substr(0, 3000);
  EXPECT_EQ(shown_number(r), "0101");
  Row e = employee("0101");
  EXPECT_EQ(e["ADDRESS"], "12 Elm Dr");
  EXPECT_EQ(e["SSN"], "102-93-8475");
  EXPECT_EQ(e["PAYRATE"], "32.500");
  EXPECT_EQ(e["OTRATE"], "48.750");
  EXPECT_EQ(e["EXEMPT"], "310");  // " 310", trimmed by the reader
  EXPECT_EQ(e["PERIOD"], "T");
  EXPECT_EQ(e["ENDDATE"], "06/30/26");
  EXPECT_EQ(e["STARTDATE"], "11/04/19");           // 13/01/20 is refused over a stored date
  EXPECT_EQ(e["BIRTHDATE"], before["BIRTHDATE"]);  // 02/30/24 is no date
  EXPECT_EQ(e["LASTRAISE"], "/  /");               // cleared
  EXPECT_EQ(e["STATUS"], "SH");
  EXPECT_EQ(e["EMAIL"], "mary.baker@example.com");
  EXPECT_EQ(e["EICTABLE"], "N");
  // The current payroll's rows take the SSN.
  for (const Row& t : rows(site->data(), "ABC_TEXT")) {
    if (t.at("EMP_NO") == "0101") {
      EXPECT_EQ(t.at("SSNO"), "102-93-8475");
    }
  }

  std::vector<Row> all = changes();
  ASSERT_GT(all.size(), logged);
  std::vector<Row> added(all.begin() + static_cast<long>(logged), all.end());
  auto find = [&](const std::string& label) -> Row {
    for (const Row& c : added)
      if (c.at("DESCRIPT") == label + " (127.0.0.1)") return c;
    return {};
  };
  Row address = find("Employee Address");
  ASSERT_FALSE(address.empty());
  EXPECT_EQ(address["EMP_NO"], "0101");
  EXPECT_EQ(address["USRNAME"], "ADMIN");
  EXPECT_EQ(address["WAGO_WEB"], "W");
  EXPECT_EQ(address["DATECHG"], engine::Date::today().dtos());
  EXPECT_EQ(address["NEWVALUE"], "12 Elm Dr");
  EXPECT_EQ(address["DIFFER"], "");
  EXPECT_EQ(address["SSN"], "102-93-8475");  // as saved
  Row rate = find("Employee Pay Rate");
  EXPECT_EQ(rate["OLDVALUE"], "30.25");
  EXPECT_EQ(rate["NEWVALUE"], "32.50");
  EXPECT_EQ(rate["DIFFER"], "-2.25");
  EXPECT_EQ(find("Employee OT Rate")["DIFFER"], "-3.38");
  EXPECT_EQ(find("Federal WH Exemption")["NEWVALUE"], "3");
  EXPECT_EQ(find("State WH Exemption")["NEWVALUE"], "10");
  EXPECT_EQ(find("State WH Status")["NEWVALUE"], "H");
  EXPECT_FALSE(find("Employee Pay Period").empty());
  EXPECT_FALSE(find("Employee TERMINATION DATE").empty());
  EXPECT_TRUE(find("Employee HIRE DATE").empty());
  EXPECT_TRUE(find("Employee Name").empty());

  // The same post again changes nothing and logs nothing.
  size_t now = changes().size();
  save(record_of(state, "0101"), {});
  EXPECT_EQ(changes().size(), now);
  // Back to weekly with a blank date clears the termination date.
  r = save(record_of(state, "0101"), {{"payperiod", "Weekly"}, {"EndDate", "  /  /    "}});
  EXPECT_EQ(employee("0101")["PERIOD"], "W");
  EXPECT_EQ(employee("0101")["ENDDATE"], "/  /");
}

TEST_F(Staffedit, ValuesThatCannotBeReadKeepTheStoredOnesAndSaySo) {
  Fields state = menu_state();
  Row before = employee("0101");
  harness::CgiResult r = save(
      record_of(state, "0101"),
      {{"Payrate", "12a"}, {"fex", "1a"}, {"Usadd", "x"}, {"Department", "   7 Nowhere"}, {"City", "Reno"}});
  ASSERT_EQ(title_of(r.body), kRecord);
  Row e = employee("0101");
  EXPECT_EQ(e["PAYRATE"], before["PAYRATE"]);
  EXPECT_EQ(e["OTRATE"], before["OTRATE"]);
  EXPECT_EQ(e["EXEMPT"], before["EXEMPT"]);
  EXPECT_EQ(e["DEPT"], before["DEPT"]);
  EXPECT_EQ(e["CITY"], "Reno");
  EXPECT_TRUE(has(r.body, "Not saved")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r.body, "Pay Rate"));
}

TEST_F(Staffedit, AMissingNameWritesNothing) {
  Fields state = menu_state();
  std::vector<Row> before = rows(site->data(), "ABC_MAST");
  size_t logged = changes().size();
  harness::CgiResult r = save(record_of(state, "0101"), {{"First1", " "}, {"Address", "1 NEW ST"}});
  ASSERT_EQ(title_of(r.body), kRecord);
  EXPECT_TRUE(has(r.body, "Data NOT Complete"));
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), before);
  EXPECT_EQ(changes().size(), logged);
}

TEST_F(Staffedit, AHeldRecordOrAnUnknownEmployeeIsNotSaved) {
  Fields state = menu_state();
  harness::CgiResult page = record_of(state, "0102");
  std::vector<Row> before = rows(site->data(), "ABC_MAST");
  size_t logged = changes().size();
  {
    auto held = hold("0102");
    harness::CgiResult r = save(page, {{"Address", "1 HELD ST"}});
    EXPECT_EQ(title_of(r.body), kWarning);
    EXPECT_TRUE(has(r.body, "NOT ABLE TO LOCK MASTER!")) << r.body.substr(0, 3000);
    EXPECT_TRUE(has(r.body, "PROBLEM4"));
  }
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), before);
  EXPECT_EQ(changes().size(), logged);
  // An employee number the master does not have: an empty form, and no save.
  harness::CgiResult empty = record_of(state, "0999");
  EXPECT_EQ(title_of(empty.body), kRecord);
  EXPECT_EQ(shown_number(empty), "0999");
  harness::CgiResult r = save(empty, {{"First1", "X"}, {"Last1", "Y"}});
  EXPECT_TRUE(has(r.body, "The cEmp_no not found! 0999")) << r.body.substr(0, 3000);
  EXPECT_TRUE(has(r.body, "No replacement"));
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), before);
}

TEST_F(Staffedit, AUserSeesAndSavesOnlyTheirDepartments) {
  // CLERK may change employees and sees department 15 only: 0105 and 0106.
  Fields state = menu_state("CLERK", "CLERK1");
  harness::CgiResult r = from_menu(state);
  ASSERT_EQ(title_of(r.body), kRecord) << r.body.substr(0, 3000);
  EXPECT_EQ(shown_number(r), "0106");  // DOE (JR) before O'BRIEN
  EXPECT_FALSE(has(r.body, "BAKER, MARY"));
  EXPECT_FALSE(has(r.body, "Web Password"));  // not an administrator
  EXPECT_TRUE(has(r.body, "  15 Delivery"));
  EXPECT_FALSE(has(r.body, "   1 Sales"));
  // Another department's employee by the query, or by a forged post: nothing shown, nothing saved.
  harness::CgiResult other = record_of(state, "0101");
  EXPECT_FALSE(has(other.body, "VALUE=\"MARY\""));
  std::vector<Row> before = rows(site->data(), "ABC_MAST");
  harness::CgiResult forged = save(r, {{"Emp_no", "0101"}, {"hssn", "0101"}, {"Address", "1 FORGED ST"}});
  EXPECT_TRUE(has(forged.body, "The cEmp_no not found! 0101"));
  // A department the user may not give, for an employee the user may see.
  save(r, {{"Department", "   1 Sales"}, {"City", "Elko"}});
  EXPECT_EQ(employee("0106")["DEPT"], "15");
  EXPECT_EQ(employee("0106")["CITY"], "Elko");
  for (const Row& e : rows(site->data(), "ABC_MAST")) {
    if (e.at("EMP_NO") == "0101") {
      EXPECT_EQ(e, before[0]);
    }
  }
  // A posted "*" or rights code counts for nothing.
  harness::CgiResult starred =
      post_to("staffedit", with(state, {{"hcompany", field(state, "hcompany") + "*"}, {"Emp_no", "0000"}}));
  EXPECT_NE(title_of(starred.body), kRecord);
}

TEST_F(Staffedit, TheAdministratorResetsAndDisablesTheWebAccess) {
  Fields state = menu_state();
  proof::ProofKey key = *proof::ProofKey::from_hex(key_hex());
  harness::CgiResult page = record_of(state, "0101");
  harness::CgiResult r = save(page, {{"forcedreset", "T"}}, "");
  ASSERT_EQ(title_of(r.body), kRecord);
  std::string stored = employee("0101")["WEB_PASS"];
  EXPECT_EQ(common::web_pass_state(stored), common::WebPassState::Initial);
  // The new password is shown once, in the pop-up, and matches the stored form.
  size_t at = r.body.find("initial password is \\x3CB\\x3E");
  ASSERT_NE(at, std::string::npos) << r.body.substr(0, 5000);
  std::string password = r.body.substr(at + 29, 8);
  EXPECT_TRUE(common::web_pass_matches(key, stored, password)) << password;
  EXPECT_FALSE(has(record_of(state, "0101").body, password));
  // The employee signs in with it and is asked for a new one.
  harness::CgiResult in = site->run("gatehouse", post({{"UserIDE", "ABC0101"},
                                                       {"UserPasswordE", password},
                                                       {"xyz", "XYZ"},
                                                       {"justbegin", "T"},
                                                       {"employee", "T"}}));
  EXPECT_TRUE(has(in.body, "Name=\"testform1\"")) << in.body.substr(0, 3000);

  r = save(record_of(state, "0101"), {{"forcedsubmit", "T"}}, "");
  EXPECT_EQ(common::web_pass_state(employee("0101")["WEB_PASS"]), common::WebPassState::Disabled);
  EXPECT_TRUE(has(r.body, "Web access disabled"));
  EXPECT_TRUE(has(r.body, "VALUE=\"**********\""));

  // Someone who may change employees but is no administrator only saves.
  set_field("0102", "WEB_PASS", Value(std::string("EMP0102")));
  Fields ann = menu_state("ANN", "ANN1");
  harness::CgiResult annpage = record_of(ann, "0102");
  save(annpage, {{"forcedreset", "T"}, {"City", "Sparks"}}, "resetpass");
  EXPECT_EQ(employee("0102")["WEB_PASS"], "EMP0102");
  EXPECT_EQ(employee("0102")["CITY"], "Sparks");
  // Reset and disable leave no trace in the change log.
  for (const Row& c : changes()) EXPECT_EQ(c.at("DESCRIPT").find("WEB"), std::string::npos);
}

TEST_F(Staffedit, RightsBelowChangeEmployeeAreRefused) {
  // REPORTS has rights 1, ANNA 4: neither may change employees.
  for (auto [user, password] : {std::pair{"REPORTS", "REPORTS1"}, {"ANNA", "ANNA1"}}) {
    harness::CgiResult menu = signin(user, password);
    Fields f = hidden_fields(menu.body, "catalogdesk");
    if (f.empty()) f = hidden_fields(menu.body, "choice");
    ASSERT_GE(f.size(), 5u) << user;
    Fields st(f.begin(), f.begin() + 5);
    EXPECT_EQ(title_of(from_menu(st).body), kWrong) << user;
  }
}

}  // namespace
