// Web users, their departments and the record half of the sign-in check, on small tables
// made here with the table engine.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/layouts.h"
#include "common/opener.h"
#include "common/scramble.h"
#include "common/signin.h"
#include "common/webpass.h"
#include "common/webusers.h"
#include "engine/error.h"
#include "engine/table.h"
#include "engine/workspace.h"
#include "framework/end_request.h"
#include "framework/process.h"
#include "framework/settings.h"
#include "framework/text.h"
#include "tests/harness/cgi_harness.h"

using namespace common;
using namespace proof;

namespace {

// One webusers row as the tests spell it. The depts text is the stored list with its four-digit
// numbers run together, so "000100020015" stands for 1, 2 and 15. Rows that leave out the last
// member are active users.
struct User {
  std::string company, name, rights, depts;
  bool active = true;
};

// Each test gets its own temporary folder, process and tables. The tests name user records by
// number, so the rows added in the constructor must keep their order.
class Tables : public ::testing::Test {
 protected:
  Tables() : scope_(process_), dir_("webusers"), ws_(workspace()), areas_(work_areas()) {
    // Set before any table is opened, because ws_.open below is given bare table names while
    // create and add use full paths.
    ws_.settings.default_folder = dir_.path();
    create("webusers", "webusers");
    create("webloc", "webloc");
    create("_DEPT", "ABC_DEPT");
    create("_CO", "ABC_CO");
    create("_MAST", "ABC_MAST");
    // Record numbers follow this order: ANNA 1, the ANN of XYZ 2, the two ANNs of ABC 3 and 4,
    // ADMIN 5, FORMER 6. The second ANN has other rights and departments, so a search that ran
    // past the first match would show.
    add_users({{"ABC", "ANNA", "4", "0001"},
               {"XYZ", "ANN", "5", ""},
               {"ABC", "ANN", "9", "000100020015"},
               {"ABC", "ANN", "2", "0002"},
               {"ABC", "ADMIN", "", ""},
               {"ABC", "FORMER", "9", "", false}});
    // Added out of number order, so the lists expected as 0001, 0002, 0015 prove that the
    // departments are sorted and not merely read in record order.
    for (int d : {15, 1, 2}) add("ABC_DEPT", [&](engine::Table& t) { t.put("DEPTID", engine::Value(d)); });
    add("ABC_CO", [](engine::Table& t) { t.put("USEDEPTS", engine::Value(true)); });
    add("webloc", [](engine::Table& t) { t.put("LOCALUSER", engine::Value("Staff")); });
    // 0101 without web access, 0102 with a password in the clear, 0103 an initial one.
    proof::ProofKey key = *proof::ProofKey::from_hex(std::string(64, 'a'));
    // This key differs from the secret ProcessSignin sets. The record check takes no key, so here
    // the stored form counts by its state, not by whether a password matches it.
    for (auto [no, pass] : {std::pair<const char*, std::string>{"0101", ""},
                            {"0102", "EMP0102"},
                            {"0103", common::web_pass_form(key, "START1", true)}})
      add("ABC_MAST", [&](engine::Table& t) {
        t.put("EMP_NO", engine::Value(no));
        t.put("WEB_PASS", engine::Value(pass));
      });
    // Opened last, since add opens a file exclusively and could not do so while the workspace
    // holds it. The staff table webloc is left out on purpose: the sign-in check has to open and
    // close it itself.
    areas_.NUSERS = ws_.open("webusers");
    areas_.NDEPARTMENT = ws_.open("ABC_DEPT");
    areas_.NCOMPANY = ws_.open("ABC_CO");
    areas_.NMASTER = ws_.open("ABC_MAST");
  }

