// The web-user administration end to end: the administrator's page reached from the main
// menu, each button's road, the checks that refuse a save, the record-number key checked
// against the company on every use, a record held by another process, and users added
// or changed signing in at once through the login hub.
#include <gtest/gtest.h>

#include <memory>

#include "common/scramble.h"
#include "engine/io/io.h"
#include "engine/table.h"
#include "engine/workspace.h"
#include "framework/files.h"
#include "portal/accountadmin.h"
#include "tests/portal/site.h"

namespace {

using namespace portal_test;
using Fields = std::vector<std::pair<std::string, std::string>>;

const std::string kAdminTitle = "Wagora WEB - Payroll Reports";
const std::string kDeptTitle = "Wagora WEB - Deductions Data";

class Admin : public SiteTest {
 protected:
  // The page state of the administration entry of a menu.
  Fields admin_state(const harness::CgiResult& menu) const {
    Fields f = hidden_fields(menu.body, "accountadmin1");
    EXPECT_FALSE(f.empty()) << menu.body.substr(0, 2000);
    return f;
  }
  Fields state_of(const std::string& user, const std::string& password) const {
    return admin_state(signin(user, password));
  }
  harness::CgiResult admin(Fields f) const { return site->run("accountadmin", post(std::move(f))); }
  // The form "payroll" of a page with `button` pressed and `more` fields set (added or
  // replacing those of the form).
  harness::CgiResult press(const harness::CgiResult& page, const std::string& button,
                           const Fields& more = {}) const {
    return admin(pressed(page, button, more));
  }
  // The fields that press() posts.
  static Fields pressed(const harness::CgiResult& page, const std::string& button, const Fields& more) {
    Fields f = hidden_fields(page.body, "payroll");
    for (const auto& [n, v] : more) {
      bool replaced = false;
      for (auto& [fn, fv] : f)
        if (fn == n) fv = v, replaced = true;
      if (!replaced) f.emplace_back(n, v);
    }
    if (!button.empty()) {
      f.emplace_back(button + ".x", "7");
      f.emplace_back(button + ".y", "3");
    }
    return f;
  }
  harness::CgiResult first_page() const { return admin(state_of("ADMIN", "ADMIN1")); }

