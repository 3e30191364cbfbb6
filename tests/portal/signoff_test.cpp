// Sign-ins end, through the web server: a log-off and a new password end every proof of
// that user issued before them (pages, links and documents alike), a proof nobody used
// for longer than the idle limit is refused, and every page hands on a fresh proof of its
// sign-in so that a sign-in in use stays good.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <set>

#include "common/pagestate.h"
#include "common/scramble.h"
#include "common/webpass.h"
#include "framework/request.h"
#include "framework/settings.h"
#include "tests/harness/file_modes.h"
#include "tests/portal/served_site.h"

namespace portal_test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

class Signoff : public ServedSiteTest {
 protected:
  void SetUp() override {
    ServedSiteTest::SetUp();
    if (IsSkipped()) return;
    std::ofstream(site->year_dir() + "/ABC_signoff.pdf") << "%PDF-1.4 test";
  }

  std::string page(const httplib::Result& r) const {
    if (!r) return "(no answer)";
    return r->status == 200 ? r->body : "(status " + std::to_string(r->status) + ") " + r->body;
  }
  // The page state of a menu, as its log-off link carries it.
  proof::PageStateFields state_of(const std::string& menu) const {
    std::string exit = link_target(menu, "portalexit.dll?");
    EXPECT_FALSE(exit.empty()) << menu.substr(0, 2000);
    return proof::page_state_from_query(framework::format_msg_data(exit.substr(exit.find('?') + 1)));
  }
  // The main menu again, by the link of a page.
  std::string back(const proof::PageStateFields& s) const {
    return page(client().Get(program("gatehouse") + "?" + common::page_state_query(s)));
  }
  int document(const proof::PageStateFields& s) const {
    auto r = client().Get("/exes/dlls" + site->yy + "/ABC_signoff.pdf?" + common::page_state_query(s));
    return r ? r->status : 0;
  }
  std::string log_off(const proof::PageStateFields& s) const {
    return page(client().Get(program("portalexit") + "?" + common::page_state_query(s, {"L"})));
  }
  proof::ProofKey key() const {
    return *proof::ProofKey::from_hex(framework::Settings::load(site->root() + "/portal.conf").get("secret"));
  }
  uint32_t recno(const std::string& company, const std::string& name) const {
    return user_record(site->data(), company, name);
  }
  // The administrator saves a user's record with a new password (and name), as the
  // administration page posts it.
  std::string change_user(const proof::PageStateFields& admin, const std::string& name,
                          const std::string& new_name, const std::string& new_password) const {
    Fields f = {{"xxUname", admin.xxUname},
                {"xxUpass", admin.xxUpass},
                {"hregister", admin.hregister},
                {"haddendum", admin.haddendum},
                {"hcompany", admin.hcompany},
                {"hreperempl", std::to_string(recno("ABC", name))},
                {"fullname", "Some One"},
                {"acrights", "5 Enter Payroll Hours, Access All Reports"},
                {"phonenum", "555"},
                {"tusername", new_name},
                {"tpassword", new_password},
                {"usrsaveChange.x", "4"},
                {"usrsaveChange.y", "4"}};
    if (name == "ADMIN") f[6].second = "0 ADMINISTRATOR Access and Rights";
    return page(client().Post(program("accountadmin"), form_encode(f), "application/x-www-form-urlencoded"));
  }
};

TEST_F(Signoff, ALogOffEndsEveryProofOfTheSignin) {
  std::string menu = page(sign_in("CLERK", "CLERK1"));
  ASSERT_EQ(title_of(menu), kMenu) << menu.substr(0, 2000);
  proof::PageStateFields first = state_of(menu);
  // Each page hands on a fresh proof of the same sign-in; every one of them works.
  std::string again = back(first);
  ASSERT_EQ(title_of(again), kMenu);
  proof::PageStateFields second = state_of(again);
  EXPECT_NE(second.xxUpass, first.xxUpass);
  EXPECT_EQ(proof::read_proof_head(second.xxUpass)->signed_in,
            proof::read_proof_head(first.xxUpass)->signed_in);
  EXPECT_EQ(document(first), 200);
  // Another user's sign-in of the same company.
  proof::PageStateFields admin = state_of(page(sign_in("ADMIN", "ADMIN1")));

  EXPECT_EQ(title_of(log_off(second)), "Wagora WEB - Loging Off B");
  for (const proof::PageStateFields* s : {&first, &second}) {
    EXPECT_EQ(title_of(back(*s)), kWrong);
    EXPECT_EQ(document(*s), 403);
    EXPECT_EQ(title_of(log_off(*s)), kWrong);
  }
  EXPECT_EQ(title_of(back(admin)), kMenu);
  // A new sign-in works at once.
  std::string next = page(sign_in("CLERK", "CLERK1"));
  ASSERT_EQ(title_of(next), kMenu);
  EXPECT_EQ(title_of(back(state_of(next))), kMenu);
}

