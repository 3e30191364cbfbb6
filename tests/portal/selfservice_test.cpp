// Employee self-service end to end: the employee's sign-in with a password in the clear
// of older data, an initial password and its change, a chosen one; the refusals; the
// employee menu; and a proof that stops counting once the password is reset or the
// access disabled.
#include <gtest/gtest.h>

#include "common/webpass.h"
#include "framework/settings.h"
#include "tests/portal/site.h"
#include "tests/proof/same_signin.h"

namespace {

using namespace portal_test;
using Fields = std::vector<std::pair<std::string, std::string>>;

class SelfService : public SiteTest {
 protected:
  // The employee form of the sign-in page, as it posts.
  harness::CgiResult employee_signin(const std::string& id, const std::string& password) const {
    return site->run("gatehouse", post({{"UserIDE", id},
                                        {"UserPasswordE", password},
                                        {"getYearE", site->yy},
                                        {"Client", "Bureau_s Payroll"},
                                        {"logbutton.x", "4"},
                                        {"xyz", "XYZ"},
                                        {"justbegin", "T"},
                                        {"employee", "T"}}));
  }
  std::string web_pass(const std::string& number) const {
    for (const Row& r : rows(site->data(), "ABC_MAST"))
      if (r.at("EMP_NO") == number) return r.at("WEB_PASS");
    return "<no employee>";
  }
  void set_web_pass(const std::string& number, const std::string& value) const {
    ASSERT_EQ(update(
                  site->data(), "ABC_MAST", [&](const Row& r) { return r.at("EMP_NO") == number; },
                  "WEB_PASS", value),
              1);
  }
  proof::ProofKey key() const {
    return *proof::ProofKey::from_hex(framework::Settings::load(site->root() + "/portal.conf").get("secret"));
  }
  // The hidden fields of the reports entry of an employee menu.
  static Fields entry(const harness::CgiResult& menu) { return hidden_fields(menu.body, "catalogdesk"); }
  // A return from the reports menu with the fields the menu gave.
  harness::CgiResult back_to_menu(const Fields& f) const { return site->run("gatehouse", post(f)); }
};

TEST_F(SelfService, AClearPasswordOfOlderDataSignsInOnceAndIsThenKeptOneWay) {
  ASSERT_EQ(web_pass("0101"), "EMP0101");
  harness::CgiResult r = employee_signin("ABC0101", "emp0101");
  ASSERT_EQ(title_of(r.body), kEmployeeMenu) << r.body.substr(0, 3000);
  std::string stored = web_pass("0101");
  EXPECT_EQ(common::web_pass_state(stored), common::WebPassState::Chosen);
  EXPECT_TRUE(common::web_pass_matches(key(), stored, "EMP0101"));
  // The menu names the company and the employee; nothing of the password is in it.
  EXPECT_TRUE(has(r.body, "Client: ACME BAKERY COMPANY")) << r.body.substr(0, 3000);
  EXPECT_FALSE(has(r.body, "EMP0101"));
  EXPECT_FALSE(has(r.body, "emp0101"));
  EXPECT_FALSE(has(r.body, stored));
  Fields f = entry(r);
  EXPECT_EQ(form_action(r.body, "catalogdesk"), "catalogdesk.dll");
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{{"hregister", "1"},
                                                                             {"haddendum", "ABC"},
                                                                             {"hssn", "000000000"},
                                                                             {"Emp_no", "0000"},
                                                                             {"employee", "T"},
                                                                             {"fromwhere", "gatehouse"},
                                                                             {"GetYearE", site->yy},
                                                                             {"UserIDE", "ABC0101"},
                                                                             {"Client", "Bureau_s Payroll"},
                                                                             {"xUserID", "ABC"},
                                                                             {"xUser", "0101"}})
    EXPECT_EQ(field(f, name), value) << name;
  EXPECT_EQ(field(f, "UserPasswordE"), field(f, "xUserPass"));
  EXPECT_EQ(field(f, "UserPasswordE").size(), 53u);
  // The stub viewer is not installed: its entry says so instead of posting.
  EXPECT_TRUE(has(r.body, "Under Revision"));
  // The log-off link carries the sign-in id and the proof.
  EXPECT_EQ(link_target(r.body, "portalexit.dll?"),
            "portalexit.dll?" +
                proof::make_query({"ABC0101", field(f, "xUserPass"), "1", "ABC", field(f, "hcompany"), "L"}));

  // The same password again, now against its one-way form; a return with the proof.
  EXPECT_EQ(title_of(employee_signin("ABC0101", "EMP0101").body), kEmployeeMenu);
  harness::CgiResult back = back_to_menu(f);
  EXPECT_EQ(title_of(back.body), kEmployeeMenu);
  // The menu hands on a fresh proof of the same sign-in.
  EXPECT_EQ(proof_test::same_signin(field(entry(back), "xUserPass")),
            proof_test::same_signin(field(f, "xUserPass")));
}