  // The webusers records by plain name and company.
  std::optional<Row> user(const std::string& company, const std::string& name,
                          const std::string& folder = {}) const {
    for (const Row& u : rows(folder.empty() ? site->data() : folder, "webusers"))
      if (u.at("PAYID") == company && u.at("WEB_ID") == common::WEBENCRYPT(name)) return u;
    return std::nullopt;
  }
  // The record number of a user (1-based, record order).
  uint32_t recno(const std::string& company, const std::string& name) const {
    return user_record(site->data(), company, name);
  }
  harness::CgiResult select(const std::string& company, const std::string& name) const {
    return press(first_page(), "", {{"hreperempl", std::to_string(recno(company, name))}});
  }
};

// The text a page opens its alert box with ("" when none).
std::string alert_of(const std::string& page) {
  size_t at = page.find("onLoad=\"");
  if (at == std::string::npos) return {};
  size_t end = page.find('"', at + 8);
  std::string onload = page.substr(at + 8, end - at - 8);
  size_t box = onload.find("Sexy.");
  return box == std::string::npos ? std::string() : onload.substr(box);
}

TEST_F(Admin, TheAdministratorSeesTheCompanysUsersAndNoPassword) {
  harness::CgiResult r = first_page();
  ASSERT_EQ(title_of(r.body), kAdminTitle) << r.body.substr(0, 3000);
  // Every user of ABC, and none of XYZ (whose administrator is Yuri Zane).
  EXPECT_TRUE(has(r.body, "<TH>NAME</TH><TH>Rights</TH><TH>Admin</TH>"));
  EXPECT_TRUE(has(r.body, "0 ADMINISTRATOR Access and Rights</TD><TD>YES</TD>"));
  EXPECT_TRUE(has(r.body, "2 Reports,  Change Employee Data") ||
              has(r.body, "6 Change Employees/Add Employees"));
  EXPECT_FALSE(has(r.body, "Yuri Zane"));
  size_t listed = 0;
  for (size_t at = r.body.find("PickUser(&#39;"); at != std::string::npos;
       at = r.body.find("PickUser(&#39;", at + 1))
    ++listed;
  EXPECT_EQ(listed, 6u);
  // Nothing selected: the first user is shown, marked.
  EXPECT_TRUE(has(r.body, "<TD>*Mary Baker</TD>"));
  EXPECT_EQ(field(hidden_fields(r.body, "payroll"), "hreperempl"), "1");
  // No password in any form, stored or plain.
  for (const char* secret : {"ADMIN1", "ANN1", "CLERK1"}) {
    EXPECT_FALSE(has(r.body, secret)) << secret;
    EXPECT_FALSE(has(r.body, common::WEBENCRYPT(secret))) << secret;
  }
  EXPECT_EQ(form_action(r.body, "mainmenu"), "gatehouse.dll");
  EXPECT_EQ(state_struct(hidden_fields(r.body, "mainmenu")).xxUpass,
            state_struct(hidden_fields(r.body, "payroll")).xxUpass);
}

TEST_F(Admin, OnlyAnAdministratorOfTheCompanyGetsThePage) {
  // Rights 9, a forged rights field, a staff sign-in: the wrong-identification page.
  Fields ann = hidden_fields(signin("ANN", "ANN1").body, "catalogdesk");
  ann.resize(5);
  EXPECT_EQ(title_of(admin(ann).body), kWrong);
  ann.emplace_back("RIGHTS", "0");
  EXPECT_EQ(title_of(admin(ann).body), kWrong);
  // A stale state of an administrator whose rights were taken away.
  Fields admin_state = state_of("ADMIN", "ADMIN1");
  update(
      site->data(), "webusers", [](const Row& u) { return u.at("PAYID") == "ABC" && u.at("RIGHTS") == "0"; },
      "RIGHTS", "9");
  EXPECT_EQ(title_of(admin(admin_state).body), kWrong);
}

TEST_F(Admin, TheDemoAdministratorManagesTheDemoUsers) {
  harness::CgiResult menu =
      site->run("gatehouse", post({{"UserID", "DEMOADMIN"}, {"UserPassword", "DEMO0"}, {"xyz", "ZYX"}}));
  harness::CgiResult r = admin(admin_state(menu));
  ASSERT_EQ(title_of(r.body), kAdminTitle);
  EXPECT_TRUE(has(r.body, "DEMO Client: "));
  // A demo user of rights 9 does not.
  harness::CgiResult demo =
      site->run("gatehouse", post({{"UserID", "DEMO"}, {"UserPassword", "DEMO"}, {"xyz", "ZYX"}}));
  Fields f = hidden_fields(demo.body, "catalogdesk");
  f.resize(5);
  EXPECT_TRUE(has(title_of(admin(f).body), "Demo User Registration"));
}

TEST_F(Admin, ANewUserIsAddedAndSignsInAtOnce) {
  harness::CgiResult form = press(first_page(), "usrnew");
  EXPECT_TRUE(has(form.body, "NAME=\"usrsaveNew\""));
  EXPECT_TRUE(has(form.body, "NAME=\"tpassword\" VALUE=\"\""));
  harness::CgiResult r = press(form, "usrsaveNew",
                               {{"fullname", "Nina Novak"},
                                {"acrights", "4 Enter Payroll Hours only"},
                                {"phonenum", "(916) 555-0199"},
                                {"tusername", " nina "},
                                {"tpassword", "Pay4You"}});
  ASSERT_EQ(alert_of(r.body), "") << r.body.substr(0, 2000);
  std::optional<Row> u = user("ABC", "NINA");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->at("WEB_PSWD"), common::WEBENCRYPT("PAY4YOU"));
  EXPECT_EQ(u->at("RIGHTS"), "4");
  EXPECT_EQ(u->at("CONTACT"), "Nina Novak");
  EXPECT_EQ(u->at("PHONE"), "(916) 555-0199");
  EXPECT_EQ(u->at("ACTIVE"), "T");
  EXPECT_EQ(u->at("LOGIN"), "F");
  EXPECT_EQ(u->at("DEPT_ACC"), "");
  EXPECT_EQ(u->at("COMPANY"), user("ABC", "ADMIN")->at("COMPANY"));
  // The page shows the new user.
  EXPECT_EQ(field(hidden_fields(r.body, "payroll"), "hreperempl"), std::to_string(recno("ABC", "NINA")));
  EXPECT_TRUE(has(r.body, "<TD>Nina Novak</TD>"));

