#include "portal/accountadmin.h"

#include <algorithm>
#include <optional>

#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/scramble.h"
#include "common/scripts.h"
#include "common/signin.h"
#include "common/skeleton.h"
#include "common/tables.h"
#include "common/webusers.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"
#include "portal/hub.h"
#include "portal/pages.h"

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace portal {

using common::field_text;
using common::field_width;

const std::array<std::string_view, 8> RIGHTS_LABELS = {
    "1 Reports Only",
    "2 Reports,  Change Employee Data",
    "3 Reports,  Change/Add Employees",
    "4 Enter Payroll Hours only",
    "5 Enter Payroll Hours, Access All Reports",
    "6 Change Employees/Add Employees",
    "9 Unrestricted Access",
    "0 ADMINISTRATOR Access and Rights",
};

std::string rights_label(std::string_view code) {
  // No code reads as "1", as the sign-in check reads it.
  if (code.empty()) code = "1";
  for (std::string_view label : RIGHTS_LABELS)
    if (code.size() == 1 && label.front() == code.front()) return std::string(label);
  return std::string(code);
}

std::string rights_of_label(std::string_view label) {
  label = framework::trim(label);
  if (label.empty() || label == framework::kNil) return {};
  for (std::string_view known : RIGHTS_LABELS)
    if (known.front() == label.front()) return std::string(1, label.front());
  return {};
}

namespace {

bool pressed(const framework::FieldList& fields, std::string_view button) {
  const std::string* v = fields.find(std::string(button) + ".x");
  return v && *v != framework::kNil && !engine::Decimal::val(*v).is_zero();
}

std::string posted(const framework::FieldList& fields, std::string_view name) {
  const std::string* v = fields.find(name);
  return !v || *v == framework::kNil ? std::string() : *v;
}

}  // namespace

AdminRequest admin_request(const framework::FieldList& fields) {
  static const std::pair<const char*, AdminRequest> buttons[] = {
      {"usrsaveChange", AdminRequest::SaveChange},
      {"usrsaveNew", AdminRequest::SaveNew},
      {"usrnew", AdminRequest::New},
      {"usrchange", AdminRequest::Change},
      {"fromSetupDept", AdminRequest::SaveDepartments},
      {"usrdepartment", AdminRequest::Departments},
      {"usrdelete", AdminRequest::Delete},
  };
  for (const auto& [name, request] : buttons)
    if (pressed(fields, name)) return request;
  return AdminRequest::Show;
}

CredentialFault credential_fault(std::string_view typed) {
  if (typed.empty()) return CredentialFault::Empty;
  for (char c : typed)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return CredentialFault::Characters;
  return CredentialFault::None;
}

std::vector<WebUser> company_users(engine::Table& users, std::string_view company) {
  common::KeepPlace keep(users);
  std::vector<WebUser> out;
  // Without the tag (an index the desktop product has not built yet) the walk is in
  // record order, and the company test below does the scope's work.
  bool indexed = users.set_order("webuser2");
  if (indexed) users.set_scope(engine::Value(std::string(company)), engine::Value(std::string(company)));
  for (users.go_top(); !users.eof(); users.skip()) {
    if (framework::trim_right(users.get_string("PAYID")) != company) continue;
    WebUser u;
    u.recno = users.recno();
    u.name = common::plain_credential(common::WEBDECRYPT(users.get_string("WEB_ID")));
    u.contact = field_text(users, "CONTACT");
    u.rights = field_text(users, "RIGHTS");
    u.phone = field_text(users, "PHONE");
    u.dept_acc = field_text(users, "DEPT_ACC");
    out.push_back(std::move(u));
  }
  if (indexed) users.clear_scope();
  return out;
}

uint32_t user_of_company(engine::Table& users, std::string_view key, std::string_view company) {
  key = framework::trim(key);
  if (key.empty() || key.size() > 9 || company.empty()) return 0;
  uint32_t recno = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return 0;
    recno = recno * 10 + static_cast<uint32_t>(c - '0');
  }
  if (recno == 0 || recno > users.reccount()) return 0;
  common::KeepPlace keep(users);
  users.go_to(recno);
  return !users.deleted() && framework::trim_right(users.get_string("PAYID")) == company ? recno : 0;
}