TEST_F(Signoff, ANewPasswordEndsTheUsersEarlierSignins) {
  proof::PageStateFields clerk = state_of(page(sign_in("CLERK", "CLERK1")));
  proof::PageStateFields admin = state_of(page(sign_in("ADMIN", "ADMIN1")));
  ASSERT_EQ(title_of(back(clerk)), kMenu);

  // The same password again is no new password: the clerk stays signed in.
  std::string saved = change_user(admin, "CLERK", "CLERK", "CLERK1");
  ASSERT_EQ(title_of(saved), "Wagora WEB - Payroll Reports") << saved.substr(0, 2000);
  EXPECT_EQ(title_of(back(clerk)), kMenu);

  saved = change_user(state_struct(hidden_fields(saved, "payroll")), "CLERK", "CLERK", "NEWPASS7");
  ASSERT_EQ(title_of(saved), "Wagora WEB - Payroll Reports");
  EXPECT_EQ(title_of(back(clerk)), kWrong);
  EXPECT_EQ(document(clerk), 403);
  EXPECT_EQ(title_of(page(sign_in("CLERK", "CLERK1"))), kWrong);
  EXPECT_EQ(title_of(page(sign_in("CLERK", "NEWPASS7"))), kMenu);

  // The administrator's own new password and name: the administrator goes on under them
  // from the page of the save; the proofs from before are refused.
  proof::PageStateFields before = state_struct(hidden_fields(saved, "payroll"));
  saved = change_user(before, "ADMIN", "BOSS", "BOSS99");
  ASSERT_EQ(title_of(saved), "Wagora WEB - Payroll Reports") << saved.substr(0, 2000);
  proof::PageStateFields after = state_struct(hidden_fields(saved, "payroll"));
  EXPECT_EQ(after.xxUname, common::WEBENCRYPT("BOSS"));
  EXPECT_EQ(title_of(back(after)), kMenu);
  EXPECT_EQ(title_of(back(before)), kWrong);
  EXPECT_EQ(title_of(back(admin)), kWrong);
}

TEST_F(Signoff, AnEmployeesNewPasswordAndLogOffEndItsSignins) {
  ASSERT_EQ(update(
                site->data(), "ABC_MAST", [](const Row& r) { return r.at("EMP_NO") == "0102"; }, "WEB_PASS",
                common::web_pass_form(key(), "K7QX2M9A", true)),
            1);
  auto employee_post = [&](Fields f) {
    return page(client().Post(program("gatehouse"), form_encode(f), "application/x-www-form-urlencoded"));
  };
  Fields signin = {{"UserIDE", "ABC0102"}, {"UserPasswordE", "K7QX2M9A"},
                   {"GetYearE", site->yy}, {"Client", "Bureau"},
                   {"xyz", "XYZ"},         {"justbegin", "T"},
                   {"employee", "T"}};
  std::string change_page = employee_post(signin);
  Fields change = hidden_fields(change_page, "testform1");
  ASSERT_FALSE(change.empty()) << change_page.substr(0, 2000);
  // A second sign-in with the initial password, kept for later.
  Fields other_change = hidden_fields(employee_post(signin), "testform1");
  change.emplace_back("UserPasswordE", "MINE2024");
  std::string menu = employee_post(change);
  ASSERT_EQ(title_of(menu), kEmployeeMenu);
  Fields entry = hidden_fields(menu, "catalogdesk");
  ASSERT_FALSE(entry.empty()) << menu.substr(0, 2000);
  // The employee's menu again: a fresh proof, still good.
  std::string again = employee_post(entry);
  ASSERT_EQ(title_of(again), kEmployeeMenu);
  EXPECT_NE(field(hidden_fields(again, "catalogdesk"), "xUserPass"), field(entry, "xUserPass"));
  // The other sign-in's change page was signed in before the new password.
  other_change.emplace_back("UserPasswordE", "THEIRS99");
  EXPECT_EQ(title_of(employee_post(other_change)), kInfo);

  // The employee logs off from the menu's link.
  std::string exit = link_target(again, "portalexit.dll?");
  ASSERT_FALSE(exit.empty());
  EXPECT_EQ(title_of(page(client().Get(program("portalexit") + exit.substr(exit.find('?'))))),
            "Wagora WEB - Loging Off B");
  EXPECT_EQ(title_of(employee_post(entry)), kInfo);
  EXPECT_EQ(title_of(employee_post(hidden_fields(again, "catalogdesk"))), kInfo);
}

