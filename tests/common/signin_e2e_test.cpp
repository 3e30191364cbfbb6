// A page program on the skeleton, run through the CGI harness in an installation laid out
// here on generated data folders: valid sign-ins of every kind, each way a proof can be
// forged or altered, and the error page's cases as a running program meets them.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/scramble.h"
#include "common/skeleton.h"
#include "common/webusers.h"
#include "engine/table.h"
#include "framework/files.h"
#include "framework/text.h"
#include "proof/proof.h"
#include "tests/harness/cgi_harness.h"
#include "tools/datatool/folder.h"

using namespace common;
using namespace proof;

namespace {

namespace fs = std::filesystem;

// The same 64 hex digits are written into portal.conf and used to issue proofs here; if the two
// differed, every sign-in meant to be valid would be refused.
const std::string kSecret = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// Well-formed but different from the installation's own: proof() dereferences the parsed key
// unchecked, so this has to parse as well.
const std::string kOtherSecret = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
// Looked for in the program's stderr to tell whether a run got as far as the tables. It has to
// match the probe's text exactly, or the checks that nothing was opened would pass for no reason.
const std::string kOpening = "probe: opening tables";

// Replaces any earlier content, which the tests that rewrite portal.conf between two runs rely on.
// Binary mode keeps the "\r\n" of the INI texts as written, and the temporary stream is closed at
// the end of the statement, before a program is started.
void put_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The data folders are generated once for the suite and copied for each test, so a test may delete
// a table, change a record or rewrite a setting without disturbing the others.
class Installation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    master_ = new harness::TempDir("pagekit-data");
    datatool::Options o;
    o.year = "24";
    datatool::create_folder(master_->file("DATA24"), o);
    // The options object is reused, so the demo folder is also made for year 24 and differs only
    // in this flag.
    o.demo = true;
    datatool::create_folder(master_->file("DEMOX9"), o);
  }
  static void TearDownTestSuite() { delete master_; }

  Installation() : root_("pagekit") {
    // A recursive copy creates the target directory itself, so root_/data need not exist
    // beforehand.
    fs::copy(master_->path(), root_.file("data"), fs::copy_options::recursive);
    exes_ = root_.file("exes/dlls24");
    fs::create_directories(exes_);
    // The INI files go into exes_ because run() makes that the program's working directory.
    // PATH.INI names the registered data folder and PATHDEMO.INI the demo one.
    put_file(exes_ + "/PATH.INI", "[paths]\r\ndbfpath=" + data() + "\r\n");
    put_file(exes_ + "/PATHDEMO.INI", "[PATHS]\r\ndbfpath=" + demo() + "\r\n");
    put_file(exes_ + "/VERSION.INI", "[VERSION]\r\nversion=Test 1\r\n");
    put_file(root_.file("portal.conf"), "secret = " + kSecret + "\n");
  }

  std::string data() const { return root_.file("data/DATA24"); }
  std::string demo() const { return root_.file("data/DEMOX9"); }

  // has() is a plain substring search, so expected values are written with their closing <BR>:
  // "DEPTS|<BR>" matches only an empty list, while "DEPTS|" would match any list.
  struct Run {
    harness::CgiResult r;
    bool opened() const { return r.stderr_text.find(kOpening) != std::string::npos; }
    bool has(const std::string& s) const { return r.body.find(s) != std::string::npos; }
  };

  // Each call runs the program anew, so a changed portal.conf or table is met by the next call.
  // The env pairs are added after PORTAL_SETTINGS and steer the probe, as PROBE_KINDS and
  // PROBE_FUNCTION do.
  Run run(const harness::CgiRequest& req, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    harness::RunOptions o;
    o.working_dir = exes_;
    o.env.push_back({"PORTAL_SETTINGS", root_.file("portal.conf")});
    for (const auto& [k, v] : env) o.env.push_back({k, v});
    return Run{harness::run_cgi(PAGEKIT_PROBE, req, o)};
  }

  // Leaves xxUpass empty. The proof is issued from the fields as they stand, so a caller first
  // makes its changes (subject, a "*" on hcompany) and sets xxUpass last. Register flag "1" means
  // registered data, "0" the demo site.
  static PageStateFields web_state(const std::string& name, const std::string& reg = "1",
                                   const std::string& company = "ABC") {
    PageStateFields f;
    f.xxUname = WEBENCRYPT(name);
    f.hregister = reg;
    f.haddendum = company;
    f.hcompany = "ACME_TOOLS";
    return f;
  }
  // UserIDE is the company code followed by the number, and xUserID and xUser carry the same two
  // parts separately: "0101" gives "ABC0101", "ABC" and "0101". Both proof fields are left for the
  // caller.
  static PageStateFields employee_state(const std::string& number) {
    PageStateFields f;
    f.employee = "T";
    f.UserIDE = "ABC" + number;
    f.xUserID = "ABC";
    f.xUser = number;
    f.haddendum = "ABC";
    f.hregister = "1";
    return f;
  }
  // The age is in seconds and is subtracted from the present time: 5 is a proof issued just now,
  // 13 * 3600 one issued 46800 seconds ago, and -600 one dated ten minutes ahead.
  static std::string proof(const PageStateFields& f, SigninKind kind, int64_t age = 5,
                           ProofStage stage = ProofStage::Full, const std::string& secret = kSecret,
                           const std::string& year = "24") {
    // The claims are taken from f at this moment; a claimed field changed afterwards no longer
    // agrees with the proof, which is what the altered cases build on.
    return issue_proof(
        *ProofKey::from_hex(secret),
        claims_of(f, kind, stage, year, proof::Moment::from_seconds(std::time(nullptr) - age)));
  }
  // Empty fields are left out of the form altogether, so a case that clears a field tests a
  // missing field, not one sent with an empty value.
  static harness::CgiRequest post(const PageStateFields& f) {
    harness::CgiRequest req;
    req.method = "POST";
    auto add = [&](const char* n, const std::string& v) {
      if (!v.empty()) req.form.push_back({n, v});
    };
    add("xxUname", f.xxUname);
    add("xxUpass", f.xxUpass);
    add("hregister", f.hregister);
    add("haddendum", f.haddendum);
    add("hcompany", f.hcompany);
    add("employee", f.employee);
    add("UserIDE", f.UserIDE);
    add("UserPasswordE", f.UserPasswordE);
    add("xUserID", f.xUserID);
    add("xUser", f.xUser);
    add("xUserPass", f.xUserPass);
    return req;
  }
  // The proof is valid for any name, known or not. That lets a name such as "NOBODY" pass the
  // proof check and be refused only when the user records are read.
  static harness::CgiRequest employer(const std::string& name) {
    PageStateFields f = web_state(name);
    f.xxUpass = proof(f, SigninKind::Employer);
    return post(f);
  }
  // The opener builds missing index files; without an index driver it cannot.
  static bool opener_can_run() { return page_index_driver() != nullptr; }

  // Owned by the suite: created before its first test, deleted after its last, and only copied
  // from in between.
  static harness::TempDir* master_;
  // Belongs to one test, since the fixture is constructed anew for each. All paths of the
  // installation are derived from it.
  harness::TempDir root_;
  std::string exes_;
};
harness::TempDir* Installation::master_ = nullptr;