Clash credential_clash(engine::Table& users, std::string_view web_id, std::string_view web_pswd,
                       std::string_view company, uint32_t except) {
  common::KeepPlace keep(users, common::KeepPlace::kRecordOrder);
  web_id = framework::trim_right(web_id);
  web_pswd = framework::trim_right(web_pswd);
  Clash clash = Clash::None;
  for (users.go_top(); !users.eof(); users.skip()) {
    // Every record's password is compared, so the time taken says nothing about it.
    bool password = same_secret(framework::trim_right(users.get_string("WEB_PSWD")), web_pswd);
    if (users.recno() == except || framework::trim_right(users.get_string("WEB_ID")) != web_id) continue;
    if (password)
      clash = Clash::Pair;
    else if (clash == Clash::None && framework::trim_right(users.get_string("PAYID")) == company)
      clash = Clash::NameInCompany;
  }
  return clash;
}

std::string checked_departments(engine::Table& departments, const framework::FieldList& posted) {
  std::string text;
  for (const common::Department& d : common::departments_in_order(departments)) {
    const std::string* box = posted.find(d.code);
    if (box && *box == "on") text += d.code;
  }
  return text;
}

namespace {

// ---------------------------------------------------------------------------------
// The program.

constexpr std::string_view kEmptyCredential = "Username OR Password cannot be empty !";
constexpr std::string_view kPairTaken = "Username AND Password allready exist, cannot be used !";
constexpr std::string_view kCharacters = "only A-Z, a-z and 0-9 allowed!";
constexpr std::string_view kNameTaken =
    "This Username is already used by another user of this company, cannot be used !";
constexpr std::string_view kUnknownRights = "Choose the Access Rights from the list !";
constexpr std::string_view kRecordHeld =
    "The user's record is in use right now. Nothing was saved, please try again.";
constexpr std::string_view kNoUser = "This user is not a user of your company. Nothing was saved.";
constexpr std::string_view kTooManyDepartments =
    "The chosen departments do not fit the user's record. Nothing was saved.";

enum class Mode { View, Change, New };

// A message the page opens with, in the alert box.
struct Notice {
  std::string title;  // its heading
  std::string sub;    // the line under the heading
  std::vector<std::string> lines;
  bool error = true;
  bool empty() const { return lines.empty(); }
};

Notice refusal(std::string_view text) { return {"Web User", "Nothing saved", {std::string(text)}, true}; }

// What the edit form shows again after a refused save.
struct Edit {
  std::string fullname, label, phone, username;
};

class Admin {
 public:
  Admin(common::Page& page)
      : page_(page),
        ws_(common::workspace()),
        areas_(common::work_areas()),
        users_(ws_[areas_.NUSERS]),
        fields_(page.process.AFIELDARRAY),
        company_(page.signin.company) {}

  void run();

 private:
  engine::Table* departments() const { return ws_.find(areas_.NDEPARTMENT); }
  Edit posted_edit() const {
    return {posted(fields_, "fullname"), posted(fields_, "acrights"), posted(fields_, "phonenum"),
            std::string(framework::trim(posted(fields_, "tusername")))};
  }

  // The checks of a save that need no record; the stored forms on success.
  struct Credentials {
    std::string web_id, web_pswd, rights;
  };
  std::optional<Credentials> checked_input(bool password_required, uint32_t except);
  bool save_change(uint32_t rec);
  std::optional<uint32_t> save_new();
  void remove(uint32_t rec);
  void save_departments(uint32_t rec);
  // Takes the record's lock with one attempt and checks that it still is a user of the
  // company; false (and the notice) otherwise.
  bool lock_user(uint32_t rec);

