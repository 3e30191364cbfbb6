// The login hub, the main menu and log-off end to end: sign-ins posted as the sign-in
// pages post them, the pages that come back, the logs and flags written, and forged
// page states refused.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "common/pagestate.h"
#include "common/scramble.h"
#include "common/signin.h"
#include "common/webusers.h"
#include "engine/date.h"
#include "framework/request.h"
#include "proof/proof.h"
#include "tests/portal/site.h"

namespace {

using namespace portal_test;
namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

class Hub : public SiteTest {
 protected:
  harness::CgiResult hub(harness::CgiRequest req) const { return site->run("gatehouse", std::move(req)); }
  harness::CgiResult demo_signin(const std::string& user, const std::string& password) const {
    return hub(post({{"UserID", user}, {"UserPassword", password}, {"xyz", "ZYX"}}));
  }
  // The staff member's three requests up to the main menu.
  harness::CgiResult staff_code_page(const std::string& password) const {
    return hub(post({{"fromhtm", "F"}, {"hlocal", "T"}, {"xyz", "XYZ"}, {"pass", password}}));
  }
  // The program's page ends it cleanly: a crash after the page would give the browser
  // the server's error page instead.
  harness::CgiResult staff_menu(const std::string& code) const {
    harness::CgiResult page = staff_code_page("staff1");
    Fields f = hidden_fields(page.body, "testform");
    f.emplace_back("haddendum", code);
    harness::CgiResult r = hub(post(f));
    EXPECT_EQ(r.term_signal, 0) << "code " << code << ":\n" << r.stderr_text;
    return r;
  }
};

// The five page-state fields a menu posts to its entries.
Fields state_of(const std::string& menu) {
  Fields all = hidden_fields(menu, "catalogdesk");
  if (all.empty()) all = hidden_fields(menu, "wageleaf_admin");
  if (all.empty()) all = hidden_fields(menu, "choice");
  if (all.empty()) all = hidden_fields(menu, "newe");
  return Fields(all.begin(), all.begin() + std::min<size_t>(5, all.size()));
}

std::vector<std::string> entries(const std::string& menu) { return form_names(menu); }

std::string today() { return engine::Date::today().dtos(); }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A "key = value" line of a settings file.
std::string setting_of(const std::string& path, const std::string& key) {
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    k.erase(k.find_last_not_of(' ') + 1);
    v.erase(0, v.find_first_not_of(' '));
    if (k == key) return v;
  }
  return {};
}

TEST_F(Hub, EmployerSignsInWithTheRightPasswordInAnyCase) {
  harness::CgiResult r = signin("admin", " Admin1 ");
  ASSERT_EQ(title_of(r.body), kMenu) << r.body;
  EXPECT_EQ(entries(r.body), (std::vector<std::string>{"accountadmin1", "newe", "chge", "choice",
                                                       "catalogdesk", "prchecks", "wageleaf_admin"}));
  Fields st = state_of(r.body);
  EXPECT_EQ(field(st, "xxUname"), common::WEBENCRYPT("ADMIN"));
  EXPECT_EQ(field(st, "hregister"), "1");
  EXPECT_EQ(field(st, "haddendum"), "ABC");
  std::string proof = field(st, "xxUpass");
  EXPECT_EQ(proof.size(), 53u);
  EXPECT_TRUE(std::all_of(proof.begin(), proof.end(),
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
  EXPECT_TRUE(has(r.body, "Client: " + common::company_display(field(st, "hcompany"))));
  // The typed password appears nowhere, nor its stored form.
  for (const char* secret : {"Admin1", "ADMIN1"}) EXPECT_FALSE(has(r.body, secret));
  EXPECT_FALSE(has(r.body, common::WEBENCRYPT("ADMIN1")));
  // The log-off link carries the page state and the action L.
  EXPECT_EQ(link_target(r.body, "portalexit.dll?"),
            "portalexit.dll?" + common::page_state_query(state_struct(st), {"L"}));

  std::vector<Row> log = rows(site->data(), "weblog");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["PAYID"], "ABC");
  EXPECT_EQ(log[0]["USERID"], common::WEBENCRYPT("ADMIN"));
  EXPECT_EQ(log[0]["PASSWORD"], "");
  EXPECT_EQ(log[0]["ACCESSR"], "0");
  EXPECT_EQ(log[0]["LSUCCESS"], "T");
  EXPECT_EQ(log[0]["DATELOG"], today());
  EXPECT_EQ(log[0]["TIMELOG"].size(), 5u);
  EXPECT_EQ(log[0]["COMPANY"], field(st, "hcompany"));
}

// Each failed sign-in is a row of the log, marked as failed, with the typed name's stored
// form and nothing of the password.
TEST_F(Hub, WrongPasswordsAndPartialNamesAreRefusedAndLoggedAsFailed) {
  const std::vector<std::pair<std::string, std::string>> tries = {
      {"ADMIN", "ADMIN2"}, {"AN", "ANN1"}, {"ANN", "ANN"}, {"", ""}, {"ADMIN1", "ADMIN"}};
  for (auto [user, password] : tries) {
    harness::CgiResult r = signin(user, password);
    EXPECT_EQ(title_of(r.body), kWrong) << user << "/" << password;
  }
  std::vector<Row> log = rows(site->data(), "weblog");
  ASSERT_EQ(log.size(), tries.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i]["LSUCCESS"], "F") << i;
    EXPECT_EQ(log[i]["USERID"], common::WEBENCRYPT(tries[i].first)) << i;
    EXPECT_EQ(log[i]["PASSWORD"], "") << i;
    EXPECT_EQ(log[i]["PAYID"], "") << i;
    EXPECT_EQ(log[i]["DATELOG"], today()) << i;
  }
}