// These texts tell the refusals apart. In the cases below, register flag "0" leads to the demo
// registration page, a missing flag to the unknown-site error, and flag "1" to the
// wrong-identification page.
const char* kWrongId = "<TITLE>Orlenta, Inc - WRONG IDENTIFICATION / DEMO REGISTRATION</TITLE>";
const char* kDemoRegistration = "<TITLE>Wagora Web - Demo User Registration Page - 24</TITLE>";
const char* kUnknownSite = "Error 9999 [Unknown]";

// Does not depend on the index driver, unlike the tests that need the opener: each request here
// must be refused before the opener is reached.
TEST_F(Installation, ForgedAndAlteredProofsAreRefusedBeforeAnyTableIsOpened) {
  PageStateFields good = web_state("ANN");
  good.xxUpass = proof(good, SigninKind::Employer);
  PageStateFields staff_stage = web_state("STAFF");
  staff_stage.xxUname = staff_subject("STAFF");
  staff_stage.haddendum = "";
  staff_stage.hcompany = "";
  // Issued while the company fields are still empty. A later case puts it into a post that names
  // company ABC, where a proof of the full stage is required.
  std::string limited = proof(staff_stage, SigninKind::Staff, 5, ProofStage::Limited);
  PageStateFields demo_state = web_state("DEMO", "0", "DEM");
  std::string demo_proof = proof(demo_state, SigninKind::Demo);

  // In the proof text, index 1 is the kind letter, index 2 the stage letter and index 9 belongs to
  // the issue time. The digit changes turn '0' into '1' and anything else into '0', so the
  // character differs whatever the proof holds.
  struct Case {
    const char* what;
    std::function<void(PageStateFields&)> alter;
    const char* page;
    std::string query = {};  // sent besides the posted fields
  } cases[] = {
      {"another user's name", [](PageStateFields& f) { f.xxUname = WEBENCRYPT("ANNA"); }, kWrongId},
      {"another company's code", [](PageStateFields& f) { f.haddendum = "XYZ"; }, kWrongId},
      {"a * added to hcompany", [](PageStateFields& f) { f.hcompany += "*"; }, kWrongId},
      {"demo register flag", [](PageStateFields& f) { f.hregister = "0"; }, kDemoRegistration},
      {"no register flag", [](PageStateFields& f) { f.hregister.clear(); }, kUnknownSite},
      {"another installation's secret",
       [](PageStateFields& f) {
         // Issued again for unaltered fields, so the secret is the only thing wrong; the expiry
         // and year cases work the same way.
         f.xxUpass = proof(f, SigninKind::Employer, 5, ProofStage::Full, kOtherSecret);
       },
       kWrongId},
      {"expired", [](PageStateFields& f) { f.xxUpass = proof(f, SigninKind::Employer, 13 * 3600); },
       kWrongId},
      {"issued in the future", [](PageStateFields& f) { f.xxUpass = proof(f, SigninKind::Employer, -600); },
       kWrongId},
      {"kind letter changed", [](PageStateFields& f) { f.xxUpass[1] = 'S'; }, kWrongId},
      {"stage letter changed", [](PageStateFields& f) { f.xxUpass[2] = 'C'; }, kWrongId},
      {"issue time changed", [](PageStateFields& f) { f.xxUpass[9] = f.xxUpass[9] == '0' ? '1' : '0'; },
       kWrongId},
      {"another payroll year",
       [](PageStateFields& f) {
         f.xxUpass = proof(f, SigninKind::Employer, 5, ProofStage::Full, kSecret, "25");
       },
       kWrongId},
      {"staff proof with the demo flag",
       [](PageStateFields& f) {
         // The fields are all set before the proof is issued, so proof and post agree, and it is
         // the pairing of a staff proof with the demo flag that is refused.
         f.xxUname = staff_subject("STAFF");
         f.hregister = "0";
         f.hcompany += "*";
         f.xxUpass = proof(f, SigninKind::Staff);
       },
       kDemoRegistration},
      {"employee proof posted as a web user's",
       [](PageStateFields& f) { f.xxUpass = proof(employee_state("0101"), SigninKind::Employee); }, kWrongId},
      {"MAC digit changed",
       [](PageStateFields& f) { f.xxUpass.back() = f.xxUpass.back() == '0' ? '1' : '0'; }, kWrongId},
      {"sent as an employee",
       [](PageStateFields& f) {
         // The employer's proof is moved unchanged into the employee fields, so its kind does not
         // fit the way it is sent.
         f.employee = "T";
         f.UserPasswordE = f.xxUpass;
         f.UserIDE = "ABC0101";
       },
       kWrongId},
      {"code that is a path", [](PageStateFields& f) { f.haddendum = "../"; }, kWrongId},
      {"no proof", [](PageStateFields& f) { f.xxUpass.clear(); }, kWrongId},
      {"a password as proof", [](PageStateFields& f) { f.xxUpass = "ANN1"; }, kWrongId},
      {"staff proof of the client-code stage",
       [&](PageStateFields& f) {
         f.xxUname = staff_subject("STAFF");
         f.xxUpass = limited;
       },
       kWrongId},
      {"demo proof on registered data",
       [&](PageStateFields& f) {
         // Name, code and proof belong together, but the register flag stays "1", so the demo
         // proof is offered for registered data.
         f.xxUname = demo_state.xxUname;
         f.haddendum = "DEM";
         f.xxUpass = demo_proof;
       },
       kWrongId},
      // A query wins over the posted fields: a valid post with a forged query is refused.
      {"forged query beside a valid post", [](PageStateFields&) {}, kWrongId,
       make_query({WEBENCRYPT("ANN"), "1EF0000000" + std::string(32, '0'), "1", "ABC", "ACME"})},
      // Three fields: empty register flag and code.
      {"query of three fields", [](PageStateFields&) {}, kUnknownSite,
       make_query({WEBENCRYPT("ANN"), "x", "ACME"})},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so alterations do not add up and every refusal has a single
    // cause.
    PageStateFields f = good;
    c.alter(f);
    harness::CgiRequest req = post(f);
    req.query = c.query;
    // The local variable run hides the member function of that name even in its own initializer,
    // hence this->.
    Run run = this->run(req);
    EXPECT_EQ(run.r.exit_status, 0) << c.what;
    EXPECT_TRUE(run.has(c.page)) << c.what << "\n" << run.r.body.substr(0, 400);
    EXPECT_FALSE(run.opened()) << c.what;
    EXPECT_FALSE(run.has("KIND|")) << c.what;
  }
  // Nothing of the data folder was touched: the opener would have created weblog.
  EXPECT_FALSE(fs::exists(data() + "/weblog.dbf"));
  EXPECT_FALSE(fs::exists(demo() + "/weblog.dbf"));
}

