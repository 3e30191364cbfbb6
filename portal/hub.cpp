/*
 * Answers the posts of the sign-in forms and the returns to the main menu. run lets classify name
 * the request from its fields and calls one handler. A sign-in handler picks the data folder,
 * opens the common tables, checks the credentials, opens the company's tables, fills an Outcome
 * and passes it to show_menu. The company code in CUSERID and CADDENDUM must be set before the
 * second opening, and the page state filled before a proof is issued from it. Handlers leave early
 * through page calls, and the code after those calls relies on their not returning.
 */
#include "portal/hub.h"

#include <openssl/crypto.h>

#include <memory>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/scramble.h"
#include "common/signin.h"
#include "common/skeleton.h"
#include "common/tables.h"
#include "common/webusers.h"
#include "engine/table.h"
#include "framework/errorsys.h"
#include "framework/escape.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"
#include "portal/installation.h"
#include "portal/menu.h"
#include "portal/pages.h"
#include "portal/registration.h"
#include "portal/selfservice.h"
#include "portal/start.h"
#include "portal/throttle.h"

using framework::html_attr;

namespace portal {

using common::field_text;

namespace {

using proof::SigninKind;

framework::OutputPage& out() { return framework::P().NHOUT; }
engine::Workspace& ws() { return common::workspace(); }
common::WorkAreas& areas() { return common::work_areas(); }

// A missing field and the nil marker both read as "". The case is kept, unlike in
// typed_credential, so this form suits text that is shown again or is already scrambled.
std::string posted(std::string_view name) {
  const std::string* v = framework::P().AFIELDARRAY.find(name);
  return v && *v != framework::kNil ? std::string(framework::trim(*v)) : std::string();
}

// The staff pages' Home.
constexpr std::string_view kStaffHome = "/local.htm";

std::string site_home(std::string_view register_flag) {
  return register_flag == "0" ? "/velnord.htm" : "/velnor.htm";
}

// ---- the sign-in's outcome and the menu ----

struct Outcome {
  proof::PageStateFields state;  // the outgoing page state, proof included
  common::Signin signin;
  // Left empty for staff, whose how is set to NoLimit instead.
  common::DeptResult depts;
  bool usedepts = false;
  // "F" for web users, "W" for staff who have just entered a client code, "T" for staff returning
  // to the menu.
  std::string server_stage = "F";
};

// Keeps the verified sign-in in the process's names and shows the main menu.
void show_menu(const Outcome& o) {
  // The sign-in is stored twice: in the session and process names, and in the MenuInput handed to
  // MAIN_MENU. A value added to one may be needed in the other.
  framework::Process& p = framework::P();
  common::Session& s = common::session();
  s.signin = o.signin;
  s.ADEPTSOK = o.depts.depts;
  s.LLOCAL = o.signin.staff;
  s.CRIGHTS = o.signin.rights;
  s.USEDEPTS = o.usedepts;
  p.XUNAME = o.state.xxUname;
  // This is the sign-in proof from the page state, not the password that was typed.
  p.XUPASS = o.state.xxUpass;

  MenuInput in;
  in.state = o.state;
  in.rights = o.signin.rights;
  in.staff = o.signin.staff;
  in.usedepts = o.usedepts;
  in.has_departments = !o.depts.depts.empty();
  in.server_stage = o.server_stage;
  in.year = p.WYEAR;
  in.user_agent = p.YUSERAGENT;
  // The administration entry follows the user's record as it is now (a first sign-in
  // that made the user the company's administrator shows it already).
  if (!o.signin.staff && o.signin.user_record) {
    // The record is read again because o.signin.rights can be older. If RIGHTS was blank and
    // bootstrap_administrator wrote "0", the sign-in still says "1", but the record says "0" and
    // the entry appears. The PAYID test makes sure the record belongs to the company signed in to.
    // Staff carry record 0 and do not get here.
    engine::Table& users = ws()[areas().NUSERS];
    common::KeepPlace keep(users);
    users.go_to(o.signin.user_record);
    in.administrator = field_text(users, "RIGHTS") == "0" && field_text(users, "PAYID") == o.signin.company;
  }
  MAIN_MENU(in);
}

void open_company_or_refuse(std::string_view local_flag) {
  // OPEN_FILES reports success as a single blank, not as an empty string; other text is the
  // problem to show. It is called with 0 here, once the company is known, and with 1 before that.
  std::string problem = common::OPEN_FILES(0);
  if (problem != " ") common::DBFPROBLEM(problem, local_flag);
}

// One row of a sign-in log (3-second append); a refused append skips the row. The row
// is written with its contents, as one change.
template <class Fill>
void append_log_row(engine::Area area, const Fill& fill) {
  // Logging does not hold up a sign-in: without a log table, or when the append is refused, the
  // caller simply goes on.
  if (!area) return;
  engine::Table& t = ws()[area];
  engine::Table::Batch batch(t);
  if (!common::record_add(ws(), 3, area)) return;
  fill(t);
  // The batch is completed and the table committed while the new record is still locked; unlocking
  // comes last, so others do not get the lock on a half-written row.
  batch.commit();
  t.commit();
  t.unlock_record(t.recno());
}

// ---- employer and demo sign-in ----

// A row of the employer and demo sign-in log. A failed sign-in is logged too (LSUCCESS
// false): an unknown name or password with the typed name's stored form only, a user
// no longer active with the user's values.
struct WebLogRow {
  std::string code, web_id, company, phone, rights, contact;
  bool success = false;
};

void log_web_signin(const WebLogRow& r) {
  append_log_row(areas().NWEBLOG, [&](engine::Table& t) {
    t.put("PAYID", engine::Value(r.code));
    t.put("USERID", engine::Value(r.web_id));
    // The password column is written blank for successful and failed sign-ins alike, so the log
    // holds no password in either form.
    t.put("PASSWORD", engine::Value(""));
    t.put("COMPANY", engine::Value(r.company));
    t.put("PHONE", engine::Value(r.phone));
    t.put("ACCESSR", engine::Value(r.rights));
    t.put("LSUCCESS", engine::Value(r.success));
    t.put("DATELOG", engine::Value(engine::Date::today()));
    t.put("TIMELOG", engine::Value(log_time()));
    t.put("CONTACT", engine::Value(r.contact));
  });
}

// The company of the sign-in had no administrator: the user signing in becomes it (one
// lock attempt; nothing happens when it is refused).
void bootstrap_administrator(engine::Table& users, std::string_view company, uint32_t rec) {
  // An administrator who already exists ends the matter. Otherwise the record is made current
  // before the lock, because put writes to the current record, and the change is committed before
  // the lock is given back. keep restores the caller's place in the table.
  if (company_has_administrator(users, company)) return;
  common::KeepPlace keep(users);
  users.go_to(rec);
  if (users.lock_record(rec)) {
    users.put("RIGHTS", engine::Value("0"));
    users.commit();
    users.unlock_record(rec);
  }
}

// Leaves the table on the given record. If the lock is not granted, LOGIN stays as it was and the
// sign-in goes on.
void mark_logged_in(engine::Table& users, uint32_t rec) {
  users.go_to(rec);
  if (!common::lock_record(ws(), 3, areas().NUSERS)) return;
  users.put("LOGIN", engine::Value(true));
  users.commit();
  users.unlock_record(rec);
}

void web_signin(bool demo) {
  framework::Process& p = framework::P();
  use_data_folder(demo ? "0" : "1");
  // No company is known yet, so both names are emptied before the first opening; they get their
  // values from the user's record further down.
  p.CUSERID.clear();
  p.CADDENDUM.clear();
  const framework::FieldList& fields = p.AFIELDARRAY;
  std::string typed_user = posted("UserID");
  // The typed text is upper-cased and then scrambled, which is the form the table holds.
  // typed_user keeps the typed case for the throttle and the error page.
  std::string web_id = common::WEBENCRYPT(typed_credential(fields, "UserID"));
  std::string web_pswd = common::WEBENCRYPT(typed_credential(fields, "UserPassword"));

  // A name or an address with too many failed sign-ins is refused before anything is
  // looked at, whatever password it carries.
  SigninThrottle throttle = request_throttle(demo ? 'D' : 'E', typed_user);
  // One moment serves both the test for a pause and the count of a failure, so the two cannot
  // disagree about the time.
  const proof::Moment now = proof::Moment::now();
  if (std::optional<proof::Moment> until = throttle.paused(now))
    PAUSED_PAGE(demo ? "0" : "1", *until, site_home(demo ? "0" : "1"));

  std::string problem = common::OPEN_FILES(1);
  if (problem != " ") common::DBFPROBLEM(demo ? "DIR: " + p.NETDIR + " " + problem : problem);
  uint32_t rec = find_credentials(ws()[areas().NUSERS], web_id, web_pswd);
  if (!rec) {
    // Counting and logging come before the error page, which ends the request. The page gets the
    // same code for an unknown name and a wrong password, so it does not tell which it was.
    throttle.failed(now);
    log_web_signin({.web_id = web_id});
    common::USER_ERROR("000", typed_user);
  }
  // Reported before ACTIVE is tested: a user who is no longer active but gave the right password
  // is not counted as a failed attempt.
  throttle.succeeded();

  engine::Table& found = ws()[areas().NUSERS];
  found.go_to(rec);
  // The values are copied out here because the tables are opened a second time below. After that,
  // rec and these strings are used, and the table reference is fetched anew.
  std::string code = field_text(found, "PAYID"), rights = field_text(found, "RIGHTS");
  std::string contact = field_text(found, "CONTACT"), phone = field_text(found, "PHONE");
  // Trimmed on the right alone, in the way find_credentials compares the field.
  std::string stored_id(framework::trim_right(found.get_string("WEB_ID")));
  if (!found.get_logical("ACTIVE")) {
    log_web_signin({.code = code,
                    .web_id = web_id,
                    .company = common::company_state_text(field_text(found, "COMPANY")),
                    .phone = phone,
                    .rights = rights,
                    .contact = contact});
    if (demo)
      common::WARNSOMETHINGWRONG({"CANNOT PROCED!", "The Client Company is not active any more!"},
                                 field_text(found, "COMPANY"));
    common::WARNSOMETHINGWRONG({"CANNOT PROCEED!", "The Client User is not active any more!"},
                               field_text(found, "COMPANY"));
  }

  // Only a well-formed company code may name the company's tables.
  p.CUSERID = proof::valid_company_code(code) ? code : std::string();
  p.CADDENDUM = p.CUSERID.empty() ? std::string() : p.CUSERID + "_";
  open_company_or_refuse("L");
  engine::Table& users = ws()[areas().NUSERS];
  if (demo)
    mark_logged_in(users, rec);
  else
    bootstrap_administrator(users, code, rec);

  engine::Table& company = ws()[areas().NCOMPANY];
  // The company's title is read from the first record of its company table.
  company.go_top();
  std::string title = clean_title(field_text(company, "TITLE"));

  Outcome o;
  o.usedepts = common::company_uses_departments(&company);
  o.depts = common::load_allowed_depts(users, rec, o.usedepts, ws().find(areas().NDEPARTMENT));
  o.state.xxUname = stored_id;
  o.state.hregister = demo ? "0" : "1";
  o.state.haddendum = code;
  o.state.hcompany = common::company_state_text(title);

  // Logged as a success only here, after the company's tables have been opened; a sign-in that
  // ends on the database-problem page leaves no such row.
  log_web_signin({.code = code,
                  .web_id = web_id,
                  .company = o.state.hcompany,
                  .phone = phone,
                  .rights = rights,
                  .contact = contact,
                  .success = true});

  SigninKind kind = demo ? SigninKind::Demo : SigninKind::Employer;
  // The proof is made from the state, so the four fields above must have their final values first.
  // A field changed after this line would no longer match it.
  o.state.xxUpass = common::issue_signin_proof(o.state, kind);
  // A demo user gets rights "9" whatever the record says, and an employer with blank rights gets
  // "1". The value was read before bootstrap_administrator ran.
  o.signin = {
      kind, proof::ProofStage::Full, stored_id, code, demo ? "9" : (rights.empty() ? "1" : rights), false,
      rec};
  show_menu(o);
}

// ---- bureau staff ----

// A row of the staff log: the client code a staff member entered; a staff password that
// was not accepted has neither code nor name.
void log_staff_signin(std::string_view code, std::string_view staff_name) {
  // As in the web log, the password column stays blank.
  append_log_row(areas().NLOCALLOG, [&](engine::Table& t) {
    t.put("PAYID", engine::Value(std::string(code)));
    t.put("LOCNAME", engine::Value(std::string(staff_name)));
    t.put("LOCPASS", engine::Value(""));
    t.put("DATELOG", engine::Value(engine::Date::today()));
    t.put("TIMELOG", engine::Value(log_time()));
  });
}

// The box is two characters wider than the longest text it takes: 15 for the password gives SIZE
// 17, 3 for the client code gives SIZE 5.
std::string text_input(std::string_view type, std::string_view name, int maxlength) {
  return "<INPUT TYPE=\"" + std::string(type) + "\" NAME=\"" + std::string(name) +
         "\" SIZE=" + std::to_string(maxlength + 2) + " MAXLENGTH=" + std::to_string(maxlength) +
         " AUTOCOMPLETE=\"off\">";
}

// A page of the staff stages: title, banner, a caption picture and one small form
// posting to the hub.
void staff_form_page(std::string_view title, std::string_view caption_picture, std::string_view label,
                     std::string_view input, std::string_view hidden) {
  // label, input and hidden are inserted as finished markup, so callers escape what needs it. The
  // head is written before WRITE_BANNER runs, and s is then assigned anew, not extended, to keep
  // the head from being sent twice.
  framework::Process& p = framework::P();
  std::string year = common::page_year(), folder = common::picture_folder(year);
  std::string s = "<HTML>\r\n<HEAD><TITLE>" + std::string(title) + "</TITLE>\r\n";
  s += common::help_script(year, "gatehouse.htm", "qanswer.htm");
  s += text_styles();
  s += "</HEAD>\r\n<BODY>\r\n";
  s += common::container_open(p.YUSERAGENT);
  out().write(s);
  common::WRITE_BANNER("1", 0);
  s = common::layer("caption", 290, 190, picture(folder, caption_picture), 3);
  s += "<FORM Name=\"testform\" Method=\"POST\" Action=\"gatehouse.dll\">\r\n";
  s += common::layer("inputs", 370, 260,
                     "<SPAN class=\"label\">" + std::string(label) + "</SPAN>&nbsp;" + std::string(input), 4);
  s += common::layer("logbutton", 420, 310,
                     "<INPUT TYPE=\"image\" NAME=\"logbutton\" SRC=\"" + html_attr(folder + "logbutton.jpg") +
                         "\" ALT=\"Continue\">",
                     4);
  s += std::string(hidden) + "\r\n</FORM>\r\n";
  s +=
      common::layer("homebutton", 440, 370, link(kStaffHome, picture(folder, "HomeButton_0.gif", "Home")), 4);
  s += common::layer("lastline", 0, 420, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  out().write(s);
}

void staff_password_page() {
  // The fields of this form lead to the password check: classify looks for hlocal "T" with pass
  // and a fromhtm other than "T" before it looks at xyz. Were xyz tested first, the "XYZ" sent
  // here would make it an employer sign-in.
  use_data_folder("1");
  staff_form_page("Wagora Web - Local User Login", "labellocallogin.jpg",
                  "Staff password:", text_input("password", "pass", 15),
                  common::hidden_field("fromhtm", "F") + common::hidden_field("hlocal", "T") +
                      common::hidden_field("xyz", "XYZ"));
}

// The staff table, opened by name in a work area of its own.
engine::Area open_webloc() {
  std::optional<std::string> path = framework::find_file_nocase(framework::P().NETDIR, "webloc.dbf");
  if (!path) return engine::Area();
  // A table already open under this name is reused, so a handler may call this again without a
  // second opening. A missing file gives an empty area, which the callers test.
  engine::Area a = ws().area_of("WEBLOC");
  if (a) return a;
  return ws().open(*path, "WEBLOC", engine::OpenMode::Shared);
}

void staff_password_check() {
  framework::Process& p = framework::P();
  use_data_folder("1");
  if (!framework::find_file_nocase(p.NETDIR, "webusers.dbf"))
    INFORMATION_PAGE(
        {"Error: 849 - DATABASE PROBLEM!", " ", "Web system files are missing in ", p.NETDIR + " folder"},
        "MISSING DATABASES", "/exes/dlls" + two_digits(this_two_digit_year()) + "/gatehouse.dll");
  // The staff password stage has no name: the client address alone is counted.
  SigninThrottle throttle = request_throttle('S', "");
  const proof::Moment now = proof::Moment::now();
  if (std::optional<proof::Moment> until = throttle.paused(now)) PAUSED_PAGE("1", *until, kStaffHome);
  engine::Area NLOCPAS = open_webloc();
  if (!NLOCPAS) INFORMATION_PAGE({"Error [WEBLOC cannot be used]"}, "TEST", "/staffgate.dll");
  engine::Table& webloc = ws()[NLOCPAS];
  std::string typed = typed_credential(p.AFIELDARRAY, "pass");
  // The table holds scrambled passwords, so the typed one is scrambled for this search. The access
  // code below is tested with the typed text, and only when no record matched.
  uint32_t rec = find_staff_password(webloc, common::WEBENCRYPT(typed));
  // The installation's staff access code (when it has one) signs in without a staff name.
  bool by_access_code = !rec && common::staff_access_code_accepts(typed);
  if (!rec && !by_access_code) {
    // The failure is counted first. The names are then emptied so that the log is opened without a
    // company, and if that opening fails the refusal page is shown all the same, without a log
    // row.
    throttle.failed(now);
    // The staff log's row of a password that was not accepted: no client code, no name.
    p.CUSERID.clear();
    p.CADDENDUM.clear();
    if (common::OPEN_FILES(1) == " ") log_staff_signin("", "");
    NOTICE_PAGE("Wagora Web - Forced Local User Log-off (no Local User Password)", "1", "wronglogin.jpg",
                {"The staff password was not accepted."}, kStaffHome);
  }
  // The proof is issued for the staff member's name, or for the fixed access-code subject when no
  // record matched. Both must be in xxUname before the proof is made.
  proof::PageStateFields st;
  if (by_access_code) {
    st.xxUname = std::string(common::STAFF_ACCESS_SUBJECT);
  } else {
    webloc.go_to(rec);
    st.xxUname = common::staff_subject(webloc.get_string("LOCALUSER"));
  }
  st.hregister = "1";
  // Good only for the next post: the client code.
  st.xxUpass = common::issue_signin_proof(st, SigninKind::Staff, proof::ProofStage::Limited);
  // hlocal "W" brings the answer to staff_client_code. The form sends no xyz, which classify would
  // test earlier. The other hidden fields return the state the Limited proof was issued for; the
  // client code is typed afterwards and cannot be part of it.
  staff_form_page("Wagora Web - Local User ID retreival", "labelclientcode.jpg",
                  "Client code:", text_input("text", "haddendum", 3),
                  common::hidden_field("hregister", st.hregister) + common::hidden_field("hcompany", "") +
                      common::hidden_field("hlocal", "W") + common::hidden_field("xxUname", st.xxUname) +
                      common::hidden_field("xxUpass", st.xxUpass));
}

void staff_client_code() {
  framework::Process& p = framework::P();
  use_data_folder("1");
  common::PageState& st = common::READ_PAGE_STATE();
  proof::StateCheck check = common::check_state_of_process(st, true);
  // Just the Limited staff proof from the password stage is accepted. A full staff proof, or that
  // of a web user or employee, ends on the error page, so this step cannot be entered from the
  // menu.
  if (!check || check.claims.kind != SigninKind::Staff || check.claims.stage != proof::ProofStage::Limited)
    common::USER_ERROR();
  engine::Area NLOCPAS = open_webloc();
  if (!NLOCPAS) INFORMATION_PAGE({"Error [2639]", "Cannot open WEBLOC file"}, "OPEN ERROR", "/staffgate.dll");
  common::CHECK_SIGNIN({.kinds = common::kind_bit(SigninKind::Staff), .accept_limited = true});
  engine::Table& webloc = ws()[NLOCPAS];
  // CHECK_SIGNIN found the staff member, or the subject is the access code's (no name).
  std::string staff_name;
  // The access code has no record in the staff table. Its name stays empty, and the log row then
  // shows the client code with a blank LOCNAME.
  if (check.claims.subject != common::STAFF_ACCESS_SUBJECT) {
    webloc.go_to(common::find_staff(webloc, check.claims.subject));
    staff_name = field_text(webloc, "LOCALUSER");
  }

  std::string code(framework::trim(st.haddendum));
  if (code.empty())
    NOTICE_PAGE("Wagora Web - Forced Local User Log-off (no Code)", "1", "", {"No client code was entered."},
                kStaffHome);
  // READ_PAGE_STATE took the code only when it can name tables; any other text opens
  // nothing and ends on the database-problem page.
  open_company_or_refuse("W");
  engine::Table& company = ws()[areas().NCOMPANY];
  company.go_top();
  // Text in PSWD of the company's first record closes the account to staff. This is tested before
  // the log row is written and before a full proof is issued.
  if (!field_text(company, "PSWD").empty())
    NOTICE_PAGE("Wagora Web - Local users cannot acces this Account", "1", "",
                {"This client does not allow the bureau's staff to enter its account."},
                site_home(p.LREGISTER));

  std::string name;
  {
    engine::Table& users = ws()[areas().NUSERS];
    common::KeepPlace keep(users, common::KeepPlace::kRecordOrder);
    // The first record of the company decides: if it is inactive the staff member is turned away,
    // otherwise its COMPANY gives the name. Later records of the same company are not looked at.
    for (users.go_top(); !users.eof(); users.skip()) {
      if (framework::trim_right(users.get_string("PAYID")) != code) continue;
      if (!users.get_logical("ACTIVE"))
        NOTICE_PAGE("Wagora Web - Loacl user Access to Inactive Client files", "1", "",
                    {"The client's web access is not active."}, kStaffHome);
      name = field_text(users, "COMPANY");
      break;
    }
    // Reaching the end means the company has no web user, and its own title is used. The test has
    // to stay inside this block, because keep moves the table back to its former place when the
    // block ends.
    if (users.eof()) name = clean_title(field_text(company, "TITLE"));
  }

  // Written after all the refusals above, so a row with a client code stands for an entry that was
  // granted.
  log_staff_signin(code, staff_name);

  Outcome o;
  o.state.xxUname = st.xxUname;
  o.state.hregister = "1";
  o.state.haddendum = code;
  // The star is added before the proof is issued, because the proof is made from the state as it
  // will be posted.
  o.state.hcompany = common::company_state_text(name) + "*";
  o.state.xxUpass = common::issue_signin_proof(o.state, SigninKind::Staff);
  // Record 0 makes show_menu skip the administrator test. The staff flag and rights "9" are set
  // here and do not depend on the client's users.
  o.signin = {SigninKind::Staff, proof::ProofStage::Full, st.xxUname, code, "9", true, 0};
  o.depts.how = common::DeptFill::NoLimit;
  o.usedepts = common::company_uses_departments(&company);
  o.server_stage = "W";
  show_menu(o);
}

// ---- the temporary demo identification ----

// The registration program hands a visitor's temporary demo user over with its stored
// (scrambled) name and password; the visitor's own password replaces the temporary one.
// Knowing the stored pair is knowing the temporary user's credentials, so nobody else's
// password can be set this way; the pair is compared as the sign-in compares.
void temporary_demo() {
  framework::Process& p = framework::P();
  use_data_folder("0");
  std::string problem = common::OPEN_FILES(1);
  if (problem != " ") common::DBFPROBLEM("DIR: " + p.NETDIR + " " + problem);
  engine::Table& users = ws()[areas().NUSERS];
  const std::string shown_user = posted("username");
  const std::string new_password = common::WEBENCRYPT(typed_credential(p.AFIELDARRAY, "password"));
  // The wanted name and password are refused if a record already has that pair, since
  // find_credentials could not tell the two users apart.
  if (find_credentials(users, common::WEBENCRYPT(typed_credential(p.AFIELDARRAY, "username")), new_password))
    NOTICE_PAGE("Wagora Web - Cannot accept Demo USer ID", "0", "", {"This user name cannot be used."},
                "/velnord.htm");
  if (typed_credential(p.AFIELDARRAY, "password").empty())
    NOTICE_PAGE("Wagora Web - Passwords Empty or not the same", "0", "", {"Please enter the password twice."},
                "/velnord.htm");
  // These two arrive in stored form, so they are not scrambled again. An empty one skips the
  // search; otherwise blanks could match a record whose fields are blank.
  const std::string stored_name = posted("xxUname"), stored_password = posted("xxUpass");
  uint32_t rec = stored_name.empty() || stored_password.empty()
                     ? 0
                     : find_credentials(users, stored_name, stored_password);
  if (!rec)
    NOTICE_PAGE("Wagora Web - Database Problem Creating Demo Passwords from Temporary", "0", "",
                {"The temporary identification was not found."}, "/velnord.htm");
  // The order is position, lock, write, commit, unlock. Only the password changes, and a refused
  // lock leaves the temporary one valid for another try.
  users.go_to(rec);
  if (!common::lock_record(ws(), 3, areas().NUSERS))
    NOTICE_PAGE("Wagora Web - Database Problem Creating Demo Passwords from Temporary", "0", "",
                {"The temporary identification is in use.", "Nothing was changed; please try again."},
                "/velnord.htm");
  users.put("WEB_PSWD", engine::Value(new_password));
  users.commit();
  users.unlock_record(rec);
  // Whoever signed in with the temporary password is signed off.
  common::end_signins(proof::web_user("0", field_text(users, "PAYID"), framework::trim_right(stored_name)));
  NOTICE_PAGE("Wagora Web - Identification Created", "0", "", {"Your demo identification: " + shown_user},
              "/velnord.htm");
}

// ---- a return to the menu ----

void return_to_menu() {
  framework::Process& p = framework::P();
  common::PageState& st = common::READ_PAGE_STATE();
  // A link back from an employee's page carries the employee's proof.
  if (st.employee == "T") EMPLOYEE_SELF_SERVICE();
  use_data_folder(st.hregister);
  // The code is tested before tables are opened, because it becomes part of their names. Without a
  // usable one there is no menu to return to: a demo visitor gets the registration page, others an
  // empty page.
  if (!proof::valid_company_code(st.haddendum)) {
    if (st.hregister == "0") REGISTRATION_PAGE(posted("UserID"));
    out().write("<HTML>\r\n<BODY>\r\n</BODY>\r\n</HTML>\r\n");
    end_request();
  }
  proof::StateCheck check = common::check_state_of_process(st);
  // Employees have proofs of their own, and those are not accepted for the main menu.
  if (!check || check.claims.kind == SigninKind::Employee) common::USER_ERROR();
  bool staff = check.claims.kind == SigninKind::Staff;
  open_company_or_refuse(staff ? "T" : "L");

  if (!staff) {
    engine::Table& users = ws()[areas().NUSERS];
    // An inactive user is stopped here, ahead of CHECK_SIGNIN, and so gets a page that gives the
    // reason. A user who is not found passes this test and is left to CHECK_SIGNIN.
    if (uint32_t rec = common::find_web_user(users, check.claims.subject, check.claims.company)) {
      bool active;
      {
        common::KeepPlace keep(users);
        users.go_to(rec);
        // Copied out while the record is current; the table is back at its former place when the
        // block ends, before the value is used.
        active = users.get_logical("ACTIVE");
      }
      if (!active)
        common::WARNSOMETHINGWRONG({"CANNOT PROCEEDE!", "The Client Company is not active any more!"},
                                   st.hcompany);
    }
  }
  Outcome o;
  o.signin = common::CHECK_SIGNIN({.kinds = common::WEB_KINDS});
  // The posted state goes out again with the proof it came with; a return to the menu issues no
  // new one. The departments are taken from the session instead of being loaded as in web_signin.
  o.state = st;
  o.depts.depts = common::session().ADEPTSOK;
  o.usedepts = common::session().USEDEPTS;
  o.server_stage = staff ? "T" : "F";
  (void)p;
  show_menu(o);
}

int run(int argc, char** argv) {
  framework::CallFrame frame("GATEHOUSE");
  // A false answer means there is no request to handle, and the program ends with code 0.
  if (!begin_request(argc, argv)) return 0;
  framework::Process& p = framework::P();
  switch (classify(p.AFIELDARRAY)) {
    case HubRequest::Employee:
      EMPLOYEE_SELF_SERVICE();
      break;
    case HubRequest::StaffPasswordPage:
      staff_password_page();
      break;
    case HubRequest::StaffPasswordCheck:
      staff_password_check();
      break;
    case HubRequest::EmployerSignin:
      web_signin(false);
      break;
    case HubRequest::DemoSignin:
      web_signin(true);
      break;
    case HubRequest::StaffClientCode:
      staff_client_code();
      break;
    case HubRequest::TemporaryDemo:
      temporary_demo();
      break;
    case HubRequest::Return:
      return_to_menu();
      break;
  }
  // Reached by handlers that return; tables and session are closed here, not in the handlers.
  ws().close_all();
  framework::CLOSECGISESSION();
  return 0;
}

}  // namespace

// The order of the tests is the rule, because forms share fields. An employee's form sends
// employee "T" and xyz "XYZ", and the staff password form sends hlocal "T" and the same xyz; both
// must be recognised before xyz is tested. A post that fits none is a return to the menu.
HubRequest classify(const framework::FieldList& fields) {
  auto value = [&](std::string_view name) {
    const std::string* v = fields.find(name);
    return v && *v != framework::kNil ? std::string(framework::trim(*v)) : std::string();
  };
  // An empty field counts as present. A staff password form sent with an empty password therefore
  // goes to the check and is refused there, instead of showing the form again.
  auto present = [&](std::string_view name) {
    const std::string* v = fields.find(name);
    return v && *v != framework::kNil;
  };
  if (value("employee") == "T") return HubRequest::Employee;
  std::string hlocal = value("hlocal"), fromhtm = value("fromhtm");
  // The gate's staff form has no pass field, so its post asks for the password page; once pass is
  // there, and fromhtm is no longer "T", the next test takes over.
  if (hlocal == "T" && fromhtm == "T" && !present("pass")) return HubRequest::StaffPasswordPage;
  if (hlocal == "T" && fromhtm != "T" && present("pass")) return HubRequest::StaffPasswordCheck;
  std::string xyz = value("xyz");
  if (xyz == "XYZ") return HubRequest::EmployerSignin;
  if (xyz == "ZYX") return HubRequest::DemoSignin;
  if (hlocal == "W") return HubRequest::StaffClientCode;
  if (present("tempid")) return HubRequest::TemporaryDemo;
  return HubRequest::Return;
}

const char* request_name(HubRequest r) {
  switch (r) {
    case HubRequest::Employee:
      return "employee";
    case HubRequest::StaffPasswordPage:
      return "staff password page";
    case HubRequest::StaffPasswordCheck:
      return "staff password check";
    case HubRequest::EmployerSignin:
      return "employer sign-in";
    case HubRequest::DemoSignin:
      return "demo sign-in";
    case HubRequest::StaffClientCode:
      return "staff client code";
    case HubRequest::TemporaryDemo:
      return "temporary demo identification";
    case HubRequest::Return:
      return "return";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

// Blanks around the text are dropped and letters raised, so " abc1 " becomes ABC1. Whatever stores
// a name or password must treat it the same way before scrambling, or the sign-in will not find
// it.
std::string typed_credential(const framework::FieldList& fields, std::string_view name) {
  const std::string* v = fields.find(name);
  if (!v || *v == framework::kNil) return {};
  return framework::ascii_upper(framework::trim(*v));
}

// The sizes are compared first, which also keeps CRYPTO_memcmp from reading past the shorter text.
// For equal sizes it goes through all the bytes wherever the first difference lies.
bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Returns the first match in record order, or 0 when there is none. Trailing padding is removed on
// both sides, so a field value filled up with blanks equals the bare text. keep restores the
// caller's order and place.
uint32_t find_credentials(engine::Table& users, std::string_view web_id, std::string_view web_pswd) {
  common::KeepPlace keep(users, common::KeepPlace::kRecordOrder);
  web_id = framework::trim_right(web_id);
  web_pswd = framework::trim_right(web_pswd);
  for (users.go_top(); !users.eof(); users.skip()) {
    // Every record's password is compared, so the time taken says nothing about it.
    bool password = same_secret(framework::trim_right(users.get_string("WEB_PSWD")), web_pswd);
    if (password && framework::trim_right(users.get_string("WEB_ID")) == web_id) return users.recno();
  }
  return 0;
}

uint32_t find_staff_password(engine::Table& webloc, std::string_view scrambled) {
  common::KeepPlace keep(webloc, common::KeepPlace::kRecordOrder);
  scrambled = framework::trim_right(scrambled);
  // The comparison stands before the test of found, and the loop runs to the end, so a match early
  // in the table does not shorten the work. Swapping the two conditions would skip the comparison
  // after a match. With several matches the first one is kept.
  uint32_t found = 0;
  for (webloc.go_top(); !webloc.eof(); webloc.skip())
    if (same_secret(framework::trim_right(webloc.get_string("PASSWORD")), scrambled) && !found)
      found = webloc.recno();
  return found;
}

// Only the company code and rights "0" are looked at. A user who is not active still counts as
// administrator, so the next user to sign in is not promoted.
bool company_has_administrator(engine::Table& users, std::string_view company) {
  common::KeepPlace keep(users, common::KeepPlace::kRecordOrder);
  for (users.go_top(); !users.eof(); users.skip())
    if (framework::trim_right(users.get_string("PAYID")) == company &&
        framework::trim(users.get_string("RIGHTS")) == "0")
      return true;
  return false;
}

// Each of the three characters becomes one blank before the ends are trimmed: Joe's [A] turns into
// Joe s, two blanks and A]. The closing bracket stays.
std::string clean_title(std::string_view title) {
  std::string s(title);
  for (char& c : s)
    if (c == '\'' || c == '[' || c == '"') c = ' ';
  return std::string(framework::trim(s));
}

int gatehouse_main(int argc, char** argv) {
  return common::run_program(argc, argv, framework::ErrorVariant::Hub, run);
}

}  // namespace portal