TEST_F(Hub, TheFirstOfTwoUsersWithTheSameCredentialsSignsIn) {
  harness::CgiResult r = signin("ANN", "ANN1");
  ASSERT_EQ(title_of(r.body), kMenu);
  EXPECT_EQ(field(state_of(r.body), "haddendum"), "ABC");
}

TEST_F(Hub, AnInactiveUserIsTurnedAway) {
  harness::CgiResult r = signin("FORMER", "FORMER1");
  EXPECT_TRUE(has(r.body, "CANNOT PROCEED!"));
  EXPECT_TRUE(has(r.body, "The Client User is not active any more!"));
  std::vector<Row> log = rows(site->data(), "weblog");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["LSUCCESS"], "F");
  EXPECT_EQ(log[0]["USERID"], common::WEBENCRYPT("FORMER"));
  EXPECT_FALSE(log[0]["PAYID"].empty());
}

TEST_F(Hub, MenuEntriesFollowTheRightsCode) {
  using V = std::vector<std::string>;
  EXPECT_EQ(entries(signin("REPORTS", "REPORTS1").body), V({"catalogdesk"}));
  EXPECT_EQ(entries(signin("ANNA", "ANNA1").body), V({"choice"}));
  EXPECT_EQ(entries(signin("CLERK", "CLERK1").body), V({"newe", "chge"}));
  harness::CgiResult ann = signin("ANN", "ANN1");
  EXPECT_EQ(entries(ann.body), V({"newe", "chge", "choice", "catalogdesk", "prchecks", "wageleaf_admin"}));
  // An administrator of XYZ only: no administration entry when signed in elsewhere is
  // covered by the record test; the administrator of XYZ gets it in XYZ.
  EXPECT_EQ(entries(signin("ADMIN", "XYZADMIN").body).front(), "accountadmin1");

  // The entries' own fields.
  Fields chge = hidden_fields(ann.body, "chge");
  EXPECT_EQ(field(chge, "hssn"), "000000000");
  EXPECT_EQ(field(chge, "Emp_no"), "0000");
  EXPECT_EQ(form_action(ann.body, "choice"), "Choice.dll");
  EXPECT_EQ(field(hidden_fields(ann.body, "choice"), "hselworkers"), "A");
  EXPECT_EQ(field(hidden_fields(ann.body, "catalogdesk"), "hreport"), "1");
  EXPECT_EQ(field(hidden_fields(ann.body, "prchecks"), "xxServer"), "F");
  Fields stubs = hidden_fields(ann.body, "wageleaf_admin");
  EXPECT_EQ(field(stubs, "managerx"), "true");
  EXPECT_EQ(field(stubs, "GetYearE"), site->yy);
  EXPECT_EQ(field(stubs, "UserIDE"), "ABC");
  EXPECT_TRUE(has(ann.body, "Action=\"statementview.exe\" TARGET=\"_statementview\""));
}

TEST_F(Hub, ACompanyWithDepartmentsButNoneForTheUserRaisesTheAlert) {
  ASSERT_EQ(update(
                site->data(), "XYZ_CO", [](const Row&) { return true; }, "USEDEPTS", "T"),
            1);
  harness::CgiResult r = signin("ADMIN", "XYZADMIN");
  ASSERT_EQ(title_of(r.body), kMenu);
  EXPECT_TRUE(has(r.body,
                  "javascript:alert(&#39;This company is using DEPARTMENTS!\\nHowever, no Departments were "
                  "assigned for this User!\\nYou must have at least one Department assigned to "
                  "you.\\nPlease contact your manager&#39;)"));
  EXPECT_FALSE(has(r.body, "document.forms[&#39;newe&#39;].submit()"));
  // The pay stubs are not subject to the rule.
  EXPECT_TRUE(has(r.body, "document.forms[&#39;wageleaf_admin&#39;].submit()"));
  // ABC's users have departments.
  EXPECT_TRUE(has(signin("ADMIN", "ADMIN1").body, "document.forms[&#39;newe&#39;].submit()"));
}