// The argument list is set to an explicitly empty one. The program must then end normally with
// nothing on either stream, so not even an error text is allowed.
TEST_F(Installation, WithoutAnArgumentNoPage) {
  harness::RunOptions o;
  o.working_dir = exes_;
  o.args = std::vector<std::string>{};
  harness::ProcessResult r = harness::run_program(PAGEKIT_PROBE, {}, o);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.stdout_text, "");
  EXPECT_EQ(r.stderr_text, "");
}

TEST_F(Installation, ValidSignInsOfEveryKind) {
  if (!opener_can_run()) GTEST_SKIP() << "the table engine has no index driver yet";
  harness::CgiRequest ann = employer("ANN");
  // Two fields of the same name, each answered by its own DEPTOK line. The list 0001,0002 refuses
  // 15 and accepts 2, so a posted code is matched without its leading zeros.
  ann.form.push_back({"dept", "15"});
  ann.form.push_back({"dept", "2"});
  ann.user_agent = "Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 firefox/120.0";
  Run r = run(ann);
  EXPECT_TRUE(r.opened());
  for (const char* s : {"KIND|E<BR>", "RIGHTS|9<BR>", "DEPTS|0001,0002<BR>", "STAFF|0<BR>", "USEDEPTS|1<BR>",
                        "DEPTOK|15|0<BR>", "DEPTOK|2|1<BR>", "BROWSER|FF<BR>", "WYEAR|24<BR>"})
    EXPECT_TRUE(r.has(s)) << s << "\n" << r.r.body;
  // The closing tags show that the page was finished, not cut off after the expected lines.
  EXPECT_TRUE(r.r.body.ends_with("</BODY>\r\n</HTML>\r\n"));

  // The same state as a page-state query.
  PageStateFields f = web_state("ANN");
  f.xxUpass = proof(f, SigninKind::Employer);
  harness::CgiRequest link;
  // The query carries its values by position, in the order name, proof, register flag, company
  // code, company.
  link.query = make_query({f.xxUname, f.xxUpass, f.hregister, f.haddendum, f.hcompany});
  EXPECT_TRUE(run(link).has("DEPTS|0001,0002<BR>"));

  // Bureau staff: rights 9, no department limit.
  PageStateFields staff = web_state("STAFF");
  staff.xxUname = staff_subject("STAFF");
  // A staff state has the "*" on its company, which the first test shows to be refused in an
  // employer's state. It has to be there before the proof is issued.
  staff.hcompany += "*";
  staff.xxUpass = proof(staff, SigninKind::Staff);
  harness::CgiRequest sreq = post(staff);
  // Department 15, refused to ANN, is accepted here: an empty list means no limit, not no access.
  sreq.form.push_back({"dept", "15"});
  r = run(sreq);
  for (const char* s :
       {"KIND|S<BR>", "RIGHTS|9<BR>", "DEPTS|<BR>", "STAFF|1<BR>", "DEPTOK|15|1<BR>", "BROWSER|IE<BR>"})
    EXPECT_TRUE(r.has(s)) << s << "\n" << r.r.body;

  // An employee, where the program serves employees.
  PageStateFields emp = employee_state("0101");
  // An employee's proof travels in two fields, so both are given the same text.
  emp.UserPasswordE = emp.xUserPass = proof(emp, SigninKind::Employee);
  r = run(post(emp), {{"PROBE_KINDS", "P"}});
  EXPECT_TRUE(r.has("KIND|P<BR>")) << r.r.body;
  // The identical post without PROBE_KINDS: the proof is good, but this program does not serve
  // employees, so it stops before opening tables.
  r = run(post(emp));
  EXPECT_TRUE(r.has(kWrongId));
  EXPECT_FALSE(r.opened());

  // The demo site: its own data folder, the payroll year still of PATH.INI, rights 9.
  PageStateFields demo_state = web_state("DEMO", "0", "DEM");
  demo_state.xxUpass = proof(demo_state, SigninKind::Demo);
  r = run(post(demo_state));
  for (std::string s : {std::string("KIND|D<BR>"), std::string("RIGHTS|9<BR>"), "NETDIR|" + demo() + "<BR>",
                        std::string("WYEAR|24<BR>")})
    EXPECT_TRUE(r.has(s)) << s << "\n" << r.r.body;
}