// Proofs made with the installation's secret, signed in and issued some time ago.
TEST_F(Signoff, AProofUnusedForLongerThanTheIdleLimitIsRefused) {
  proof::PageStateFields s = state_of(page(sign_in("CLERK", "CLERK1")));
  auto made = [&](int64_t signed_in, int64_t issued) {
    proof::PageStateFields f = s;
    int64_t now = std::time(nullptr);
    proof::ProofClaims c = proof::claims_of(f, proof::SigninKind::Employer, proof::ProofStage::Full, site->yy,
                                            proof::Moment::from_seconds(now - signed_in));
    f.xxUpass = proof::refresh_proof(key(), c, proof::Moment::from_seconds(now - issued));
    return f;
  };
  struct Case {
    const char* what;
    int64_t signed_in, issued;
    bool good;
  } cases[] = {
      {"last page 29 minutes ago", 3 * 3600, 29 * 60, true},
      {"last page 31 minutes ago", 3 * 3600, 31 * 60, false},
      {"signed in 11 hours ago, last page just now", 11 * 3600, 5, true},
      {"signed in 13 hours ago, last page just now", 13 * 3600, 5, false},
  };
  for (const Case& c : cases) {
    proof::PageStateFields f = made(c.signed_in, c.issued);
    std::string menu = back(f);
    EXPECT_EQ(title_of(menu), c.good ? kMenu : kWrong) << c.what;
    EXPECT_EQ(document(f), c.good ? 200 : 403) << c.what;
    if (!c.good) continue;
    // The page's proof is fresh: issued now, of the same sign-in.
    std::optional<proof::ProofHead> head = proof::read_proof_head(state_of(menu).xxUpass);
    ASSERT_TRUE(head) << c.what;
    EXPECT_LT(std::time(nullptr) - head->issued.ms / 1000, 60) << c.what;
    EXPECT_EQ(head->signed_in, proof::read_proof_head(f.xxUpass)->signed_in) << c.what;
  }
  // The installation's own limit.
  std::ofstream(site->root() + "/portal.conf", std::ios::app) << "proof_idle_minutes = 45\n";
  EXPECT_EQ(title_of(back(made(3 * 3600, 31 * 60))), kMenu);
}

// What sign-ins and log-offs leave behind (the sign-in log's rows, the failure counts, the
// log-off moments, the server's logs) is the owner's and the installation group's only,
// whatever mode mask the server was started with.
TEST_F(Signoff, WhatSigninsAndLogOffsWriteIsForTheOwnerAndTheGroupOnly) {
  const harness::FileSet before = harness::files_under(site->root());
  const mode_t was = ::umask(0);
  EXPECT_EQ(title_of(page(sign_in("CLERK", "WRONG9"))), kWrong);
  std::string menu = page(sign_in("CLERK", "CLERK1"));
  ASSERT_EQ(title_of(menu), kMenu) << menu.substr(0, 2000);
  EXPECT_EQ(title_of(log_off(state_of(menu))), "Wagora WEB - Loging Off B");
  stop();
  ::umask(was);
  const std::map<std::string, mode_t> made = harness::made_since(before, site->root());
  std::set<std::string> kinds;
  for (const auto& [path, mode] : made) {
    EXPECT_TRUE(harness::owner_and_group_only(mode)) << path << " " << std::oct << mode;
    for (const char* k : {"/signoff/", "/signin-failures/", "/logs/"})
      if (path.find(k) != std::string::npos) kinds.insert(k);
  }
  EXPECT_EQ(kinds.size(), 3u) << made.size() << " files made";
}

}  // namespace
}  // namespace portal_test