TEST_F(Hub, TheFirstUserOfACompanyWithoutAdministratorBecomesIt) {
  auto abc_admin = [](const Row& r) { return r.at("PAYID") == "ABC" && r.at("RIGHTS") == "0"; };
  ASSERT_EQ(update(site->data(), "webusers", abc_admin, "RIGHTS", "9"), 1);
  harness::CgiResult r = signin("ANNA", "ANNA1");
  ASSERT_EQ(title_of(r.body), kMenu);
  // This request's entries are still those of rights 4, and the administration shows.
  EXPECT_EQ(entries(r.body), (std::vector<std::string>{"accountadmin1", "choice"}));
  EXPECT_EQ(rows(site->data(), "weblog").back()["ACCESSR"], "4");
  auto rights_of = [&](const std::string& company, const std::string& name) {
    for (const Row& u : rows(site->data(), "webusers"))
      if (u.at("PAYID") == company && u.at("WEB_ID") == common::WEBENCRYPT(name)) return u.at("RIGHTS");
    return std::string("?");
  };
  EXPECT_EQ(rights_of("ABC", "ANNA"), "0");
  // Now the company has one: the next user keeps their rights.
  EXPECT_EQ(title_of(signin("ANN", "ANN1").body), kMenu);
  EXPECT_EQ(rights_of("ABC", "ANN"), "9");
  EXPECT_EQ(rights_of("XYZ", "ADMIN"), "0");
}

TEST_F(Hub, DemoSignIn) {
  harness::CgiResult r = demo_signin("demo", "demo");
  ASSERT_EQ(title_of(r.body), kMenu) << r.body;
  Fields st = state_of(r.body);
  EXPECT_EQ(field(st, "hregister"), "0");
  EXPECT_EQ(field(st, "haddendum"), "DEM");
  EXPECT_TRUE(has(r.body, "DEMO Client: "));
  EXPECT_EQ(entries(r.body).size(), 6u);
  std::vector<Row> users = rows(site->demo(), "webusers");
  for (const Row& u : users)
    EXPECT_EQ(u.at("LOGIN"), u.at("WEB_ID") == common::WEBENCRYPT("DEMO") ? "T" : "F");
  ASSERT_EQ(rows(site->demo(), "weblog").size(), 1u);
  EXPECT_TRUE(rows(site->data(), "weblog").empty());

  // Whatever rights the record holds, a demo user gets the whole menu; the log keeps them.
  update(
      site->demo(), "webusers", [](const Row& u) { return u.at("WEB_ID") == common::WEBENCRYPT("DEMO"); },
      "RIGHTS", "2");
  EXPECT_EQ(entries(demo_signin("DEMO", "DEMO").body).size(), 6u);
  EXPECT_EQ(rows(site->demo(), "weblog").back()["ACCESSR"], "2");
  // The demo administrator also gets the administration entry.
  EXPECT_EQ(entries(demo_signin("DEMOADMIN", "DEMO0").body).front(), "accountadmin1");
}

TEST_F(Hub, AnUnknownDemoUserGetsTheRegistrationPageWithoutThePassword) {
  harness::CgiResult r = demo_signin("Newbie", "Sekret77");
  EXPECT_EQ(title_of(r.body), "Wagora Web - Demo User Registration Page - " + site->yy);
  Fields f = hidden_fields(r.body, "regi");
  EXPECT_EQ(field(f, "husername"), "Newbie");
  EXPECT_EQ(field(f, "hpassword"), "");
  EXPECT_FALSE(has(r.body, "Sekret77"));
  EXPECT_FALSE(has(r.body, "SEKRET77"));
  std::vector<Row> log = rows(site->demo(), "weblog");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["LSUCCESS"], "F");
}