TEST_F(SelfService, RefusalsWriteNothing) {
  std::vector<Row> before = rows(site->data(), "ABC_MAST");
  struct Case {
    std::string id, password, line;
  } cases[] = {
      {"", "EMP0101", "Employee IDENTIFICATION is missing"},
      {"ABC0101", "", "Employee PASSWORD is missing"},
      {"ABC0101", "EMP0102", "PASSWORD NOT FOUND FOR EMPLOYEE ID! (0101)"},
      {"ABC101", "EMP0101", "NOT FOUND EMPLOYEE ID! (101)"},  // no leading zeros
      {"ABC", "EMP0101", "NOT FOUND EMPLOYEE ID! ()"},
      {"ABC9999", "EMP0101", "NOT FOUND EMPLOYEE ID! (9999)"},
      {"QQQ0101", "EMP0101", "NOT FOUND EMPLOYEE ID! (0101)"},
      {"../0101", "EMP0101", "NOT FOUND EMPLOYEE ID! (0101)"},
      {"ABC0104", "anything", "PASSWORD NOT FOUND FOR EMPLOYEE ID! (0104)"},  // no web password
  };
  for (const Case& c : cases) {
    harness::CgiResult r = employee_signin(c.id, c.password);
    EXPECT_EQ(title_of(r.body), kInfo) << c.id;
    EXPECT_TRUE(has(r.body, c.line)) << c.id << "\n" << r.body.substr(0, 3000);
  }
  EXPECT_EQ(rows(site->data(), "ABC_MAST"), before);
}

TEST_F(SelfService, AnInitialPasswordMustBeChangedBeforeTheMenu) {
  set_web_pass("0102", common::web_pass_form(key(), "K7QX2M9A", true));
  harness::CgiResult r = employee_signin("ABC0102", "k7qx2m9a");
  ASSERT_EQ(title_of(r.body), kEmployeeMenu);
  ASSERT_TRUE(has(r.body, "Name=\"testform1\"")) << r.body.substr(0, 3000);
  EXPECT_FALSE(has(r.body, "catalogdesk"));
  Fields f = hidden_fields(r.body, "testform1");
  EXPECT_EQ(field(f, "employeeChangedThePassword"), "T");
  EXPECT_EQ(field(f, "UserIDE"), "ABC0102");
  std::string limited = field(f, "xUserPass");
  ASSERT_EQ(limited.size(), 53u);

  // The change page's proof opens nothing else: not the menu, not log-off as a full one.
  Fields as_menu = {{"employee", "T"},
                    {"UserIDE", "ABC0102"},
                    {"UserPasswordE", limited},
                    {"hregister", "1"},
                    {"haddendum", "ABC"}};
  EXPECT_EQ(title_of(back_to_menu(as_menu).body), kInfo);
  // Signing in again with the initial password still asks for a new one.
  EXPECT_TRUE(has(employee_signin("ABC0102", "K7QX2M9A").body, "Name=\"testform1\""));

  // A change post with a forged proof writes nothing.
  Fields forged = f;
  for (auto& [n, v] : forged)
    if (n == "xUserPass") v[10] = v[10] == 'a' ? 'b' : 'a';
  forged.emplace_back("UserPasswordE", "Mine2026");
  harness::CgiResult refused = back_to_menu(forged);
  EXPECT_TRUE(has(refused.body, "PASSWORD NOT FOUND FOR EMPLOYEE ID! (0102)"))
      << refused.body.substr(0, 4000);
  EXPECT_EQ(common::web_pass_state(web_pass("0102")), common::WebPassState::Initial);

  // The change itself: the menu, the new password kept one-way, the old one gone.
  f.emplace_back("UserPasswordE", "Mine2026");
  harness::CgiResult menu = back_to_menu(f);
  ASSERT_EQ(title_of(menu.body), kEmployeeMenu);
  EXPECT_TRUE(has(menu.body, "catalogdesk.dll"));
  EXPECT_EQ(common::web_pass_state(web_pass("0102")), common::WebPassState::Chosen);
  EXPECT_TRUE(common::web_pass_matches(key(), web_pass("0102"), "MINE2026"));
  EXPECT_EQ(title_of(employee_signin("ABC0102", "K7QX2M9A").body), kInfo);
  EXPECT_EQ(title_of(employee_signin("ABC0102", "mine2026").body), kEmployeeMenu);
  // The limited proof is spent: a second change post with it is refused.
  Fields again = hidden_fields(r.body, "testform1");
  again.emplace_back("UserPasswordE", "Other1");
  EXPECT_EQ(title_of(back_to_menu(again).body), kInfo);
  EXPECT_TRUE(common::web_pass_matches(key(), web_pass("0102"), "MINE2026"));
}

TEST_F(SelfService, AResetOrDisabledPasswordEndsTheSignIn) {
  harness::CgiResult r = employee_signin("ABC0103", "EMP0103");
  ASSERT_EQ(title_of(r.body), kEmployeeMenu);
  Fields f = entry(r);
  EXPECT_EQ(title_of(back_to_menu(f).body), kEmployeeMenu);
  set_web_pass("0103", common::web_pass_form(key(), "NEWSTART", true));
  EXPECT_EQ(title_of(back_to_menu(f).body), kInfo);
  set_web_pass("0103", common::disabled_web_pass());
  EXPECT_EQ(title_of(back_to_menu(f).body), kInfo);
  EXPECT_EQ(title_of(employee_signin("ABC0103", "EMP0103").body), kInfo);
  // A web user's page state, or another company's code with the employee's proof.
  set_web_pass("0103", common::web_pass_form(key(), "EMP0103", false));
  ASSERT_EQ(title_of(back_to_menu(f).body), kEmployeeMenu);
  Fields moved = f;
  for (auto& [n, v] : moved)
    if (n == "haddendum" || n == "xUserID") v = "XYZ";
  EXPECT_EQ(title_of(back_to_menu(moved).body), kInfo);
}

}  // namespace