  void write_page(Mode mode, uint32_t selected, const Edit* edit);
  [[noreturn]] void department_page(uint32_t rec);
  std::string head(std::string_view title, std::string_view onload) const;
  std::string main_menu_button() const;
  std::string state_fields(uint32_t selected) const;
  // A posted scroll position (PageX, PageY), as a number of pixels.
  std::string scroll(const char* name) const {
    long long v = engine::Decimal::val(posted(fields_, name)).to_int();
    return std::to_string(std::clamp<long long>(v, 0, 1000000));
  }
  std::string department_names(std::string_view dept_acc) const;

  common::Page& page_;
  engine::Workspace& ws_;
  const common::WorkAreas& areas_;
  engine::Table& users_;
  const framework::FieldList& fields_;
  std::string company_;
  Notice notice_;
};

std::optional<Admin::Credentials> Admin::checked_input(bool password_required, uint32_t except) {
  std::string name(framework::trim(posted(fields_, "tusername")));
  std::string password(framework::trim(posted(fields_, "tpassword")));
  if (name.empty() || (password_required && password.empty())) {
    notice_ = refusal(kEmptyCredential);
    return std::nullopt;
  }
  if (credential_fault(name) != CredentialFault::None ||
      (!password.empty() && credential_fault(password) != CredentialFault::None)) {
    notice_ = refusal(kCharacters);
    return std::nullopt;
  }
  Credentials c;
  c.rights = rights_of_label(posted(fields_, "acrights"));
  if (c.rights.empty()) {
    notice_ = refusal(kUnknownRights);
    return std::nullopt;
  }
  c.web_id = common::WEBENCRYPT(framework::ascii_upper(name));
  if (!password.empty()) {
    c.web_pswd = common::WEBENCRYPT(framework::ascii_upper(password));
  } else {
    common::KeepPlace keep(users_);
    users_.go_to(except);
    c.web_pswd = std::string(framework::trim_right(users_.get_string("WEB_PSWD")));
  }
  switch (credential_clash(users_, c.web_id, c.web_pswd, company_, except)) {
    case Clash::Pair:
      notice_ = refusal(kPairTaken);
      return std::nullopt;
    case Clash::NameInCompany:
      notice_ = refusal(kNameTaken);
      return std::nullopt;
    case Clash::None:
      break;
  }
  return c;
}

bool Admin::lock_user(uint32_t rec) {
  users_.go_to(rec);
  if (!users_.lock_record(rec)) {
    notice_ = refusal(kRecordHeld);
    return false;
  }
  // The lock read the record again: it may have been deleted or moved meanwhile.
  if (users_.deleted() || framework::trim_right(users_.get_string("PAYID")) != company_) {
    users_.unlock_record(rec);
    notice_ = refusal(kNoUser);
    return false;
  }
  return true;
}

bool Admin::save_change(uint32_t rec) {
  const bool keep_password = framework::trim(posted(fields_, "tpassword")).empty();
  std::optional<Credentials> c = checked_input(false, rec);
  if (!c || !lock_user(rec)) return false;
  common::NamedValues named = {
      {"WEB_ID", engine::Value(c->web_id)},
      {"CONTACT", engine::Value(std::string(framework::trim(posted(fields_, "fullname"))))},
      {"RIGHTS", engine::Value(c->rights)},
      {"PHONE", engine::Value(std::string(framework::trim(posted(fields_, "phonenum"))))},
  };
  if (!keep_password) named.emplace_back("WEB_PSWD", engine::Value(c->web_pswd));
  const std::string old_id(framework::trim_right(users_.get_string("WEB_ID")));
  const bool new_pswd = !keep_password && framework::trim_right(users_.get_string("WEB_PSWD")) !=
                                              framework::trim_right(c->web_pswd);
  common::put_named(users_, named);
  users_.commit();
  users_.unlock_record(rec);
  // A new password or user name ends the user's sign-ins made with the old ones.
  if (new_pswd || old_id != framework::trim_right(c->web_id)) {
    common::end_signins(proof::web_user(page_.state.hregister, company_, old_id));
    // An administrator who changed its own sign-in goes on under the new one.
    if (rec == page_.signin.user_record) {
      page_.state.xxUname = std::string(framework::trim_right(c->web_id));
      page_.state.xxUpass = common::issue_signin_proof(page_.state, page_.signin.kind);
      page_.process.XUNAME = page_.state.xxUname;
      page_.process.XUPASS = page_.state.xxUpass;
    }
  }
  return true;
}

std::optional<uint32_t> Admin::save_new() {
  std::optional<Credentials> c = checked_input(true, 0);
  if (!c) return std::nullopt;
  engine::Table* company = ws_.find(areas_.NCOMPANY);
  std::string title;
  if (company) {
    company->go_top();
    if (!company->eof()) title = clean_title(field_text(*company, "TITLE"));
  }
  // The user arrives with its values, as one change: never a blank user of no company.
  engine::Table::Batch batch(users_);
  if (!users_.append_blank()) {
    notice_ = refusal(kRecordHeld);
    return std::nullopt;
  }
  uint32_t rec = users_.recno();
  common::put_named(users_,
                    {
                        {"COMPANY", engine::Value(title)},
                        {"PAYID", engine::Value(company_)},
                        {"WEB_ID", engine::Value(c->web_id)},
                        {"WEB_PSWD", engine::Value(c->web_pswd)},
                        {"ACTIVE", engine::Value(true)},
                        {"PHONE", engine::Value(std::string(framework::trim(posted(fields_, "phonenum"))))},
                        {"CONTACT", engine::Value(std::string(framework::trim(posted(fields_, "fullname"))))},
                        {"LOGIN", engine::Value(false)},
                        {"RIGHTS", engine::Value(c->rights)},
                    });
  batch.commit();
  users_.commit();
  users_.unlock_record(rec);
  return rec;
}

void Admin::remove(uint32_t rec) {
  users_.go_to(rec);
  auto administrator = [&] { return field_text(users_, "RIGHTS") == "0"; };
  if (!administrator()) {
    if (!lock_user(rec)) return;
    // Under the lock the record is as it is now: it may have become an administrator.
    if (!administrator()) {
      users_.delete_record();
      users_.commit();
      users_.unlock_record(rec);
      return;
    }
    users_.unlock_record(rec);
  }
  notice_ = {"Delete Web User",
             "Administrator account",
             {"You cannot delete ADMINISTRATOR account directly!",
              "In order to delete an ADMINISTRATOR account, you must change this user Access Rights to the "
              "level other than 0!"},
             false};
}

void Admin::save_departments(uint32_t rec) {
  engine::Table* depts = departments();
  std::string text = depts ? checked_departments(*depts, fields_) : std::string();
  if (text.size() > field_width(users_, "DEPT_ACC")) {
    notice_ = refusal(kTooManyDepartments);
    return;
  }
  if (!lock_user(rec)) return;
  users_.put("DEPT_ACC", engine::Value(text));
  users_.commit();
  users_.unlock_record(rec);
}

void Admin::run() {
  // Only the company's administrators: the stored rights, since a demo sign-in reads as
  // rights "9" everywhere else.
  users_.go_to(page_.signin.user_record);
  if (field_text(users_, "RIGHTS") != "0") common::USER_ERROR();

  const uint32_t key = user_of_company(users_, posted(fields_, "hreperempl"), company_);
  Edit edit = posted_edit();
  switch (admin_request(fields_)) {
    case AdminRequest::SaveChange:
      if (!key) {
        notice_ = refusal(kNoUser);
        return write_page(Mode::View, 0, nullptr);
      }
      if (save_change(key)) return write_page(Mode::View, key, nullptr);
      return write_page(Mode::Change, key, &edit);
    case AdminRequest::SaveNew:
      if (std::optional<uint32_t> rec = save_new()) return write_page(Mode::View, *rec, nullptr);
      return write_page(Mode::New, key, &edit);
    case AdminRequest::New:
      return write_page(Mode::New, key, nullptr);
    case AdminRequest::Change:
      return write_page(Mode::Change, key, nullptr);
    case AdminRequest::SaveDepartments:
      if (!key)
        notice_ = refusal(kNoUser);
      else
        save_departments(key);
      return write_page(Mode::View, key, nullptr);
    case AdminRequest::Departments:
      if (key) department_page(key);
      notice_ = refusal(kNoUser);
      return write_page(Mode::View, 0, nullptr);
    case AdminRequest::Delete:
      if (!key) {
        notice_ = refusal(kNoUser);
        return write_page(Mode::View, 0, nullptr);
      }
      remove(key);
      return write_page(Mode::View, notice_.empty() ? 0 : key, nullptr);
    case AdminRequest::Show:
      return write_page(Mode::View, key, nullptr);
  }
}

// ---- the pages ----

constexpr std::string_view kStyles =
    "<STYLE type=\"text/css\">\r\n"
    ".client {font-family:Tahoma; font-size:15px; font-weight:bold; color:#ffffff}\r\n"
    ".users {font-family:Tahoma, Arial; font-size:12px; border-collapse:collapse}\r\n"
    ".users TH {background:#1f4e79; color:#ffffff; text-align:left; padding:3px 6px}\r\n"
    ".users TD {padding:2px 6px; border-bottom:1px solid #d0d8e0}\r\n"
    ".users TR.chosen TD {background:#ffe8a0}\r\n"
    ".detail {font-family:Tahoma, Arial; font-size:13px}\r\n"
    ".detail TD.label {font-weight:bold; color:#1f4e79; padding-right:8px}\r\n"
    "</STYLE>\r\n";

// What each question mark explains.
struct Explanation {
  const char* title;
  const char* text;
};
constexpr Explanation kExplain[] = {
    {"Full Name", "The user's name as the list of users shows it."},
    {"Databases ID", "The client code of your company's payroll files."},
    {"Access Rights",
     "What the user may do in the portal. Only a user with ADMINISTRATOR rights (0) manages the web users."},
    {"Phone", "This entry is optional,  but may be usefull when it is necessary to contact the user."},
    {"Departments",
     "The departments whose employees the user may see. A user without departments of a company that uses "
     "departments sees all of them."},
    {"Username",
     "The name the user signs in with: up to 10 letters and digits (only A-Z, a-z and 0-9 allowed!)."},
    {"Password",
     "The password the user signs in with: up to 10 letters and digits. When you change a user, leave it empty "
     "to keep the user's password."},
};
enum Topic { kName, kDatabase, kRights, kPhone, kDepartments, kUsername, kPassword };

std::string explain_script() {
  std::string s = "var explain = [\r\n";
  for (const Explanation& e : kExplain)
    s += "  '<h1>" + js_string(html_text(e.title)) + "</h1><p>" + js_string(html_text(e.text)) + "</p>',\r\n";
  s += "];\r\nfunction Explain(n) { Sexy.info(explain[n]); }\r\n";
  return s;
}

std::string notice_call(const Notice& n) {
  if (n.empty()) return {};
  std::string html = "<h1>" + html_text(n.title) + "</h1><em>" + html_text(n.sub) + "</em><br/><br/><p>";
  for (size_t i = 0; i < n.lines.size(); ++i) html += (i ? "<br/>" : "") + html_text(n.lines[i]);
  html += "</p>";
  return std::string(n.error ? "Sexy.error" : "Sexy.alert") + "('" + js_string(html) + "');";
}

std::string Admin::head(std::string_view title, std::string_view onload) const {
  framework::Process& p = page_.process;
  std::string year = common::page_year();
  std::string s = "<HTML>\r\n<HEAD>\r\n<TITLE>" + html_text(title) + "</TITLE>\r\n";
  s += kStyles;
  s += common::help_script(year, "usermanag.htm", "qanswer.htm");
  s += common::special_alert_text();
  s += common::cookie_script();
  s += "<SCRIPT LANGUAGE=\"JavaScript\">\r\n" + common::scroll_state_functions() + explain_script() +
       "function PickUser(key) {\r\n"
       "  var f = document.forms[\"payroll\"];\r\n"
       "  f.elements[\"hreperempl\"].value = key;\r\n"
       "  f.elements[\"prevempl\"].value = key;\r\n"
       "  setcoords();\r\n"
       "  SetDivPosition();\r\n"
       "  f.submit();\r\n"
       "}\r\n"
       "function OnlyLetters(field) {\r\n"
       "  if (!field || !/[^A-Za-z0-9]/.test(field.value)) return true;\r\n"
       "  alert(\"" +
       js_string(kCharacters) +
       "\");\r\n"
       "  field.value = field.value.replace(/[^A-Za-z0-9]/g, \"\");\r\n"
       "  field.focus();\r\n"
       "  return false;\r\n"
       "}\r\n"
       "function Leaving() {\r\n"
       "  setcoords();\r\n"
       "  SetDivPosition();\r\n"
       "  var f = document.forms[\"payroll\"];\r\n"
       "  return OnlyLetters(f.elements[\"tusername\"]) && OnlyLetters(f.elements[\"tpassword\"]);\r\n"
       "}\r\n"
       "function Opened(x, y) {\r\n"
       "  window.onscroll = ScrollIt;\r\n"
       "  GetDivPosition();\r\n"
       "  iditamo(x, y);\r\n"
       "}\r\n"
       "</SCRIPT>\r\n";
  s += "</HEAD>\r\n<BODY onLoad=\"" + html_attr(onload) + "\">\r\n";
  s += common::container_open(p.YUSERAGENT);
  return s;
}

std::string Admin::main_menu_button() const {
  return common::layer("mainmenu", 860, 185, common::main_menu_form(page_.state), 5);
}

std::string Admin::state_fields(uint32_t selected) const {
  std::string key = selected ? std::to_string(selected) : std::string();
  return common::page_state_hidden_fields(page_.state) + common::hidden_field("hreperempl", key) +
         common::hidden_field("prevempl", key) + common::hidden_field("PageX", scroll("PageX")) +
         common::hidden_field("PageY", scroll("PageY"));
}

std::string Admin::department_names(std::string_view dept_acc) const {
  std::vector<common::Department> known;
  if (engine::Table* d = departments()) known = common::departments_in_order(*d);
  std::string s;
  for (const std::string& code : common::cut_dept_list(dept_acc)) {
    auto it = std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.code == code; });
    s += html_text(it == known.end() ? std::string("???") : it->description) + "<BR>";
  }
  return s;
}