// The proofs here are valid, so the tables are opened and the refusal comes from rights, status or
// absence in the records. The opened() checks separate these cases from the refusals of forged
// proofs.
TEST_F(Installation, RefusalsAfterTheRecordsAreRead) {
  if (!opener_can_run()) GTEST_SKIP() << "the table engine has no index driver yet";
  struct Case {
    const char* what;
    harness::CgiRequest req;
    std::vector<std::pair<std::string, std::string>> env;
  } cases[] = {
      {"rights 1 for payroll", employer("REPORTS"), {{"PROBE_FUNCTION", "payroll"}}},
      {"rights 4 for reports", employer("ANNA"), {{"PROBE_FUNCTION", "reports"}}},
      {"rights 9 for the administration", employer("ANN"), {{"PROBE_FUNCTION", "admin"}}},
      {"inactive user", employer("FORMER"), {}},
      {"unknown user", employer("NOBODY"), {}},
  };
  for (Case& c : cases) {
    Run r = run(c.req, c.env);
    EXPECT_TRUE(r.opened()) << c.what;
    EXPECT_TRUE(r.has(kWrongId)) << c.what << "\n" << r.r.body.substr(0, 300);
    EXPECT_FALSE(r.has("KIND|")) << c.what;
  }
  // No forgery: the proof is properly issued for number 0999, and the refusal must come although
  // employees are served.
  PageStateFields emp = employee_state("0999");
  emp.UserPasswordE = emp.xUserPass = proof(emp, SigninKind::Employee);
  EXPECT_TRUE(run(post(emp), {{"PROBE_KINDS", "P"}}).has(kWrongId));

  // A staff member no longer in webloc; a demo user the demo folder does not know.
  PageStateFields gone = web_state("X");
  // Replaces the scrambled "X" that web_state() put in; the name passed there plays no part.
  gone.xxUname = staff_subject("GONE");
  gone.hcompany += "*";
  gone.xxUpass = proof(gone, SigninKind::Staff);
  Run r = run(post(gone));
  EXPECT_TRUE(r.opened());
  EXPECT_TRUE(r.has(kWrongId));
  PageStateFields stranger = web_state("STRANGER", "0", "DEM");
  stranger.xxUpass = proof(stranger, SigninKind::Demo);
  r = run(post(stranger));
  EXPECT_TRUE(r.opened());
  // On the demo site an unknown user is sent to registration, where registered data gives the
  // wrong-identification page.
  EXPECT_TRUE(r.has(kDemoRegistration)) << r.r.body.substr(0, 300);
  EXPECT_FALSE(r.has("KIND|"));
}