TEST_F(Hub, StaffSignInInThreeStages) {
  harness::CgiResult r = hub(post({{"xyz", "XYZ"}, {"hlocal", "T"}, {"fromhtm", "T"}, {"justbegin", "T"}}));
  EXPECT_EQ(title_of(r.body), "Wagora Web - Local User Login");
  Fields f = hidden_fields(r.body, "testform");
  EXPECT_EQ(f, (Fields{{"fromhtm", "F"}, {"hlocal", "T"}, {"xyz", "XYZ"}}));
  EXPECT_TRUE(has(r.body, "TYPE=\"password\" NAME=\"pass\" SIZE=17 MAXLENGTH=15"));

  EXPECT_EQ(title_of(staff_code_page("wrong").body),
            "Wagora Web - Forced Local User Log-off (no Local User Password)");
  EXPECT_EQ(title_of(staff_code_page("").body),
            "Wagora Web - Forced Local User Log-off (no Local User Password)");

  r = staff_code_page("Staff1");
  ASSERT_EQ(title_of(r.body), "Wagora Web - Local User ID retreival");
  f = hidden_fields(r.body, "testform");
  EXPECT_EQ(field(f, "hlocal"), "W");
  EXPECT_EQ(field(f, "xxUname"), common::staff_subject("STAFF"));
  EXPECT_TRUE(has(r.body, "NAME=\"haddendum\" SIZE=5 MAXLENGTH=3"));
  EXPECT_FALSE(has(r.body, "STAFF1"));

  // The client-code stage's proof is good for nothing else.
  Fields as_state = {{"xxUname", field(f, "xxUname")},
                     {"xxUpass", field(f, "xxUpass")},
                     {"hregister", "1"},
                     {"haddendum", "ABC"},
                     {"hcompany", "ACME*"}};
  EXPECT_EQ(title_of(hub(post(as_state)).body), kWrong);
  EXPECT_EQ(title_of(site->run("portalexit", post(as_state)).body), kWrong);
  // Nor with another staff name.
  Fields forged = f;
  forged[3].second = common::staff_subject("OTHER");
  forged.emplace_back("haddendum", "ABC");
  EXPECT_EQ(title_of(hub(post(forged)).body), kWrong);

  Fields empty = f;
  empty.emplace_back("haddendum", "");
  EXPECT_EQ(title_of(hub(post(empty)).body), "Wagora Web - Forced Local User Log-off (no Code)");

  r = staff_menu("ABC");
  ASSERT_EQ(title_of(r.body), kMenu) << r.body;
  EXPECT_EQ(entries(r.body), (std::vector<std::string>{"newe", "chge", "choice", "catalogdesk", "prchecks",
                                                       "wageleaf_admin"}));
  Fields st = state_of(r.body);
  EXPECT_EQ(field(st, "hcompany").back(), '*');
  EXPECT_EQ(field(st, "haddendum"), "ABC");
  EXPECT_EQ(field(hidden_fields(r.body, "prchecks"), "xxServer"), "W");
  // The staff passwords that were not accepted are rows without code and name.
  std::vector<Row> log = rows(site->data(), "webloclg");
  for (const Row& row : log)
    if (row.at("PAYID").empty()) EXPECT_EQ(row.at("LOCNAME"), "");
  std::erase_if(log, [](const Row& row) { return row.at("PAYID").empty(); });
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["PAYID"], "ABC");
  EXPECT_EQ(log[0]["LOCNAME"], "STAFF");
  EXPECT_EQ(log[0]["LOCPASS"], "");
  EXPECT_EQ(log[0]["DATELOG"], today());
  EXPECT_TRUE(rows(site->data(), "weblog").empty());

  // Back to the menu with the staff state: the staff rights again.
  r = hub(post(st));
  ASSERT_EQ(title_of(r.body), kMenu);
  EXPECT_EQ(entries(r.body).size(), 6u);
  EXPECT_EQ(field(hidden_fields(r.body, "prchecks"), "xxServer"), "T");
}

// The installation's staff access code passes the password stage without a staff name;
// clearing the setting ends what was signed in with it.
TEST_F(Hub, TheStaffAccessCodeSignsInWithoutAStaffName) {
  std::string conf = site->root() + "/portal.conf";
  std::string settings = slurp(conf);
  EXPECT_EQ(title_of(staff_code_page("Open Sesame").body),
            "Wagora Web - Forced Local User Log-off (no Local User Password)");
  write_file(conf, settings + "staff_access_code = Open Sesame\n");
  harness::CgiResult r = staff_code_page(" open sesame ");
  ASSERT_EQ(title_of(r.body), "Wagora Web - Local User ID retreival") << r.body;
  Fields f = hidden_fields(r.body, "testform");
  EXPECT_EQ(field(f, "xxUname"), std::string(common::STAFF_ACCESS_SUBJECT));
  EXPECT_FALSE(has(r.body, "Sesame"));
  f.emplace_back("haddendum", "ABC");
  r = hub(post(f));
  ASSERT_EQ(title_of(r.body), kMenu) << r.body;
  EXPECT_EQ(entries(r.body).size(), 6u);
  // The code refused before the setting, then the sign-in with it.
  std::vector<Row> log = rows(site->data(), "webloclg");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["PAYID"], "");
  log.erase(log.begin());
  EXPECT_EQ(log[0]["PAYID"], "ABC");
  EXPECT_EQ(log[0]["LOCNAME"], "");
  EXPECT_EQ(log[0]["LOCPASS"], "");
  Fields st = state_of(r.body);
  EXPECT_EQ(title_of(hub(post(st)).body), kMenu);

  write_file(conf, settings);
  EXPECT_EQ(title_of(hub(post(st)).body), kWrong);
  EXPECT_EQ(title_of(staff_code_page("open sesame").body),
            "Wagora Web - Forced Local User Log-off (no Local User Password)");
}