  harness::CgiResult menu = signin("NINA", "PAY4YOU");
  ASSERT_EQ(title_of(menu.body), kMenu);
  EXPECT_EQ(form_names(menu.body), std::vector<std::string>{"choice"});
}

TEST_F(Admin, AChangedUserSignsInWithTheNewPasswordAndAnEmptyOneKeepsIt) {
  harness::CgiResult form = press(select("ABC", "ANNA"), "usrchange");
  EXPECT_TRUE(has(form.body, "NAME=\"tusername\" VALUE=\"ANNA\""));
  EXPECT_TRUE(has(form.body, "<OPTION VALUE=\"4 Enter Payroll Hours only\" SELECTED>"));
  EXPECT_TRUE(has(form.body, "NAME=\"usrdepartment\""));
  harness::CgiResult r = press(form, "usrsaveChange",
                               {{"fullname", "Anna Lee"},
                                {"acrights", "1 Reports Only"},
                                {"tusername", "ANNA"},
                                {"tpassword", "fresh9"}});
  ASSERT_EQ(alert_of(r.body), "");
  EXPECT_EQ(title_of(signin("ANNA", "ANNA1").body), kWrong);
  harness::CgiResult menu = signin("ANNA", "FRESH9");
  ASSERT_EQ(title_of(menu.body), kMenu);
  EXPECT_EQ(form_names(menu.body), std::vector<std::string>{"catalogdesk"});
  EXPECT_EQ(user("ABC", "ANNA")->at("CONTACT"), "Anna Lee");

  // A new name, no password: the password stays.
  r = press(
      press(r, "usrchange"), "usrsaveChange",
      {{"fullname", "Anna Lee"}, {"acrights", "1 Reports Only"}, {"tusername", "ANNIE"}, {"tpassword", ""}});
  ASSERT_EQ(alert_of(r.body), "");
  EXPECT_FALSE(user("ABC", "ANNA"));
  EXPECT_EQ(user("ABC", "ANNIE")->at("WEB_PSWD"), common::WEBENCRYPT("FRESH9"));
  EXPECT_EQ(title_of(signin("annie", "fresh9").body), kMenu);
}