TEST_F(Installation, AllDepartmentsWrittenOnFirstUse) {
  if (!opener_can_run()) GTEST_SKIP() << "the table engine has no index driver yet";
  Run r = run(employer("ADMIN"));
  ASSERT_TRUE(r.has("KIND|E<BR>")) << r.r.body;
  // Opened after the program has ended, so the record read is the one it left in the table.
  auto users = engine::Table::open(data() + "/webusers.dbf", engine::OpenMode::Shared, engine::Settings());
  // Record numbers start at 1, and 0 stands for a user not found, so it must be excluded before
  // go_to().
  uint32_t rec = find_web_user(*users, WEBENCRYPT("ADMIN"), "ABC");
  ASSERT_NE(rec, 0u);
  users->go_to(rec);
  std::string written(framework::trim(users->get_string("DEPT_ACC")));
  EXPECT_FALSE(written.empty());
  // Rebuilds the page's form of the list, such as "0001,0002", from the stored field, so page and
  // table have to agree without the test fixing the departments.
  EXPECT_TRUE(r.has("DEPTS|" + [&] {
    std::string s;
    for (const std::string& d : cut_dept_list(written)) s += (s.empty() ? "" : ",") + d;
    return s;
  }() + "<BR>"));
  std::vector<std::string> codes = cut_dept_list(written);
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
}