TEST_F(Hub, StaffAreKeptOutOfSomeCompanies) {
  ASSERT_EQ(update(
                site->data(), "XYZ_CO", [](const Row&) { return true; }, "PSWD", "SECRET"),
            1);
  EXPECT_EQ(title_of(staff_menu("XYZ").body), "Wagora Web - Local users cannot acces this Account");
  EXPECT_TRUE(rows(site->data(), "webloclg").empty());
  // The first user of the company is not active.
  update(
      site->data(), "webusers", [](const Row& u) { return u.at("PAYID") == "ABC" && u.at("RIGHTS") == "0"; },
      "ACTIVE", "F");
  // The page ends while the user list is being walked; the program still ends normally.
  harness::CgiResult inactive = staff_menu("ABC");
  EXPECT_EQ(title_of(inactive.body), "Wagora Web - Loacl user Access to Inactive Client files");
  EXPECT_EQ(inactive.exit_status, 0);
  // A code that cannot name a company's tables opens none.
  harness::CgiResult r = staff_menu("../");
  EXPECT_EQ(title_of(r.body), "Wagora Web - DATABASE Problem");
  EXPECT_TRUE(rows(site->data(), "webloclg").empty());
}

TEST_F(Hub, ReturnsToTheMenuByPostAndByLink) {
  harness::CgiResult menu = signin("CLERK", "CLERK1");
  Fields st = state_of(menu.body);
  harness::CgiResult r = hub(post(st));
  EXPECT_EQ(title_of(r.body), kMenu);
  EXPECT_EQ(entries(r.body), (std::vector<std::string>{"newe", "chge"}));
  proof::PageStateFields s = state_struct(st);
  r = hub(link(common::page_state_query(s)));
  EXPECT_EQ(title_of(r.body), kMenu);
  // The query wins over posted fields.
  harness::CgiRequest both =
      post({{"xxUname", "X"}, {"xxUpass", "Y"}, {"hregister", "1"}, {"haddendum", "XYZ"}});
  both.query = common::page_state_query(s);
  EXPECT_EQ(title_of(hub(both).body), kMenu);
  // A user made inactive since.
  update(
      site->data(), "webusers", [](const Row& u) { return u.at("WEB_ID") == common::WEBENCRYPT("CLERK"); },
      "ACTIVE", "F");
  r = hub(post(st));
  EXPECT_TRUE(has(r.body, "CANNOT PROCEEDE!"));
}

// A link's page state reaches the hub exactly as the writer put it, through the
// framework's decoding of the request profile, whatever characters its values hold.
TEST_F(Hub, ALinksPageStateComesBackAsItWasWritten) {
  update(
      site->data(), "webusers", [](const Row& u) { return u.at("WEB_ID") == common::WEBENCRYPT("CLERK"); },
      "WEB_ID", common::WEBENCRYPT("50%2F+|&"));
  harness::CgiResult menu = signin("50%2F+|&", "CLERK1");
  ASSERT_EQ(title_of(menu.body), kMenu) << menu.body.substr(0, 2000);
  proof::PageStateFields s = state_struct(state_of(menu.body));
  s.hcompany = "50%2F50_Co_+_%25_|_\"<>_\xC9";
  harness::CgiResult r = hub(link(common::page_state_query(s)));
  ASSERT_EQ(title_of(r.body), kMenu) << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r.body, "Client: 50%2F50 CO + %25 | \"&lt;&gt; \xC9"))
      << r.body.substr(r.body.find("class=\"client\""), 120);
  // The menu passes the state on unchanged, in its forms and in its links, but for the
  // proof: a fresh one of the same sign-in.
  Fields st = state_of(r.body);
  EXPECT_EQ(field(st, "hcompany"), s.hcompany);
  EXPECT_EQ(field(st, "xxUname"), s.xxUname);
  std::string exit = link_target(r.body, "portalexit.dll?");
  std::vector<std::string> back =
      proof::read_query(framework::format_msg_data(exit.substr(exit.find('?') + 1)), 6);
  ASSERT_EQ(back.size(), 6u);
  ASSERT_TRUE(proof::read_proof_head(back[1]));
  EXPECT_EQ(proof::read_proof_head(back[1])->signed_in, proof::read_proof_head(s.xxUpass)->signed_in);
  back[1] = s.xxUpass;
  EXPECT_EQ(back, (std::vector<std::string>{s.xxUname, s.xxUpass, "1", "ABC", s.hcompany, "L"}));
}