TEST_F(Admin, SavesThatAreRefusedWriteNothingAndKeepWhatWasTyped) {
  first_page();  // the administrator's first sign-in writes the departments into the record
  const std::vector<Row> before = rows(site->data(), "webusers");
  struct Case {
    const char* what;
    std::string button;  // usrsaveNew or usrsaveChange
    Fields typed;
    std::string alert;
  } cases[] = {
      {"new without a name", "usrsaveNew", {{"tusername", " "}, {"tpassword", "X1"}}, "cannot be empty"},
      {"new without a password", "usrsaveNew", {{"tusername", "BOB"}, {"tpassword", ""}}, "cannot be empty"},
      {"change without a name", "usrsaveChange", {{"tusername", ""}, {"tpassword", "X1"}}, "cannot be empty"},
      {"a pair another company has",
       "usrsaveNew",
       {{"tusername", "admin"}, {"tpassword", "xyzadmin"}},
       "allready exist"},
      {"a pair of this company",
       "usrsaveNew",
       {{"tusername", "ANN"}, {"tpassword", "ANN1"}},
       "allready exist"},
      {"another user's pair",
       "usrsaveChange",
       {{"tusername", "CLERK"}, {"tpassword", "CLERK1"}},
       "allready exist"},
      {"a name this company has",
       "usrsaveNew",
       {{"tusername", "CLERK"}, {"tpassword", "OTHER2"}},
       "already used by another user of this company"},
      {"the filler in a name", "usrsaveNew", {{"tusername", "AB~"}, {"tpassword", "X1"}}, "only A-Z"},
      {"markup in a password", "usrsaveChange", {{"tusername", "ANNA"}, {"tpassword", "<b>"}}, "only A-Z"},
      {"a forged rights label",
       "usrsaveNew",
       {{"tusername", "BOB"}, {"tpassword", "X1"}, {"acrights", "Z"}},
       "Access Rights"},
  };
  for (const Case& c : cases) {
    harness::CgiResult form = press(select("ABC", "ANNA"), c.button == "usrsaveNew" ? "usrnew" : "usrchange");
    Fields typed = {{"fullname", "Typed <Name>"}, {"acrights", "9 Unrestricted Access"}, {"phonenum", "555"}};
    for (const auto& t : c.typed) typed.push_back(t);
    harness::CgiResult r = press(form, c.button, typed);
    EXPECT_EQ(title_of(r.body), kAdminTitle) << c.what;
    EXPECT_TRUE(has(alert_of(r.body), c.alert)) << c.what << ": " << alert_of(r.body);
    // The form again, with what was typed (escaped) but no password.
    EXPECT_TRUE(has(r.body, "NAME=\"" + c.button + "\"")) << c.what;
    EXPECT_TRUE(has(r.body, "VALUE=\"Typed &lt;Name&gt;\"")) << c.what;
    EXPECT_TRUE(has(r.body, "NAME=\"tpassword\" VALUE=\"\"")) << c.what;
    EXPECT_EQ(rows(site->data(), "webusers"), before) << c.what;
  }
  // The user's own name and password again is no clash.
  harness::CgiResult r =
      press(press(select("ABC", "ANNA"), "usrchange"), "usrsaveChange",
            {{"acrights", "4 Enter Payroll Hours only"}, {"tusername", "ANNA"}, {"tpassword", "ANNA1"}});
  EXPECT_EQ(alert_of(r.body), "");
}

TEST_F(Admin, DepartmentsAreAssignedInDepartmentOrder) {
  harness::CgiResult page = press(press(select("ABC", "CLERK"), "usrchange"), "usrdepartment");
  ASSERT_EQ(title_of(page.body), kDeptTitle);
  EXPECT_TRUE(has(page.body, "NAME=\"0001\" VALUE=\"on\"></TD><TD>(0001) Sales"));
  EXPECT_TRUE(has(page.body, "NAME=\"0015\" VALUE=\"on\" CHECKED></TD><TD>(0015) Delivery"));
  EXPECT_EQ(field(hidden_fields(page.body, "payroll"), "ceked"), "0015");
  // Boxes posted in another order, and one of no department, give the table's order.
  harness::CgiResult r = press(page, "fromSetupDept", {{"0015", "on"}, {"0099", "on"}, {"0001", "on"}});
  ASSERT_EQ(title_of(r.body), kAdminTitle);
  EXPECT_EQ(user("ABC", "CLERK")->at("DEPT_ACC"), "00010015");
  EXPECT_TRUE(has(r.body, "Sales<BR>Delivery<BR>"));
  // None checked clears the list; the next sign-in fills in every department.
  Fields none;
  for (auto [n, v] : hidden_fields(page.body, "payroll")) none.emplace_back(n, v);
  none.emplace_back("fromSetupDept.x", "1");
  admin(none);
  EXPECT_EQ(user("ABC", "CLERK")->at("DEPT_ACC"), "");
  ASSERT_EQ(title_of(signin("CLERK", "CLERK1").body), kMenu);
  EXPECT_EQ(user("ABC", "CLERK")->at("DEPT_ACC"), "000100020015");
  // An unknown code shows as "???".
  update(
      site->data(), "webusers", [](const Row& u) { return u.at("DEPT_ACC") == "000100020015"; }, "DEPT_ACC",
      "00010042");
  EXPECT_TRUE(has(select("ABC", "CLERK").body, "Sales<BR>???<BR>"));
}