  // Layout and file name are separate because the company tables carry the company code in front:
  // layout "_DEPT" makes the file ABC_DEPT.dbf.
  void create(const char* layout, const std::string& file) {
    engine::Table::create(dir_.file(file + ".dbf"), layout_of(layout).fields);
  }
  // Opens, appends, fills and closes again on each call, so a table in use by the workspace must
  // be closed first. A failed ASSERT here leaves this helper, not the test that called it.
  template <class F>
  void add(const std::string& file, F fill) {
    auto t = engine::Table::open(dir_.file(file + ".dbf"), engine::OpenMode::Exclusive, ws_.settings);
    ASSERT_TRUE(t && t->append_blank());
    fill(*t);
    t->commit();
  }
  // The stored password is the scrambled name with "1" added, so ANNA's is "ANNA1";
  // FillAllowedDepartments relies on that when it offers a stored password as the proof.
  void add_users(const std::vector<User>& users) {
    for (const User& u : users)
      add("webusers", [&](engine::Table& t) {
        t.put("PAYID", engine::Value(u.company));
        t.put("WEB_ID", engine::Value(WEBENCRYPT(u.name)));
        t.put("WEB_PSWD", engine::Value(WEBENCRYPT(u.name + "1")));
        t.put("RIGHTS", engine::Value(u.rights));
        t.put("DEPT_ACC", engine::Value(u.depts));
        t.put("ACTIVE", engine::Value(u.active));
      });
  }
  engine::Table& users() { return ws_[areas_.NUSERS]; }
  // Moves the record pointer of the shared users table. The field's padding is trimmed, so a list
  // that was never written compares equal to "".
  std::string dept_acc(uint32_t rec) {
    users().go_to(rec);
    return std::string(framework::trim(users().get_string("DEPT_ACC")));
  }
  // Takes the claims by value and hands back the changed copy, which lets the case table wrap a
  // claims() call in place.
  static ProofClaims limited(ProofClaims c) {
    c.stage = proof::ProofStage::Limited;
    return c;
  }
  ProofClaims claims(SigninKind kind, std::string subject, std::string company = "ABC") {
    ProofClaims c;
    c.kind = kind;
    c.subject = std::move(subject);
    c.company = std::move(company);
    return c;
  }