TEST_F(Hub, AStateWithoutACompanyGetsNoMenu) {
  harness::CgiResult r = hub(post({{"hregister", "1"}, {"haddendum", "AB"}}));
  EXPECT_FALSE(has(r.body, "<TITLE>"));
  r = hub({});
  EXPECT_FALSE(has(r.body, "<TITLE>"));
  r = hub(post({{"hregister", "0"}, {"haddendum", ""}, {"UserID", "visitor"}, {"UserPassword", "pw123"}}));
  EXPECT_EQ(title_of(r.body), "Wagora Web - Demo User Registration Page");
  EXPECT_EQ(form_action(r.body, "regi"), "register.dll");
  Fields f = hidden_fields(r.body, "regi");
  EXPECT_EQ(field(f, "hpassword"), "");
  EXPECT_EQ(field(f, "husername"), "visitor");
  EXPECT_FALSE(has(r.body, "pw123"));
  EXPECT_TRUE(
      has(r.body,
          "<OPTION SELECTED>9 Complete Access</OPTION><OPTION SELECTED>0 Administrative Rights </OPTION>"));
  EXPECT_TRUE(has(r.body, "<OPTION>1 GATEHOUSE</OPTION>"));

  // The registration program's stand-in accepts the form and creates nothing.
  std::vector<Row> before = rows(site->demo(), "webusers");
  f.insert(f.end(), {{"company", "New Co"},
                     {"contact", "Pat"},
                     {"RegGetPhone", "555"},
                     {"rights", "9 Complete Access"},
                     {"passw", "abc123"},
                     {"RegGetPass2", "abc123"},
                     {"batchsend.x", "3"}});
  r = site->run("register", post(f));
  EXPECT_TRUE(has(r.body, "Demo users are registered by the bureau."));
  EXPECT_FALSE(has(r.body, "abc123"));
  EXPECT_EQ(rows(site->demo(), "webusers"), before);
}

TEST_F(Hub, ATemporaryDemoIdentificationSetsTheVisitorsPassword) {
  // The registration program's temporary user, handed over with its stored forms.
  const std::string temp_id = common::WEBENCRYPT("TMP00042"), temp_password = common::WEBENCRYPT("T8X2");
  update(
      site->demo(), "webusers",
      [](const Row& u) { return u.at("WEB_ID") == common::WEBENCRYPT("DEMOADMIN"); }, "WEB_ID", temp_id);
  update(
      site->demo(), "webusers", [&](const Row& u) { return u.at("WEB_ID") == temp_id; }, "WEB_PSWD",
      temp_password);
  std::vector<Row> before = rows(site->demo(), "webusers"), registered = rows(site->data(), "webusers");
  auto temp = [&](const std::string& user, const std::string& password, const std::string& stored_password) {
    return hub(post({{"tempid", "T"},
                     {"tempinput", "T"},
                     {"username", user},
                     {"password", password},
                     {"xxUname", temp_id},
                     {"xxUpass", stored_password}}));
  };
  EXPECT_EQ(title_of(temp("DEMO", "DEMO", temp_password).body), "Wagora Web - Cannot accept Demo USer ID");
  EXPECT_EQ(title_of(temp("TMP00042", "", temp_password).body),
            "Wagora Web - Passwords Empty or not the same");
  EXPECT_EQ(title_of(temp("TMP00042", "Mine77", common::WEBENCRYPT("GUESS")).body),
            "Wagora Web - Database Problem Creating Demo Passwords from Temporary");
  EXPECT_EQ(rows(site->demo(), "webusers"), before);

  harness::CgiResult r = temp("TMP00042", "Mine77", temp_password);
  EXPECT_EQ(title_of(r.body), "Wagora Web - Identification Created");
  EXPECT_TRUE(has(r.body, "TMP00042"));
  EXPECT_FALSE(has(r.body, "Mine77"));
  EXPECT_FALSE(has(r.body, "MINE77"));
  int changed = 0;
  for (const Row& u : rows(site->demo(), "webusers"))
    if (u.at("WEB_ID") == temp_id) {
      EXPECT_EQ(u.at("WEB_PSWD"), common::WEBENCRYPT("MINE77"));
      ++changed;
    }
  EXPECT_EQ(changed, 1);
  // The visitor signs in with the new password; the temporary one is gone.
  EXPECT_EQ(title_of(demo_signin("tmp00042", "mine77").body), kMenu);
  EXPECT_NE(title_of(demo_signin("TMP00042", "T8X2").body), kMenu);
  EXPECT_EQ(rows(site->data(), "webusers"), registered);  // only the demo data is touched
}