TEST_F(Admin, AnAdministratorIsNotDeletedButAnotherUserIs) {
  harness::CgiResult r = press(select("ABC", "ADMIN"), "usrdelete");
  EXPECT_TRUE(has(alert_of(r.body), "Sexy.alert("));
  EXPECT_TRUE(has(alert_of(r.body), "Delete Web User"));
  EXPECT_TRUE(has(alert_of(r.body), "You cannot delete ADMINISTRATOR account directly!"));
  EXPECT_TRUE(user("ABC", "ADMIN"));

  r = press(select("ABC", "REPORTS"), "usrdelete");
  EXPECT_EQ(alert_of(r.body), "");
  EXPECT_FALSE(user("ABC", "REPORTS"));
  EXPECT_EQ(title_of(signin("REPORTS", "REPORTS1").body), kWrong);
  EXPECT_TRUE(has(r.body, "<TD>*Mary Baker</TD>"));

  // The last administrator may become another code, and can then be deleted.
  r = press(press(select("ABC", "ADMIN"), "usrchange"), "usrsaveChange",
            {{"fullname", "Mary Baker"}, {"acrights", "9 Unrestricted Access"}, {"tusername", "ADMIN"}});
  EXPECT_EQ(alert_of(r.body), "");
  EXPECT_EQ(user("ABC", "ADMIN")->at("RIGHTS"), "9");
}

TEST_F(Admin, ARecordNumberOfAnotherCompanyChangesNothing) {
  first_page();
  const std::vector<Row> before = rows(site->data(), "webusers");
  const std::string xyz = std::to_string(recno("XYZ", "ANN"));
  for (const char* button : {"usrsaveChange", "usrdelete", "fromSetupDept"}) {
    harness::CgiResult r = press(first_page(), button,
                                 {{"hreperempl", xyz},
                                  {"prevempl", xyz},
                                  {"tusername", "TAKEN"},
                                  {"tpassword", "OVER1"},
                                  {"acrights", "0 ADMINISTRATOR Access and Rights"},
                                  {"0001", "on"}});
    EXPECT_TRUE(has(alert_of(r.body), "not a user of your company")) << button;
    EXPECT_EQ(rows(site->data(), "webusers"), before) << button;
  }
  // Shown, it selects nothing: the first user of ABC.
  for (std::string key : {xyz, std::string("0"), std::string("999"), std::string("1x"), std::string("-1")}) {
    harness::CgiResult r = press(first_page(), "usrdepartment", {{"hreperempl", key}});
    EXPECT_EQ(title_of(r.body), kAdminTitle) << key;
    EXPECT_FALSE(has(r.body, "Yuri Zane")) << key;
  }
  // A deleted record is no user either.
  harness::CgiResult page = select("ABC", "REPORTS");
  press(page, "usrdelete");
  harness::CgiResult r =
      press(page, "usrsaveChange",
            {{"acrights", "1 Reports Only"}, {"tusername", "BACK"}, {"tpassword", "AGAIN1"}});
  EXPECT_TRUE(has(alert_of(r.body), "not a user of your company"));
  EXPECT_FALSE(user("ABC", "BACK"));
}