TEST_F(Installation, ErrorPagesOfARunningProgram) {
  // The form field "probe" selects what the program does after a valid sign-in.
  auto with = [&](const char* probe) {
    harness::CgiRequest req = employer("ANN");
    req.form.push_back({"probe", probe});
    return run(req);
  };
  // A division by zero yields 0 and the program goes on.
  Run r = with("zero");
  EXPECT_TRUE(r.has("ZERO|0.00<BR>AFTER|yes<BR>")) << r.r.body;

  // An engine error: the page replaced by the error page, the message masked, logged.
  r = with("missing");
  EXPECT_TRUE(r.has("<TITLE>PROGRAM EROR!</TITLE>")) << r.r.body;
  EXPECT_FALSE(r.has("AFTER|yes"));
  // The driver's name masked, the path without its first two folder levels.
  std::string shown = data().substr(data().find('/', data().find('/', 1) + 1)) + "/NOSUCH_MAST.dbf";
  // The expected path starts at the third slash: /a/b/data/DATA24 is shown as /data/DATA24. The
  // driver's name reads DATCDX on the page.
  EXPECT_TRUE(r.has("<B>Error DATCDX/1001  Open error: " + shown + " (DOS Error 2) </B>")) << shown << "\n"
                                                                                           << r.r.body;
  EXPECT_TRUE(r.has("Called from PAGEKIT_PROBE ( "));
  EXPECT_FALSE(r.has(data()));
  std::optional<std::string> log = framework::read_whole_file(exes_ + "/QVERROR.LOG");
  ASSERT_TRUE(log);
  // The log keeps what the page masks: the driver's real name and the full path.
  EXPECT_NE(log->find("Error DBFCDX/1001  Open error: " + data() + "/NOSUCH_MAST.dbf"), std::string::npos)
      << *log;

  // Twelve lines: ten in the left column, two in the right one.
  r = with("lines");
  EXPECT_TRUE(r.has(
      "left:620px; top:340px; width:800px; z-index:7\"><FONT face=\"arial narrow\" color=\"black\"><B>line11"));
  EXPECT_TRUE(r.has(
      "left:10px; top:520px; width:600px; z-index:7\"><FONT face=\"arial narrow\" color=\"black\"><B>line10"));

  // A contested open sets the network-error flag and writes no error page.
  {
    // Held exclusively while the program runs, so its own open must fail. The enclosing block ends
    // the hold before the next probes need the table.
    auto hold = engine::Table::open(data() + "/webloc.dbf", engine::OpenMode::Exclusive, engine::Settings());
    ASSERT_TRUE(hold);
    r = with("contested");
  }
  EXPECT_TRUE(r.has("NETERR|1<BR>AFTER|yes<BR>")) << r.r.body;
  EXPECT_FALSE(r.has("PROGRAM EROR!"));

  r = with("warn");
  EXPECT_TRUE(r.has("<TITLE>Wagora WEB - INFORMATION</TITLE>"));
  // The state carries "ACME_TOOLS"; on the page the underscore appears as a blank.
  EXPECT_TRUE(r.has("ACME TOOLS"));
  r = with("dbf");
  EXPECT_TRUE(r.has("<TITLE>Wagora Web - DATABASE Problem</TITLE>"));
  r = with("banner");
  EXPECT_TRUE(r.has("O'Neil Payroll Services")) << r.r.body;
  // The version text comes from the VERSION.INI written by the fixture.
  EXPECT_TRUE(r.has("Test 1"));
}