// ---- log-off ----

std::string logoff_query(const std::string& menu) {
  std::string target = link_target(menu, "portalexit.dll?");
  return target.substr(target.find('?') + 1);
}

TEST_F(Hub, LogOffClearsTheFlagOfTheCompanysFirstUser) {
  update(
      site->data(), "webusers", [](const Row&) { return true; }, "LOGIN", "T");
  harness::CgiResult menu = signin("CLERK", "CLERK1");
  std::string query = logoff_query(menu.body);
  ASSERT_EQ(query.substr(query.size() - 2), "|L");

  // A forged state clears nothing.
  std::string forged = query;
  forged.replace(forged.find("|ABC|"), 5, "|XYZ|");
  EXPECT_EQ(title_of(site->run("portalexit", link(forged)).body), kWrong);
  for (const Row& u : rows(site->data(), "webusers")) EXPECT_EQ(u.at("LOGIN"), "T");

  harness::CgiResult r = site->run("portalexit", link(query));
  EXPECT_EQ(title_of(r.body), "Wagora WEB - Loging Off B");
  EXPECT_EQ(link_target(r.body, "http://localhost:8080/"), "http://localhost:8080/velnor.htm");
  bool first = true;
  for (const Row& u : rows(site->data(), "webusers")) {
    if (u.at("PAYID") != "ABC") {
      EXPECT_EQ(u.at("LOGIN"), "T");
      continue;
    }
    EXPECT_EQ(u.at("LOGIN"), first ? "F" : "T");
    first = false;
  }

  // That sign-in has ended: its proof logs off no more.
  EXPECT_EQ(title_of(site->run("portalexit", link(query)).body), kWrong);

  // Q: no page at all.
  menu = signin("CLERK", "CLERK1");
  query = logoff_query(menu.body);
  std::string quiet = query.substr(0, query.size() - 1) + "Q";
  r = site->run("portalexit", link(quiet));
  EXPECT_EQ(r.header_value("Content-type"), "text/html");
  EXPECT_FALSE(has(r.body, "<HTML>"));
  Fields posted = state_of(menu.body);
  posted.emplace_back("faq.x", "5");
  EXPECT_FALSE(has(site->run("portalexit", post(posted)).body, "<HTML>"));
  posted.back().second = "0";
  EXPECT_EQ(title_of(site->run("portalexit", post(posted)).body), "Wagora WEB - Loging Off B");

  // Five fields only: the company name is read as the action, and that logs off.
  query = logoff_query(signin("CLERK", "CLERK1").body);
  harness::CgiRequest five = link(query.substr(0, query.rfind('|')));
  five.cgi = {{"Server Port", "443"}, {"Server Name", "payroll.example.com"}};
  r = site->run("portalexit", five);
  EXPECT_EQ(title_of(r.body), "Wagora WEB - Loging Off B");
  EXPECT_EQ(link_target(r.body, "https://"), "https://payroll.example.com/velnor.htm");
}

TEST_F(Hub, LogOffOfDemoAndStaff) {
  harness::CgiResult r = site->run("portalexit", link(logoff_query(demo_signin("DEMO", "DEMO").body)));
  EXPECT_EQ(title_of(r.body), "Wagora WEB - Loging Off A");
  EXPECT_EQ(link_target(r.body, "http://localhost:8080/"), "http://localhost:8080/velnord.htm");
  r = site->run("portalexit", link(logoff_query(staff_menu("ABC").body)));
  EXPECT_EQ(title_of(r.body), "Wagora WEB - Loging Off C");
  EXPECT_EQ(link_target(r.body, "http://localhost:8080/"), "http://localhost:8080/local.htm");
}