TEST_F(Admin, ARecordHeldElsewhereIsReportedAndNotWritten) {
  harness::CgiResult form = press(select("ABC", "ANNA"), "usrchange");
  const std::vector<Row> before = rows(site->data(), "webusers");

  engine::Workspace ws;
  std::optional<std::string> path = framework::find_file_nocase(site->data(), "webusers.dbf");
  ASSERT_TRUE(path);
  std::unique_ptr<engine::Table> users = engine::Table::open(*path, engine::OpenMode::Shared, ws.settings);
  ASSERT_TRUE(users);
  ASSERT_TRUE(users->lock_record(recno("ABC", "ANNA")));

  const Fields typed = {
      {"acrights", "4 Enter Payroll Hours only"}, {"tusername", "ANNA"}, {"tpassword", "NEW1"}};
  harness::CgiResult r = press(form, "usrsaveChange", typed);
  EXPECT_TRUE(has(alert_of(r.body), "in use")) << alert_of(r.body);
  EXPECT_TRUE(has(r.body, "NAME=\"usrsaveChange\""));
  r = press(form, "usrdelete");
  EXPECT_TRUE(has(alert_of(r.body), "in use"));
  r = press(form, "fromSetupDept", {{"0001", "on"}});
  EXPECT_TRUE(has(alert_of(r.body), "in use"));
  EXPECT_EQ(rows(site->data(), "webusers"), before);

  users->unlock_record(recno("ABC", "ANNA"));
  r = press(form, "usrsaveChange", typed);
  EXPECT_EQ(alert_of(r.body), "");
  EXPECT_EQ(user("ABC", "ANNA")->at("WEB_PSWD"), common::WEBENCRYPT("NEW1"));
}

// A new user's save killed at every write and with the disk full from every write on
// (tests/harness/crash_loop.h): the user is there whole or not at all, never a blank user
// of no company.
TEST_F(Admin, ANewUserIsWholeOrAbsentWhereverTheSaveStops) {
  if (!engine::io::fault_points_built()) GTEST_SKIP() << "built without the engine's fault point";
  harness::CgiResult form = press(first_page(), "usrnew");
  Fields save = pressed(form, "usrsaveNew",
                        {{"fullname", "Nina Novak"},
                         {"acrights", "4 Enter Payroll Hours only"},
                         {"phonenum", "(916) 555-0199"},
                         {"tusername", "nina"},
                         {"tpassword", "Pay4You"}});
  crash_everywhere("accountadmin", save, "webusers",
                   {"PAYID", "WEB_ID", "WEB_PSWD", "RIGHTS", "CONTACT", "ACTIVE"}, PORTAL_DBF_PROGRAM);
}

TEST(AdminUnits, RightsLabelsAndRequests) {
  EXPECT_EQ(portal::rights_label("0"), "0 ADMINISTRATOR Access and Rights");
  EXPECT_EQ(portal::rights_label("5"), "5 Enter Payroll Hours, Access All Reports");
  EXPECT_EQ(portal::rights_label(""), "1 Reports Only");
  EXPECT_EQ(portal::rights_label("7"), "7");
  EXPECT_EQ(portal::rights_of_label("2 Reports,  Change Employee Data"), "2");
  EXPECT_EQ(portal::rights_of_label("7 Something"), "");
  EXPECT_EQ(portal::rights_of_label("NIL"), "");

  using R = portal::AdminRequest;
  auto request = [](std::vector<std::string> pressed) {
    framework::FieldList f;
    for (const std::string& b : pressed) f.add(b + ".x", "3");
    f.add("usrnew.y", "3");
    return portal::admin_request(f);
  };
  EXPECT_EQ(request({}), R::Show);
  EXPECT_EQ(request({"usrdelete", "usrnew"}), R::New);
  EXPECT_EQ(request({"usrdelete", "usrsaveNew", "usrsaveChange"}), R::SaveChange);
  EXPECT_EQ(request({"fromSetupDept", "usrdepartment"}), R::SaveDepartments);

  EXPECT_EQ(portal::credential_fault(""), portal::CredentialFault::Empty);
  EXPECT_EQ(portal::credential_fault("Abc09"), portal::CredentialFault::None);
  for (const char* bad : {"a b", "a~", "\xe9t\xe9", "a'b", "a|b"})
    EXPECT_EQ(portal::credential_fault(bad), portal::CredentialFault::Characters) << bad;
}

}  // namespace