  // The order of these members matters: they are built from top to bottom, so the process and its
  // scope exist before the workspace and work areas are asked for, and they are destroyed after
  // the folder.
  framework::Process process_;
  framework::ProcessScope scope_;
  harness::TempDir dir_;
  engine::Workspace& ws_;
  WorkAreas& areas_;
};

TEST_F(Tables, FindsTheFirstExactUserOfTheCompany) {
  // Record 2 is also an ANN but belongs to XYZ, and record 4 matches as well but comes later,
  // which leaves 3.
  EXPECT_EQ(find_web_user(users(), WEBENCRYPT("ANN"), "ABC"), 3u);
  EXPECT_EQ(find_web_user(users(), WEBENCRYPT("ANN"), "XYZ"), 2u);
  EXPECT_EQ(find_web_user(users(), WEBENCRYPT("ANNA"), "ABC"), 1u);
  // 0 means not found. Neither a name that begins a stored one nor a scrambled text cut to nine
  // characters may match, and a right name under an unknown company finds nothing.
  EXPECT_EQ(find_web_user(users(), WEBENCRYPT("AN"), "ABC"), 0u);
  EXPECT_EQ(find_web_user(users(), WEBENCRYPT("ANN").substr(0, 9), "ABC"), 0u);
  EXPECT_EQ(find_web_user(users(), WEBENCRYPT("ANN"), "QQQ"), 0u);
}

TEST_F(Tables, DepartmentListsFromTheRecordAndWrittenBack) {
  // The text is trimmed and cut into pieces of four. A rest shorter than four is kept as its own
  // piece, so "000100" gives "0001" and "00".
  EXPECT_EQ(cut_dept_list(" 000100020015 "), (std::vector<std::string>{"0001", "0002", "0015"}));
  EXPECT_EQ(cut_dept_list("000100"), (std::vector<std::string>{"0001", "00"}));
  EXPECT_TRUE(cut_dept_list("   ").empty());

  DeptResult r = load_allowed_depts(users(), 3, true, &ws_[areas_.NDEPARTMENT]);
  EXPECT_EQ(r.how, DeptFill::FromRecord);
  EXPECT_EQ(r.depts, (std::vector<std::string>{"0001", "0002", "0015"}));

  // No list, company without departments: no limit and nothing written.
  r = load_allowed_depts(users(), 5, false, &ws_[areas_.NDEPARTMENT]);
  EXPECT_EQ(r.how, DeptFill::NoLimit);
  EXPECT_EQ(dept_acc(5), "");

  // Another process holds the user's record: nothing written, no limit this time.
  {
    // A second handle on the same file plays the other process. It goes out of scope at the
    // closing brace, and the call after the block needs the lock gone to be able to write.
    auto other = engine::Table::open(dir_.file("webusers.dbf"), engine::OpenMode::Shared, engine::Settings());
    ASSERT_TRUE(other->lock_record(5));
    r = load_allowed_depts(users(), 5, true, &ws_[areas_.NDEPARTMENT]);
    EXPECT_EQ(r.how, DeptFill::LockRefused);
    EXPECT_TRUE(r.depts.empty());
    EXPECT_EQ(dept_acc(5), "");
  }

  // The first use writes every department, in number order, and keeps them.
  users().go_to(2);
  r = load_allowed_depts(users(), 5, true, &ws_[areas_.NDEPARTMENT]);
  // The users table was placed on record 2 before the call. Filling record 5 must bring the
  // pointer back there and must release the record lock.
  EXPECT_EQ(r.how, DeptFill::WroteAll);
  EXPECT_EQ(r.depts, (std::vector<std::string>{"0001", "0002", "0015"}));
  EXPECT_EQ(users().recno(), 2u);
  EXPECT_FALSE(users().is_locked(5));
  // Read through a fresh handle to show that the list reached the file and not just the first
  // handle's record buffer.
  auto reread = engine::Table::open(dir_.file("webusers.dbf"), engine::OpenMode::Shared, engine::Settings());
  reread->go_to(5);
  EXPECT_EQ(std::string(framework::trim(reread->get_string("DEPT_ACC"))), "000100020015");
}

TEST_F(Tables, AListThatDoesNotFitIsNotWritten) {
  // The workspace has to let go of the table before add can open it exclusively; it is opened
  // again for the reading, and the same is done once more below.
  ws_.close(areas_.NDEPARTMENT);
  // Numbers 3 to 29 are 27 rows, and with 15, 1 and 2 from the fixture that makes 30. Department
  // 15 is now there twice and both rows count: 30 times 4 is 120 characters.
  for (int d = 3; d <= 29; ++d) add("ABC_DEPT", [&](engine::Table& t) { t.put("DEPTID", engine::Value(d)); });
  areas_.NDEPARTMENT = ws_.open("ABC_DEPT");
  EXPECT_EQ(all_departments_text(ws_[areas_.NDEPARTMENT]).size(), 120u);
  ws_.close(areas_.NDEPARTMENT);
  add("ABC_DEPT", [&](engine::Table& t) { t.put("DEPTID", engine::Value(31)); });
  areas_.NDEPARTMENT = ws_.open("ABC_DEPT");
  // The 31st row brings the text to 124 characters. The list is then refused whole: nothing is cut
  // to fit, the record stays blank and the result carries no departments.
  DeptResult r = load_allowed_depts(users(), 5, true, &ws_[areas_.NDEPARTMENT]);
  EXPECT_EQ(r.how, DeptFill::TooLong);
  EXPECT_TRUE(r.depts.empty());
  EXPECT_EQ(dept_acc(5), "");
}

TEST(DepartmentTest, WhoSeesWhichRow) {
  std::vector<std::string> list = {"0001", "0015"};
  // Numbers are compared with the four-digit texts of the list, so 15 matches "0015". Department 0
  // is treated as not listed.
  EXPECT_TRUE(department_passes(false, true, list, 15));
  EXPECT_FALSE(department_passes(false, true, list, 2));
  EXPECT_FALSE(department_passes(false, true, list, 0));
  // Three ways past the list, each tried with department 2, which the list lacks: the first flag
  // set, the second flag off, or an empty list.
  EXPECT_TRUE(department_passes(true, true, list, 2));
  EXPECT_TRUE(department_passes(false, false, list, 2));
  EXPECT_TRUE(department_passes(false, true, {}, 2));
}

TEST_F(Tables, RecordHalfOfTheSignInCheck) {
  // For a case that expects a fault just the fault is compared; rights, depts and staff count for
  // the accepted ones. ADMIN's record has no list, so its three departments come from the fill at
  // first use.
  struct Case {
    const char* what;
    ProofClaims claims;
    RecordFault fault;
    std::string rights;
    std::vector<std::string> depts;
    bool staff = false;
  } cases[] = {
      {"employer",
       claims(SigninKind::Employer, WEBENCRYPT("ANN")),
       RecordFault::None,
       "9",
       {"0001", "0002", "0015"}},
      {"empty rights read as 1",
       claims(SigninKind::Employer, WEBENCRYPT("ADMIN")),
       RecordFault::None,
       "1",
       {"0001", "0002", "0015"}},
      {"demo has 9", claims(SigninKind::Demo, WEBENCRYPT("ANNA")), RecordFault::None, "9", {"0001"}},
      {"inactive", claims(SigninKind::Employer, WEBENCRYPT("FORMER")), RecordFault::Inactive, "", {}},
      {"unknown", claims(SigninKind::Employer, WEBENCRYPT("NOBODY")), RecordFault::NoUser, "", {}},
      {"other company", claims(SigninKind::Employer, WEBENCRYPT("ANNA"), "XYZ"), RecordFault::NoUser, "", {}},
      {"staff", claims(SigninKind::Staff, staff_subject("STAFF")), RecordFault::None, "9", {}, true},
      {"staff gone", claims(SigninKind::Staff, staff_subject("OTHER")), RecordFault::NoStaff, "", {}},
      {"employee", claims(SigninKind::Employee, "0102"), RecordFault::None, "", {}},
      {"employee without zeros", claims(SigninKind::Employee, "102"), RecordFault::NoEmployee, "", {}},
      {"employee without web access", claims(SigninKind::Employee, "0101"), RecordFault::NoWebAccess, "", {}},
      {"employee to change an initial password",
       claims(SigninKind::Employee, "0103"),
       RecordFault::NoWebAccess,
       "",
       {}},
      {"password change stage", limited(claims(SigninKind::Employee, "0103")), RecordFault::None, "", {}},
      {"password change stage, password set",
       limited(claims(SigninKind::Employee, "0102")),
       RecordFault::NoWebAccess,
       "",
       {}},
  };
  for (const Case& c : cases) {
    // The cases share one set of tables, so what one check writes is seen by the next. The
    // employee cases turn on the stored password: 0102 in the clear passes at the full stage, 0103
    // with an initial one passes at the limited stage alone.
    RecordCheck r = check_signin_records(ws_, areas_, c.claims, dir_.path());
    EXPECT_EQ(r.fault, c.fault) << c.what << ": " << fault_name(r.fault);
    if (c.fault != RecordFault::None) continue;
    EXPECT_EQ(r.signin.rights, c.rights) << c.what;
    EXPECT_EQ(r.depts.depts, c.depts) << c.what;
    EXPECT_EQ(r.signin.staff, c.staff) << c.what;
  }
  // The staff table is read on its own and left closed.
  EXPECT_EQ(ws_.area_of("WEBLOC"), engine::Area());
}

TEST(Rights, EveryCodeAgainstEveryFunction) {
  struct Case {
    Function f;
    // The one-digit rights codes that may use the function. Codes 7 and 8 stand in none of the
    // lists, so they are refused throughout.
    const char* allowed;
  } cases[] = {
      {Function::Reports, "123590"},   {Function::ChangeEmployee, "23690"},
      {Function::NewEmployee, "3690"}, {Function::Payroll, "4590"},
      {Function::Checks, "90"},        {Function::ManagerStubs, "90"},
      {Function::UserAdmin, "0"},      {Function::Any, "01234569"},
  };
  for (const Case& c : cases)
    for (const char* code : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "", "X", "90"}) {
      // The length test is needed because find("") succeeds at position 0 and find("90") succeeds
      // inside "123590", though neither is a valid code.
      bool want = std::string(code).size() == 1 && std::string(c.allowed).find(code) != std::string::npos;
      EXPECT_EQ(rights_allow(code, c.f), want) << static_cast<int>(c.f) << " " << code;
    }
}

}  // namespace