TEST_F(Installation, TableProblemGivesTheDatabaseProblemPage) {
  // With a valid proof the opener runs; a company whose settings table is missing gets
  // the database-problem page (as does any folder the opener cannot use).
  if (!opener_can_run()) GTEST_SKIP() << "the table engine has no index driver yet";
  // Removed from this test's own copy, after which the employer of company ABC has no settings
  // table.
  fs::remove(data() + "/ABC_CO.dbf");
  Run r = run(employer("ANN"));
  EXPECT_TRUE(r.opened());
  EXPECT_TRUE(r.has("<TITLE>Wagora Web - DATABASE Problem</TITLE>")) << r.r.body;
  EXPECT_TRUE(r.has("PROBLEM WITH DATABASE:   "));
  EXPECT_FALSE(r.has("KIND|"));
}

TEST_F(Installation, StaffAccessCodeCountsOnlyWhileTheSettingHasOne) {
  if (!opener_can_run()) GTEST_SKIP() << "the table engine has no index driver yet";
  // A staff sign-in made with the access code has no webloc record: its reserved subject.
  PageStateFields f = web_state("X");
  // The reserved subject is used as it is, neither scrambled nor passed through staff_subject().
  f.xxUname = std::string(STAFF_ACCESS_SUBJECT);
  f.hcompany += "*";
  f.xxUpass = proof(f, SigninKind::Staff);
  // The whole file is replaced, so the secret has to be repeated; without it the refusal further
  // down would prove nothing about the access code.
  put_file(root_.file("portal.conf"), "secret = " + kSecret + "\nstaff_access_code = Open Sesame\n");
  Run r = run(post(f));
  for (const char* s : {"KIND|S<BR>", "RIGHTS|9<BR>", "STAFF|1<BR>"})
    EXPECT_TRUE(r.has(s)) << s << "\n" << r.r.body;

  // The setting cleared: every sign-in made with the code ends.
  put_file(root_.file("portal.conf"), "secret = " + kSecret + "\nstaff_access_code =\n");
  // The same post with the same proof, not a new one. The tables are still opened, so the proof
  // itself holds and the refusal comes from the cleared setting.
  r = run(post(f));
  EXPECT_TRUE(r.opened());
  EXPECT_TRUE(r.has(kWrongId)) << r.r.body.substr(0, 400);
  EXPECT_FALSE(r.has("KIND|"));

  // The subject is not a staff name: a web user's proof for it is a web user's (unknown).
  PageStateFields e = f;
  // The "*" is taken off again because an employer's state may not carry it; otherwise that alone
  // would cause the refusal.
  e.hcompany = "ACME_TOOLS";
  e.xxUpass = proof(e, SigninKind::Employer);
  // The access code is put back, so the refusal cannot come from a cleared setting and must come
  // from the kind of the proof.
  put_file(root_.file("portal.conf"), "secret = " + kSecret + "\nstaff_access_code = Open Sesame\n");
  EXPECT_TRUE(run(post(e)).has(kWrongId));
}