std::string client_line(const common::PageState& st) {
  return (st.hregister == "0" ? "DEMO Client: " : "Client: ") + common::company_display(st.hcompany);
}

std::string question(Topic t) {
  return "<A HREF=\"javascript:Explain(" + std::to_string(t) + ")\"><IMG SRC=\"" +
         html_attr(common::picture_folder(common::page_year()) + "Question.jpg") +
         "\" BORDER=0 WIDTH=16 HEIGHT=16 ALT=\"?\"></A>";
}

std::string text_input(std::string_view name, std::string_view value, int maxlength, bool password = false,
                       bool letters_only = false) {
  std::string s = "<INPUT TYPE=\"" + std::string(password ? "password" : "text") + "\" NAME=\"" +
                  std::string(name) + "\" VALUE=\"" + html_attr(value) +
                  "\" SIZE=" + std::to_string(maxlength + 2) + " MAXLENGTH=" + std::to_string(maxlength) +
                  " AUTOCOMPLETE=\"off\"";
  if (letters_only) s += " onChange=\"OnlyLetters(this)\"";
  return s + ">";
}

std::string rights_choice(std::string_view chosen_label) {
  std::string s = "<SELECT NAME=\"acrights\">";
  for (std::string_view label : RIGHTS_LABELS) {
    s += "<OPTION VALUE=\"" + html_attr(label) + "\"";
    if (label == chosen_label) s += " SELECTED";
    s += ">" + html_text(label) + "</OPTION>";
  }
  return s + "</SELECT>";
}