// Log-off takes every proof a signed-in person holds: employer, demo, bureau staff (by
// password or by the access code) and employee. The employee's menu links to log-off
// with the sign-in id as xxUname and the employee's proof.
TEST_F(Hub, LogOffTakesEveryKindOfSignIn) {
  std::string conf = site->root() + "/portal.conf";
  write_file(conf, slurp(conf) + "staff_access_code = Open Sesame\n");
  auto access_code_menu = [&] {
    Fields f = hidden_fields(staff_code_page("open sesame").body, "testform");
    f.emplace_back("haddendum", "XYZ");
    return hub(post(f));
  };
  auto employee_query = [&](const std::string& id, const std::string& code) {
    proof::PageStateFields f;
    f.employee = "T";
    f.UserIDE = id;
    f.haddendum = code;
    f.hregister = "1";
    f.hcompany = "Acme_Bakery_Company";
    std::optional<proof::ProofKey> key = proof::ProofKey::from_hex(setting_of(conf, "secret"));
    EXPECT_TRUE(key);
    f.xxUpass =
        proof::issue_proof(*key, proof::claims_of(f, proof::SigninKind::Employee, proof::ProofStage::Full,
                                                  site->yy, proof::Moment::now()));
    return proof::make_query({id, f.xxUpass, "1", code, f.hcompany, "L"});
  };
  struct Case {
    std::string who, query, title, home;
  } cases[] = {
      {"employer", logoff_query(signin("ANN", "ANN1").body), "Wagora WEB - Loging Off B", "velnor.htm"},
      {"demo", logoff_query(demo_signin("DEMO", "DEMO").body), "Wagora WEB - Loging Off A", "velnord.htm"},
      {"staff", logoff_query(staff_menu("ABC").body), "Wagora WEB - Loging Off C", "local.htm"},
      {"access code", logoff_query(access_code_menu().body), "Wagora WEB - Loging Off C", "local.htm"},
      {"employee", employee_query("ABC0101", "ABC"), "Wagora WEB - Loging Off B", "velnor.htm"},
  };
  update(
      site->data(), "webusers", [](const Row&) { return true; }, "LOGIN", "T");
  for (const Case& c : cases) {
    ASSERT_FALSE(c.query.empty()) << c.who;
    harness::CgiResult r = site->run("portalexit", link(c.query));
    EXPECT_EQ(title_of(r.body), c.title) << c.who;
    EXPECT_EQ(link_target(r.body, "http://localhost:8080/"), "http://localhost:8080/" + c.home) << c.who;
    // Quietly as well.
    r = site->run("portalexit", link(c.query.substr(0, c.query.size() - 1) + "Q"));
    EXPECT_FALSE(has(r.body, "<HTML>")) << c.who;
  }
  // An employee has no web-user record: every flag is as it was.
  update(
      site->data(), "webusers", [](const Row&) { return true; }, "LOGIN", "T");
  EXPECT_EQ(title_of(site->run("portalexit", link(employee_query("ABC0101", "ABC"))).body),
            "Wagora WEB - Loging Off B");
  for (const Row& u : rows(site->data(), "webusers")) EXPECT_EQ(u.at("LOGIN"), "T");

  // An employee's proof for an employee the company does not have, or carried with
  // another company's code, logs nobody off.
  EXPECT_EQ(title_of(site->run("portalexit", link(employee_query("ABC9999", "ABC"))).body), kWrong);
  std::string moved = employee_query("ABC0101", "ABC");
  moved.replace(moved.find("|ABC|"), 5, "|XYZ|");
  EXPECT_EQ(title_of(site->run("portalexit", link(moved)).body), kWrong);
}

// ---- forged page states at every menu target ----

TEST_F(Hub, AForgedStatePostedToAnyMenuTargetIsRefused) {
  harness::CgiResult menu = signin("ADMIN", "ADMIN1");
  ASSERT_EQ(title_of(menu.body), kMenu);
  struct Target {
    std::string form, program;
    Fields fields;
  };
  std::vector<Target> targets;
  for (const std::string& form : form_names(menu.body)) {
    std::string action = form_action(menu.body, form);
    std::string program = action.substr(0, action.find('.'));
    std::transform(program.begin(), program.end(), program.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Programs of later parts of the portal are tested here once they are installed.
    if (fs::exists(site->year_dir() + "/" + program))
      targets.push_back({form, program, hidden_fields(menu.body, form)});
  }
  // The hub itself (the menu's way back) and log-off always are.
  targets.push_back({"return", "gatehouse", state_of(menu.body)});
  targets.push_back({"logoff", "portalexit", state_of(menu.body)});

  struct Forgery {
    const char* name;
    std::function<void(Fields&)> change;
  };
  std::vector<Forgery> forgeries = {
      {"company code", [](Fields& f) { f[3].second = "XYZ"; }},
      {"register flag", [](Fields& f) { f[2].second = "0"; }},
      {"staff mark", [](Fields& f) { f[4].second += "*"; }},
      {"user", [](Fields& f) { f[0].second = common::WEBENCRYPT("ANN"); }},
      {"proof", [](Fields& f) { f[1].second[20] = f[1].second[20] == 'a' ? 'b' : 'a'; }},
  };
  for (const Target& t : targets) {
    for (const Forgery& forge : forgeries) {
      Fields f = t.fields;
      ASSERT_EQ(f[3].first, "haddendum");
      forge.change(f);
      std::string title = title_of(site->run(t.program, post(f)).body);
      EXPECT_TRUE(title == kWrong || title.starts_with("Wagora Web - Demo User Registration Page"))
          << t.program << " with a changed " << forge.name << ": " << title;
    }
  }
}

}  // namespace