namespace {

const std::string kSecret(64, '7');

// The process's half: CHECK_SIGNIN and FILL_ALLOWED_DEPTS_ARRAY with the tables open as
// the opener leaves them.
class ProcessSignin : public Tables {
 protected:
  ProcessSignin() {
    framework::Settings s;
    s.set("secret", kSecret);
    process_.use_settings(std::move(s));
    // Must be the same year that sign_in puts into the claims, as the proof is checked against the
    // process.
    process_.WYEAR = "24";
    process_.NETDIR = dir_.path();
    process_.LREGISTER = "1";
    // Output is kept in memory so that refused can look for the refusal text in it.
    process_.NHOUT.open_memory();
  }
  // Starts from a blank page state and fills the fields before claims_of reads them: the proof
  // covers the state as it stands at that moment, so a field changed afterwards no longer fits it.
  void sign_in(SigninKind kind, const std::string& subject, const std::string& hcompany = "ACME") {
    PageState& st = session().state;
    st = PageState();
    st.xxUname = subject;
    st.hregister = kind == SigninKind::Demo ? "0" : "1";
    st.haddendum = "ABC";
    st.hcompany = hcompany;
    st.xxUpass = issue_proof(
        *ProofKey::from_hex(kSecret),
        claims_of(st, kind, ProofStage::Full, "24", proof::Moment::from_seconds(std::time(nullptr) - 1)));
  }
  // True when the call ends the request and the refusal text has been put out. A normal return
  // gives false, and other exceptions pass through to the test.
  bool refused(const std::function<void()>& f) {
    try {
      f();
    } catch (const framework::EndRequest&) {
      return process_.NHOUT.text().find("WRONG IDENTIFICATION") != std::string::npos;
    }
    return false;
  }
};

TEST_F(ProcessSignin, CheckSigninKeepsTheVerifiedSignIn) {
  sign_in(SigninKind::Employer, WEBENCRYPT("ANN"));
  Signin s = CHECK_SIGNIN({.function = Function::Reports});
  EXPECT_EQ(s.kind, SigninKind::Employer);
  EXPECT_EQ(s.rights, "9");
  EXPECT_EQ(session().ADEPTSOK, (std::vector<std::string>{"0001", "0002", "0015"}));
  EXPECT_TRUE(session().USEDEPTS);
  EXPECT_FALSE(session().LLOCAL);
  EXPECT_EQ(session().CRIGHTS, "9");
  // 15 is in the list just loaded and 3 is not. The same question about 3 is answered yes for
  // staff below, whose list is empty.
  EXPECT_TRUE(DEPT_OK(15));
  EXPECT_FALSE(DEPT_OK(3));

  // The lower-case name finds the stored "Staff", so the case of the letters does not matter.
  sign_in(SigninKind::Staff, staff_subject("staff"), "ACME*");
  s = CHECK_SIGNIN({.function = Function::Checks});
  EXPECT_TRUE(session().LLOCAL);
  EXPECT_TRUE(session().ADEPTSOK.empty());
  EXPECT_TRUE(DEPT_OK(3));

  // ANNA is a valid, active user, but her rights code 4 is not among those for reports.
  sign_in(SigninKind::Employer, WEBENCRYPT("ANNA"));
  EXPECT_TRUE(refused([] { CHECK_SIGNIN({.function = Function::Reports}); }));
  sign_in(SigninKind::Employer, WEBENCRYPT("FORMER"));
  EXPECT_TRUE(refused([] { CHECK_SIGNIN(); }));
  sign_in(SigninKind::Employer, WEBENCRYPT("ANN"));
  EXPECT_TRUE(refused([] { CHECK_SIGNIN({.kinds = EMPLOYEE_KIND}); }));
  // The proof was issued for "ACME". Adding the star afterwards makes the state differ from what
  // was proved, so the sign-in is refused.
  session().state.hcompany += "*";
  EXPECT_TRUE(refused([] { CHECK_SIGNIN(); }));
}

TEST_F(ProcessSignin, ProofsIssuedByTheProcessVerify) {
  PageStateFields out;
  out.xxUname = WEBENCRYPT("ANN");
  out.hregister = "1";
  out.haddendum = "ABC";
  out.hcompany = "ACME";
  // Issued last, from the fields filled above.
  out.xxUpass = issue_signin_proof(out, SigninKind::Employer);
  EXPECT_TRUE(check_state_of_process(out));
  // Empty settings take the secret away. Issuing then throws, while checking reports the lack as a
  // fault and does not throw.
  process_.use_settings(framework::Settings());
  EXPECT_THROW(issue_signin_proof(out, SigninKind::Employer), engine::RtError);
  EXPECT_EQ(check_state_of_process(out).proof_fault, ProofFault::NoSecret);
}

TEST_F(ProcessSignin, StaffAccessCodeOfTheSettings) {
  // None set: nothing is accepted, not even nothing.
  EXPECT_FALSE(staff_access_code_set());
  EXPECT_FALSE(staff_access_code_accepts(""));
  EXPECT_FALSE(staff_access_code_accepts("   "));
  framework::Settings s;
  // The new settings replace the old ones whole, so the secret has to be given again.
  s.set("secret", kSecret);
  s.set("staff_access_code", "Open Sesame");
  process_.use_settings(std::move(s));
  EXPECT_TRUE(staff_access_code_set());
  for (const char* typed : {"OPEN SESAME", " open sesame  ", "Open Sesame"})
    EXPECT_TRUE(staff_access_code_accepts(typed)) << typed;
  // Case and outer blanks are forgiven, but a missing letter, an extra sign or a missing inner
  // blank is not.
  for (const char* typed : {"OPEN SESAM", "OPEN SESAME!", "OPENSESAME", ""})
    EXPECT_FALSE(staff_access_code_accepts(typed)) << typed;
  // No stored staff name can be the reserved subject.
  EXPECT_EQ(staff_subject("ACCESS-CODE").size(), 10u);
  // A staff subject is 10 characters long even for the 11 letters of "ACCESS-CODE", so a reserved
  // subject of another length cannot equal one.
  EXPECT_NE(STAFF_ACCESS_SUBJECT.size(), 10u);
}

TEST_F(ProcessSignin, FillAllowedDepartments) {
  sign_in(SigninKind::Employer, WEBENCRYPT("ANNA"));
  ws_.select(areas_.NMASTER);
  FILL_ALLOWED_DEPTS_ARRAY(session().state.xxUname, session().state.xxUpass);
  EXPECT_EQ(session().ADEPTSOK, std::vector<std::string>{"0001"});
  // The call reads other tables but has to leave the caller's selected area as it was.
  EXPECT_EQ(ws_.selected(), areas_.NMASTER);
  // The stored password is never the proof.
  EXPECT_TRUE(refused([] { FILL_ALLOWED_DEPTS_ARRAY(WEBENCRYPT("ANNA"), WEBENCRYPT("ANNA1")); }));
}

}  // namespace