std::string row(std::string_view label, Topic topic, std::string_view value_html) {
  return "<TR><TD class=\"label\">" + html_text(label) + "</TD><TD>" + std::string(value_html) + "</TD><TD>" +
         question(topic) + "</TD></TR>\r\n";
}

void Admin::write_page(Mode mode, uint32_t selected, const Edit* edit) {
  framework::OutputPage& out = page_.process.NHOUT;
  const std::vector<WebUser> list = company_users(users_, company_);
  // The user shown: the one selected, else the first (marked).
  const WebUser* shown = nullptr;
  for (const WebUser& u : list)
    if (u.recno == selected) shown = &u;
  const bool marked = !shown && !list.empty();
  if (!shown && !list.empty()) shown = &list.front();
  if (mode == Mode::Change && !shown) mode = Mode::View;
  const uint32_t key = shown ? shown->recno : 0;

  out.write(head("Wagora WEB - Payroll Reports",
                 "Opened(" + scroll("PageX") + ", " + scroll("PageY") + "); " + notice_call(notice_)));
  common::WRITE_BANNER(page_.state.hregister, 1);
  std::string folder = common::picture_folder(common::page_year());
  std::string s = common::layer(
      "clientline", 30, 152, "<SPAN class=\"client\">" + html_text(client_line(page_.state)) + "</SPAN>", 6);
  s += common::layer("title", 290, 190, picture(folder, "accountadmin.jpg", "Web users"), 3);
  s += main_menu_button();

  s +=
      "<FORM Name=\"payroll\" Method=\"POST\" Action=\"accountadmin.dll\" onSubmit=\"return Leaving()\">\r\n";
  s += state_fields(key);

  // The list.
  s += "<DIV id=\"emplist\" style=\"position:absolute; left:30px; top:250px; width:440px; height:320px; "
       "overflow:auto; z-index:4\">\r\n<TABLE class=\"users\" WIDTH=\"100%\">\r\n"
       "<TR><TH>NAME</TH><TH>Rights</TH><TH>Admin</TH></TR>\r\n";
  for (const WebUser& u : list) {
    std::string name = u.contact.empty() ? u.name : u.contact;
    s += std::string(&u == shown ? "<TR class=\"chosen\">" : "<TR>") + "<TD><A HREF=\"" +
         html_attr("javascript:PickUser('" + std::to_string(u.recno) + "')") + "\">" + html_text(name) +
         "</A></TD><TD>" + html_text(rights_label(u.rights)) + "</TD><TD>" +
         (u.rights == "0" ? "YES" : "...") + "</TD></TR>\r\n";
  }
  s += "</TABLE>\r\n</DIV>\r\n";

  // The detail panel.
  std::string d = "<TABLE class=\"detail\" CELLPADDING=\"3\">\r\n";
  std::string buttons;
  if (mode == Mode::New) {
    const Edit e = edit ? *edit : Edit{};
    d += row("Full Name:", kName, text_input("fullname", e.fullname, 30));
    d += row("Databases ID:", kDatabase, html_text(company_));
    d += row("Access Rights:", kRights, rights_choice(e.label));
    d += row("Phone:", kPhone, text_input("phonenum", e.phone, 30));
    d += row("Username:", kUsername, text_input("tusername", e.username, 10, false, true));
    d += row("Password:", kPassword, text_input("tpassword", "", 10, true, true));
    buttons = common::image_button("usrsaveNew", "ButUsrSave.gif", "Save new user");
  } else if (shown) {
    const bool change = mode == Mode::Change;
    const Edit e =
        edit ? *edit : Edit{shown->contact, rights_label(shown->rights), shown->phone, shown->name};
    std::string name = html_text((marked ? "*" : "") + shown->contact);
    d += row("Full Name:", kName, change ? text_input("fullname", e.fullname, 30) : name);
    d += row("Databases ID:", kDatabase, html_text(company_));
    d += row("Access Rights:", kRights,
             change ? rights_choice(e.label) : html_text(rights_label(shown->rights)));
    d += row("Phone:", kPhone, change ? text_input("phonenum", e.phone, 30) : html_text(shown->phone));
    d += row("Departments:", kDepartments,
             department_names(shown->dept_acc) +
                 (change ? common::image_button("usrdepartment", "ButUsrDepts.gif", "Departments")
                         : std::string()));
    d += row("Username:", kUsername,
             change ? text_input("tusername", e.username, 10, false, true) : html_text(shown->name));
    if (change) {
      d += row("Password:", kPassword, text_input("tpassword", "", 10, true, true));
      buttons = common::image_button("usrsaveChange", "ButUsrSave.gif", "Save changes");
    } else {
      buttons = common::image_button("usrnew", "ButUsrNew.gif", "New user") + "&nbsp;" +
                common::image_button("usrchange", "ButUsrChange.gif", "Change user") + "&nbsp;" +
                common::image_button("usrdelete", "ButUsrDelete.gif", "Delete user");
    }
  } else {
    buttons = common::image_button("usrnew", "ButUsrNew.gif", "New user");
  }
  d += "</TABLE>\r\n";
  s += common::layer("detail", 500, 250, d, 4);
  s += common::layer("buttons", 500, 530, buttons, 4);
  s += "</FORM>\r\n";
  s += common::layer("lastline", 0, 600, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  out.write(s);
}

void Admin::department_page(uint32_t rec) {
  framework::OutputPage& out = page_.process.NHOUT;
  users_.go_to(rec);
  const std::string dept_acc = field_text(users_, "DEPT_ACC");
  const std::string contact = field_text(users_, "CONTACT");
  const std::vector<std::string> have = common::cut_dept_list(dept_acc);
  std::vector<common::Department> list;
  if (engine::Table* d = departments()) list = common::departments_in_order(*d);

  out.write(head("Wagora WEB - Deductions Data", "Opened(0, 0);"));
  common::WRITE_BANNER(page_.state.hregister, 1);
  std::string folder = common::picture_folder(common::page_year());
  std::string s = common::layer(
      "clientline", 30, 152, "<SPAN class=\"client\">" + html_text(client_line(page_.state)) + "</SPAN>", 6);
  s += main_menu_button();
  s +=
      "<FORM Name=\"payroll\" Method=\"POST\" Action=\"accountadmin.dll\" onSubmit=\"return Leaving()\">\r\n";
  s += state_fields(rec) + common::hidden_field("ceked", dept_acc);
  std::string t = "<TABLE class=\"detail\" CELLPADDING=\"2\">\r\n<TR><TD COLSPAN=\"2\" class=\"label\">" +
                  html_text("Departments of " + contact) + "</TD></TR>\r\n";
  for (const common::Department& d : list) {
    bool on = std::find(have.begin(), have.end(), d.code) != have.end();
    t += "<TR><TD><INPUT TYPE=\"checkbox\" NAME=\"" + html_attr(d.code) + "\" VALUE=\"on\"" +
         (on ? " CHECKED" : "") + "></TD><TD>" + html_text("(" + d.code + ") " + d.description) +
         "</TD></TR>\r\n";
  }
  t += "</TABLE>\r\n";
  s += "<DIV id=\"emplist\" style=\"position:absolute; left:290px; top:200px; width:440px; height:320px; "
       "overflow:auto; z-index:4\">\r\n" +
       t + "</DIV>\r\n";
  s += common::layer("buttons", 290, 540,
                     common::image_button("fromSetupDept", "ButUsrSave.gif", "Save departments"), 4);
  s += "</FORM>\r\n";
  s += common::layer("lastline", 0, 600, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  out.write(s);
  framework::PUTENDBODY();
  framework::PUTENDHTML();
  end_request();
}

}  // namespace

int accountadmin_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "accountadmin";
  options.signin.kinds =
      common::kind_bit(proof::SigninKind::Employer) | common::kind_bit(proof::SigninKind::Demo);
  options.signin.function = common::Function::Any;
  return common::run_page(argc, argv, options, [](common::Page& page) { Admin(page).run(); });
}

}  // namespace portal
