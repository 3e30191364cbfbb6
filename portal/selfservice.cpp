/*
 * Serves the employee's own entry: signing in, replacing the password, and coming back to the menu
 * from another program. EMPLOYEE_SELF_SERVICE reads the request into an Employee, find_employee
 * opens the tables and fills in the rest, and one of three handlers then writes a page. A sign-in
 * is checked against the stored password, the other two against a signed proof carried in the
 * page. The tables must be open before a handler runs, because the password store and the record
 * check both use them. Failures leave through information pages that end the request.
 */
#include "portal/selfservice.h"

#include <filesystem>
#include <optional>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/signin.h"
#include "common/tables.h"
#include "common/webpass.h"
#include "engine/error.h"
#include "engine/table.h"
#include "framework/escape.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"
#include "portal/pages.h"
#include "portal/start.h"
#include "portal/throttle.h"

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace portal {

namespace {

constexpr std::string_view kHome = "/portalgate.dll";

framework::OutputPage& out() { return framework::P().NHOUT; }

// A field that was not posted and one holding the framework's nil mark both come back as an empty
// string, so callers need only one test.
std::string posted(std::string_view name) {
  const std::string* v = framework::P().AFIELDARRAY.find(name);
  return v && *v != framework::kNil ? std::string(framework::trim(*v)) : std::string();
}

// What the request says about the employee, and what the tables said.
struct Employee {
  std::string id;       // company code + employee number
  std::string code;     // company code
  std::string number;   // employee number
  std::string year;     // GetYearE
  std::string client;   // the bureau's name line
  std::string company;  // the company's name
  std::string name;     // the employee's
  // Filled by find_employee and used by store_web_pass to go back to the record, so nothing may be
  // stored before the employee was found.
  uint32_t recno = 0;
  // Kept just as the table gives it, without trimming; empty when the table has no WEB_PASS field.
  std::string web_pass;
  // A sign-in's failures are counted (a return or a change post is no guess).
  std::optional<SigninThrottle> throttle;
};

// Does nothing when there is no throttle, so not_found and refused can call it for all three kinds
// of request.
void count_failure(const Employee& e) {
  if (e.throttle) e.throttle->failed(proof::Moment::now());
}

[[noreturn]] void not_found(const Employee& e) {
  count_failure(e);
  INFORMATION_PAGE(
      {"NOT FOUND EMPLOYEE ID! (" + e.number + ")", "Please reenter the Employee identification data",
       "If you need help, contact your administrator"},
      e.company, kHome);
}

// Used for a wrong password and also for a proof that does not stand, so a returning employee with
// an expired or altered page sees the same text as after a mistyped password.
[[noreturn]] void refused(const Employee& e) {
  count_failure(e);
  INFORMATION_PAGE(
      {"PASSWORD NOT FOUND FOR EMPLOYEE ID! (" + e.number + ")",
       "Please reenter the Employee identification data", "If you need help, contact your administrator"},
      e.company, kHome);
}

// The company's and the employee's records (the tables of mode 2).
void find_employee(Employee& e) {
  framework::Process& p = framework::P();
  // The code becomes part of file names, so it is used only after valid_company_code accepts it.
  // "ABC", if accepted, gives the prefix "ABC_"; a rejected code leaves both values empty and is
  // reported below as an unknown employee.
  p.CUSERID = proof::valid_company_code(e.code) ? e.code : std::string();
  p.CADDENDUM = p.CUSERID.empty() ? std::string() : p.CUSERID + "_";
  // A single blank means the tables opened; any other text describes the problem.
  std::string problem = common::OPEN_FILES(2);
  if (problem != " ") {
    // A code that names no company is an unknown employee, not a broken folder.
    if (p.CUSERID.empty() || !framework::find_file_nocase(p.NETDIR, p.CUSERID + "_CO.dbf")) not_found(e);
    common::DBFPROBLEM(problem);
  }
  engine::Table& company = common::workspace()[common::work_areas().NCOMPANY];
  // The company's name is read before the number is tested, so that the not-found page can already
  // show it as its caption. TITLE is preferred, and NAME stands in when it is empty.
  company.go_top();
  e.company = common::field_text(company, "TITLE");
  if (e.company.empty()) e.company = common::field_text(company, "NAME");
  engine::Table& master = common::workspace()[common::work_areas().NMASTER];
  if (e.number.empty()) not_found(e);
  bool found = false;
  // With the emp_no order the record is looked up by key; without it the table is read from the
  // top until a number matches, so a missing index costs time but not the result.
  if (master.set_order("emp_no")) {
    found = master.seek(engine::Value(e.number), true);
  } else {
    for (master.go_top(); !master.eof(); master.skip())
      if ((found = framework::trim_right(master.get_string("EMP_NO")) == e.number)) break;
  }
  // The number is compared once more in full after either search, with trailing blanks removed, so
  // that a key match alone never decides which employee this is.
  if (!found || framework::trim_right(master.get_string("EMP_NO")) != e.number) not_found(e);
  // The record number is kept because the table's position may have moved by the time a password
  // is stored.
  e.recno = master.recno();
  e.name = common::field_text(master, "NAME");
  e.web_pass = master.has_field("WEB_PASS") ? master.get_string("WEB_PASS") : std::string();
}

// Throws instead of returning an empty key, so neither a password check nor a stored form can be
// made without the installation's secret.
proof::ProofKey key_or_error() {
  std::optional<proof::ProofKey> key = common::installation_key();
  if (!key)
    throw engine::RtError(
        "BASE", engine::EG_ARG, 0,
        "The installation has no usable secret (setting \"secret\", 32 or more hex digits)");
  return *key;
}

// Stores a new form of the employee's password under one lock attempt; false when the
// record is held elsewhere (nothing is written).
bool store_web_pass(const Employee& e, const std::string& form) {
  engine::Table& master = common::workspace()[common::work_areas().NMASTER];
  // The record is selected first, since put writes to the current record while the lock is taken
  // by number. The lock is tried once and not waited for; the caller decides what a failure means.
  master.go_to(e.recno);
  if (!master.lock_record(e.recno)) return false;
  // The width is tested before anything is written: a form cut off by a narrow field could never
  // match again and would lock the employee out. The lock is released before the error is thrown.
  if (!common::web_pass_fits(common::field_width(master, "WEB_PASS"))) {
    master.unlock_record(e.recno);
    throw engine::RtError("BASE", engine::EG_ARG, 0,
                          "The employee master's WEB_PASS field is too narrow for the stored password form",
                          master.path(), "REPLACE");
  }
  master.put("WEB_PASS", engine::Value(form));
  // Committed while the lock is still held, so another process that gets the lock next finds the
  // finished record.
  master.commit();
  master.unlock_record(e.recno);
  return true;
}

// The page state the employee's pages carry, its proof not yet in it.
proof::PageStateFields outgoing_state(const Employee& e) {
  // Starts from an empty state and sets only what is known from the tables and the id, so no other
  // posted field slips into the state a new proof is issued for.
  proof::PageStateFields f;
  f.employee = "T";
  f.UserIDE = e.id;
  f.hregister = "1";
  f.haddendum = e.code;
  f.hcompany = common::company_state_text(e.company);
  return f;
}

// ---- the pages ----

std::string page_head(const Employee& e) {
  // Returns the opened page without writing it. The container, BODY and HTML stay open, and each
  // page that starts with this text has to close them at its end.
  std::string year = common::page_year();
  std::string s = "<HTML>\r\n<HEAD><TITLE>Wagora Web - EMPLOYEE Main Screen</TITLE>\r\n";
  s += "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\r\n";
  s += common::help_script(year, "addpayem.htm", "qanswer.htm");
  s += common::special_alert_text();
  s += text_styles();
  s += "<STYLE type=\"text/css\">\r\n"
       ".bureau {font-family:Tahoma; font-size:22px; font-weight:bold; color:white}\r\n"
       ".bureausmall {font-family:Tahoma; font-size:15px; font-weight:bold; color:white}\r\n"
       "</STYLE>\r\n";
  s += "</HEAD>\r\n<BODY>\r\n";
  s += common::container_open(framework::P().YUSERAGENT);
  return s;
}

// The employee banner: the base banner, the tax-year picture, log-off, help and Q&A, and
// the bureau's logo or name.
std::string employee_banner(const Employee& e, const std::string& proof_text) {
  std::string folder = common::picture_folder(common::page_year());
  std::string s = common::layer("basebanner", 0, 0, picture(folder, "basebanner.jpg"), 1);
  std::string year = employee_banner_year(e.year, common::page_year());
  s += common::layer("taxyear", 900, 20, picture(folder, "taxyear" + year + ".gif", "Tax year"), 3);
  // Without a proof there is no state to log off with, so the button is left out. The query's
  // fields are in the fixed order the log-off program expects, with the action "L" in sixth place.
  if (!proof_text.empty()) {
    std::string query =
        proof::make_query({e.id, proof_text, "1", e.code, common::company_state_text(e.company), "L"});
    s += common::layer("logoff", 860, 185,
                       link("portalexit.dll?" + query, picture(folder, "logoff.jpg", "Log off")), 5);
  }
  s += common::layer("helpbutton", 840, 133, link("javascript:Help1()", picture(folder, "Help.jpg", "Help")),
                     3);
  s += common::layer("qabutton", 900, 133, link("javascript:Help2()", picture(folder, "QA.jpg", "Q&A")), 3);
  // A logo file in the folder above the program's replaces the bureau's name.
  if (framework::find_file_nocase("..", "userlogo.gif")) {
    s += common::layer("logo", 30, 40, "<IMG SRC=\"/exes/userlogo.gif\" BORDER=0 ALT=\"\">", 3);
  } else {
    // Underscores in the name line are shown as apostrophes, so "Joe_s" appears as "Joe's". Names
    // longer than 35 characters get the smaller style. The length is taken before escaping, so it
    // counts characters shown and not entities.
    std::string name = e.client;
    for (char& c : name)
      if (c == '_') c = '\'';
    s += common::layer("bureau", 30, 50,
                       "<SPAN class=\"" + std::string(name.size() <= 35 ? "bureau" : "bureausmall") + "\">" +
                           html_text(name) + "</SPAN>",
                       3);
  }
  return s;
}

std::string company_lines(const Employee& e) {
  std::string client = "Client: " + common::company_display(common::company_state_text(e.company));
  std::string name = framework::ascii_upper(e.name);
  // Cut before html_text is applied; cutting afterwards could split an entity in the middle.
  if (name.size() > 40) name.resize(40);
  return common::layer("client", 30, 152, "<SPAN class=\"welcome\">" + html_text(client) + "</SPAN>", 4) +
         common::layer("employee", 30, 200, "<SPAN class=\"welcome\">" + html_text(name) + "</SPAN>", 4);
}

// The limited proof goes both into the log-off link and into the hidden xUserPass, where
// change_password looks for it. With write_refused set, the page is shown again with a note that
// the record was in use.
void password_change_page(const Employee& e, const std::string& limited_proof, bool write_refused) {
  std::string folder = common::picture_folder(common::page_year());
  std::string s = page_head(e);
  s += employee_banner(e, limited_proof);
  s += company_lines(e);
  s += common::layer("newpassword", 290, 240,
                     picture(folder, "newpassword.gif", "Please choose a new password"), 3);
  s += "<FORM Name=\"testform1\" Method=\"POST\" Action=\"gatehouse.dll\">\r\n";
  // The visible id field is disabled, and browsers do not send disabled fields, so the id travels
  // in the hidden UserIDE instead. UserPasswordE carries the new password here, not the old one.
  s += common::layer(
      "inputs", 330, 310,
      "<SPAN class=\"label\">Employee ID:</SPAN>&nbsp;<INPUT TYPE=\"text\" NAME=\"shownid\" VALUE=\"" +
          html_attr(e.id) +
          "\" SIZE=12 DISABLED><BR><BR>"
          "<SPAN class=\"label\">New password:</SPAN>&nbsp;<INPUT TYPE=\"password\" "
          "NAME=\"UserPasswordE\" SIZE=12 MAXLENGTH=10 AUTOCOMPLETE=\"new-password\">",
      4);
  s += common::layer("logbutton", 420, 400,
                     "<INPUT TYPE=\"image\" NAME=\"logbutton\" SRC=\"" + html_attr(folder + "logbutton.jpg") +
                         "\" ALT=\"Continue\">",
                     4);
  // The form posts justbegin "T" just as a first sign-in does; employeeChangedThePassword is what
  // tells the two apart, and the entry routine tests it first.
  s += common::hidden_field("Client", e.client) + common::hidden_field("xyz", "XYZ") +
       common::hidden_field("justbegin", "T") + common::hidden_field("employee", "T") +
       common::hidden_field("GetYearE", e.year) + common::hidden_field("UserIDE", e.id) +
       common::hidden_field("employeeChangedThePassword", "T") +
       common::hidden_field("xUserPass", limited_proof) + "\r\n</FORM>\r\n";
  if (write_refused)
    s += common::layer(
        "notice", 330, 460,
        "<SPAN class=\"note\">The new password could not be saved: the employee record is in use. "
        "Please try again.</SPAN>",
        4);
  s += common::layer("lastline", 0, 500, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  out().write(s);
}

// Looks in the current folder for the viewer under either name, with or without the extension, so
// both kinds of installation are recognised.
bool stub_viewer_installed() {
  return framework::find_file_nocase(".", "statementview").has_value() ||
         framework::find_file_nocase(".", "statementview.exe").has_value();
}

void employee_menu(const Employee& e, const std::string& full_proof) {
  std::string folder = common::picture_folder(common::page_year());
  std::string s = page_head(e);
  s += employee_banner(e, full_proof);
  s += company_lines(e);
  std::string number = e.number;
  // Both programs get the same fields. The full proof stands in UserPasswordE as well as in
  // xUserPass; the password itself is in neither. An empty UserPasswordE would be turned away by
  // EMPLOYEE_SELF_SERVICE as a missing password, even for a return to the menu.
  std::string fields = common::hidden_field("hregister", "1") + common::hidden_field("haddendum", e.code) +
                       common::hidden_field("hcompany", common::company_state_text(e.company)) +
                       common::hidden_field("hssn", "000000000") + common::hidden_field("Emp_no", "0000") +
                       common::hidden_field("employee", "T") +
                       common::hidden_field("fromwhere", "gatehouse") +
                       common::hidden_field("GetYearE", e.year) + common::hidden_field("UserIDE", e.id) +
                       common::hidden_field("UserPasswordE", full_proof) +
                       common::hidden_field("Client", e.client) + common::hidden_field("xUserID", e.code) +
                       common::hidden_field("xUser", number) + common::hidden_field("xUserPass", full_proof);
  s += "<FORM Name=\"catalogdesk\" Method=\"POST\" Action=\"catalogdesk.dll\">" + fields + "</FORM>\r\n";
  s += common::layer(
      "reports", 370, 260,
      link("javascript:document.forms['catalogdesk'].submit()", picture(folder, "option4.gif", "Reports")),
      5);
  std::string stubs;
  if (stub_viewer_installed()) {
    s += "<FORM Name=\"wageleaf\" Method=\"POST\" Action=\"statementview.exe\">" + fields + "</FORM>\r\n";
    stubs = "javascript:document.forms['wageleaf'].submit()";
  } else {
    // This is HTML inside a script string inside an HREF. js_string handles the inner quoting and
    // link the outer one; the browser undoes only the outer escaping, so the entity in "==&gt;"
    // reaches the script still written as an entity.
    std::string text =
        "<B>Pay Stub</B><BR><B>Under Revision</B><BR><BR>This menu option is under revision.<BR>"
        "In the mean time, please use Reports ==&gt; Employee Detail Earnings report.<BR>"
        "It will produce the same results in different format.<BR>We are sorry for the "
        "inconvenience<BR>Thank You";
    stubs = "javascript:Sexy.info('" + js_string(text) + "')";
  }
  s += common::layer("paystubs", 370, 300, link(stubs, picture(folder, "wageleaf.jpg", "Pay stubs")), 5);
  s += common::layer("lastline", 0, 360, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  out().write(s);
}

// ---- the three requests ----

void sign_in(Employee& e, const std::string& typed) {
  proof::ProofKey key = key_or_error();
  if (!common::web_pass_matches(key, e.web_pass, typed)) refused(e);
  // Told only after the password matched, and before any page is written.
  if (e.throttle) e.throttle->succeeded();
  // Read before the stored value may be replaced below, so the choice of page rests on what the
  // record held when the employee signed in. A legacy password leads on to the menu, an initial
  // one to the password change.
  common::WebPassState state = common::web_pass_state(e.web_pass);
  if (state == common::WebPassState::Legacy) {
    // Accepted once in the clear; from now on only its one-way form is kept. When the
    // record is held elsewhere the clear value stays for the next sign-in.
    std::string form = common::web_pass_form(key, typed, false);
    // The copy in e follows the table only when the write took place. A held record does not stop
    // the sign-in.
    if (store_web_pass(e, form)) e.web_pass = form;
  }
  proof::PageStateFields f = outgoing_state(e);
  // An initial password earns only a limited proof. return_to_menu asks for a full one, so the
  // menu stays out of reach until the password has been changed.
  if (state == common::WebPassState::Initial) {
    password_change_page(
        e, common::issue_signin_proof(f, proof::SigninKind::Employee, proof::ProofStage::Limited), false);
    return;
  }
  employee_menu(e, common::issue_signin_proof(f, proof::SigninKind::Employee));
}

// Both halves of the check for the employee's proof carried in `f`: what it binds, or
// nothing when it does not stand.
std::optional<proof::ProofClaims> standing_proof(const proof::PageStateFields& f, proof::ProofStage stage) {
  // The proof must stand by itself, belong to an employee and be of exactly the stage asked for: a
  // limited proof does not open the menu, and a full one does not allow a password change.
  proof::StateCheck check = common::check_state_of_process(f, stage == proof::ProofStage::Limited);
  if (!check || check.claims.kind != proof::SigninKind::Employee || check.claims.stage != stage)
    return std::nullopt;
  // The second half compares the claims with the records now in the tables, so a proof that was
  // good when issued can still fail. It needs the tables find_employee opened.
  common::RecordCheck r = common::check_signin_records(common::workspace(), common::work_areas(),
                                                       check.claims, framework::P().NETDIR);
  if (r.fault != common::RecordFault::None) return std::nullopt;
  return check.claims;
}

void change_password(Employee& e, const std::string& new_password) {
  proof::PageStateFields f = outgoing_state(e);
  // The state is cut back to what the change form really posted, so that it is checked in the
  // shape in which it came. The full state is built again below as out_state.
  f.haddendum.clear();  // the change form carries the code in UserIDE only
  f.hregister.clear();
  f.hcompany.clear();
  f.xUserPass = posted("xUserPass");
  std::optional<proof::ProofClaims> limited = standing_proof(f, proof::ProofStage::Limited);
  if (!limited) refused(e);
  // Shortened here as well, because the form's MAXLENGTH binds only the browser and not what is
  // posted.
  std::string typed = new_password.substr(0, common::EMPLOYEE_PASSWORD_MAX);
  proof::PageStateFields out_state = outgoing_state(e);
  // When the record is held elsewhere nothing has changed, so the form is shown again with a fresh
  // proof made from the same claims, and the employee can simply try once more.
  if (!store_web_pass(e, common::web_pass_form(key_or_error(), typed, false))) {
    password_change_page(e, common::hand_on_fresh_proof(f, *limited), true);
    return;
  }
  // The new password ends every sign-in made with the old one; this one goes on anew.
  common::end_signins(proof::employee_user(e.code, e.number));
  // Issued after the old sign-ins were ended; in the other order this new one would be ended along
  // with them.
  employee_menu(e, common::issue_signin_proof(out_state, proof::SigninKind::Employee));
}

void return_to_menu(Employee& e) {
  common::PageState& st = common::session().state;
  // The check uses the page state as it was posted, not one rebuilt from the tables. The same
  // state is then handed on with a fresh proof for the next page.
  std::optional<proof::ProofClaims> full = standing_proof(st, proof::ProofStage::Full);
  if (!full) refused(e);
  employee_menu(e, common::hand_on_fresh_proof(st, *full));
}

}  // namespace

// Gives two digits or the fallback. "24" stays "24", "2024" becomes "24" and "2007" becomes "07";
// "1999" gives -1 and "2100" gives 100, both out of range, so they yield the fallback, as does
// anything that is not two or four digits. The conversion cannot fail, since four digits were
// checked before it.
std::string employee_banner_year(std::string_view get_year_e, std::string_view fallback) {
  std::string_view y = framework::trim(get_year_e);
  auto digits = [](std::string_view s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return !s.empty();
  };
  if (y.size() == 2 && digits(y)) return std::string(y);
  if (y.size() == 4 && digits(y)) {
    int v = std::stoi(std::string(y)) - 2000;
    if (v >= 0 && v <= 99) return (v < 10 ? "0" : "") + std::to_string(v);
  }
  return std::string(fallback);
}

void EMPLOYEE_SELF_SERVICE() {
  // An employee's sign-in is always to the registered data.
  use_data_folder("1");
  // Posted, or for a link the sign-in id and the proof in the page-state query.
  const common::PageState& st = common::READ_PAGE_STATE();
  Employee e;
  e.id = std::string(framework::trim(st.UserIDE));
  // From here on the year is the two-digit form or the process's payroll year, never the raw
  // posted text.
  e.year = employee_banner_year(st.GetYearE, framework::P().WYEAR);
  e.client = std::string(framework::trim(st.Client));
  std::string typed(framework::trim(st.UserPasswordE));
  // Both tests come before any table is opened. The password field must be filled for a return to
  // the menu too, although its value is then not compared with the stored password.
  if (e.id.empty())
    INFORMATION_PAGE({"Employee IDENTIFICATION is missing", "Please try again",
                      "If needed, contact your administrator for help"},
                     "IDENTIFICATION IS MISSING", kHome);
  if (typed.empty())
    INFORMATION_PAGE({"Employee PASSWORD is missing", "Please try again",
                      "If needed, contact your administrator for help"},
                     "IDENTIFICATION IS MISSING", kHome);
  // The first three characters are the company code and the rest is the number. "ABC 0123" gives
  // "ABC" and "0123", and the id is put together again as "ABC0123", so blanks typed between them
  // do not make a separate id for the throttle. With three characters or fewer the number is
  // empty, and find_employee reports the employee as not found.
  e.code = e.id.substr(0, 3);
  e.number = e.id.size() > 3 ? std::string(framework::trim(e.id.substr(3))) : std::string();
  e.id = e.code + e.number;
  bool changing = posted("employeeChangedThePassword") == "T";
  // Only a first sign-in gets a throttle. The pause is tested before the tables are opened and the
  // password compared, so during a pause even the right password is not tried.
  if (!changing && posted("justbegin") == "T") {
    e.throttle = request_throttle('P', e.id);
    if (std::optional<proof::Moment> until = e.throttle->paused(proof::Moment::now()))
      PAUSED_PAGE("1", *until, kHome);
  }
  find_employee(e);

  // Whether the throttle is set also chooses the handler: set means a sign-in with a typed
  // password, not set means a return with a proof. Giving the other requests a throttle would send
  // them to the password check.
  if (changing)
    change_password(e, typed);
  else if (e.throttle)
    sign_in(e, typed);
  else
    return_to_menu(e);
  // Reached when a handler has written its page and returned; refusals have already left by the
  // exception.
  end_request();
}

}  // namespace portal