TEST_F(Installation, RefusedLockLeavesTheDepartmentListUnwritten) {
  if (!opener_can_run()) GTEST_SKIP() << "the table engine has no index driver yet";
  // ADMIN of a department company has no list yet; another process holds the record.
  auto users = engine::Table::open(data() + "/webusers.dbf", engine::OpenMode::Shared, engine::Settings());
  uint32_t rec = find_web_user(*users, WEBENCRYPT("ADMIN"), "ABC");
  ASSERT_NE(rec, 0u);
  users->go_to(rec);
  // The starting point of the test: with a list already stored, the program would have nothing to
  // write and the lock would not matter.
  ASSERT_EQ(std::string(framework::trim(users->get_string("DEPT_ACC"))), "");
  ASSERT_TRUE(users->lock_record(rec));
  harness::CgiRequest req = employer("ADMIN");
  req.form.push_back({"dept", "15"});
  // The sign-in succeeds despite the lock. The list stays empty, which counts as no limit, so
  // department 15 is accepted.
  Run r = run(req);
  users->unlock_record(rec);
  for (const char* s : {"KIND|E<BR>", "DEPTS|<BR>", "USEDEPTS|1<BR>", "DEPTOK|15|1<BR>"})
    EXPECT_TRUE(r.has(s)) << s << "\n" << r.r.body;
  // A newly opened table reads the record afresh, independent of what the handle that held the
  // lock may still have in memory.
  auto reread = engine::Table::open(data() + "/webusers.dbf", engine::OpenMode::Shared, engine::Settings());
  reread->go_to(rec);
  EXPECT_EQ(std::string(framework::trim(reread->get_string("DEPT_ACC"))), "");
}

TEST_F(Installation, ErrorPageOfARequestWithoutOutputFileGoesToQverrorHtm) {
  harness::CgiRequest req = employer("ANN");
  req.form.push_back({"probe", "missing"});
  // With no output file to take the page, the error page is written to QVERROR.HTM in the working
  // directory, which is where the test reads it.
  req.output_file = false;
  Run r = run(req);
  EXPECT_EQ(r.r.exit_status, 0);
  std::optional<std::string> page = framework::read_whole_file(exes_ + "/QVERROR.HTM");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<TITLE>PROGRAM EROR!</TITLE>"), std::string::npos);
  EXPECT_NE(page->find("<B>Server: Unknown</B>"), std::string::npos);
  EXPECT_NE(page->find("Error DATCDX/"), std::string::npos);
}

TEST_F(Installation, BannerOfTheDemoSiteAndWithALogo) {
  // Takes the finished state, proof included, so the same sign-in can be sent again after the
  // installation has changed.
  auto banner = [&](const PageStateFields& f) {
    harness::CgiRequest req = post(f);
    req.form.push_back({"probe", "banner"});
    return run(req);
  };
  PageStateFields demo_state = web_state("DEMO", "0", "DEM");
  demo_state.xxUpass = proof(demo_state, SigninKind::Demo);
  Run r = banner(demo_state);
  EXPECT_TRUE(r.has("class=\"bannerdemored\">DEMO VERSION!")) << r.r.body;
  EXPECT_FALSE(r.has("taxyear.gif"));

  // A bureau name longer than 35 characters sits higher.
  {
    // The block closes the table before the program runs. The record is locked before the change
    // and committed before the lock is released.
    auto prtax = engine::Table::open(data() + "/PRTAX.dbf", engine::OpenMode::Shared, engine::Settings());
    prtax->go_top();
    ASSERT_TRUE(prtax->lock_record(prtax->recno()));
    prtax->put("PGMNAME", engine::Value(std::string("O'Neil Payroll Services of the West Coast")));
    prtax->commit();
    prtax->unlock_record(prtax->recno());
  }
  PageStateFields ann = web_state("ANN");
  ann.xxUpass = proof(ann, SigninKind::Employer);
  r = banner(ann);
  // The name has 41 characters, above the limit of 35, and the page therefore uses the id
  // bannername15.
  EXPECT_TRUE(r.has("id=\"bannername15\" class=\"bannername\">O'Neil Payroll Services of the West Coast<"))
      << r.r.body;

  // The installation's logo replaces the name.
  put_file(root_.file("exes/userlogo.gif"), "GIF89a");
  r = banner(ann);
  EXPECT_TRUE(r.has("/exes/userlogo.gif\" BORDER=0 WIDTH=400 HEIGHT=80")) << r.r.body;
  EXPECT_FALSE(r.has("class=\"bannername\">"));
  r = banner(demo_state);
  // The demo site names a logo of its own, userlogod.gif, which takes the place of the demo text
  // in the banner.
  EXPECT_TRUE(r.has("/exes/userlogod.gif"));
  EXPECT_FALSE(r.has("DEMO VERSION!<"));
}

}  // namespace
