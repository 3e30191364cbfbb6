#include "employees/staffedit.h"

#include <cstdlib>
#include <optional>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/signin.h"
#include "common/skeleton.h"
#include "common/tables.h"
#include "common/webpass.h"
#include "employees/changelog.h"
#include "employees/fieldrules.h"
#include "employees/lists.h"
#include "employees/page.h"
#include "employees/recordform.h"
#include "employees/recordsave.h"
#include "employees/tabs.h"
#include "engine/error.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace employees {

namespace {

engine::Workspace& ws() { return common::workspace(); }
const common::WorkAreas& areas() { return common::work_areas(); }

bool administrator(const common::Signin& s) { return s.staff || s.rights == "0"; }

// What a save did, for the page that follows.
struct Outcome {
  bool refused_name = false;
  std::vector<std::string> not_saved;
  std::string new_password;  // a reset's initial password, shown once
  bool disabled = false;
};

// Every record whose SSN is a placeholder ("--...", "   -  -    ") gets eleven blanks, each
// under one lock attempt (a record held elsewhere is left). Returns how many live records
// the master has.
size_t clean_placeholder_ssns(engine::Table& master) {
  common::KeepPlace keep(master, common::KeepPlace::kRecordOrder);
  int ssn = master.field_index("SSN");
  size_t live = 0;
  for (master.go_top(); !master.eof(); master.skip()) {
    ++live;
    if (ssn < 0 || !ssn_placeholder(master.raw(static_cast<size_t>(ssn)))) continue;
    uint32_t rec = master.recno();
    if (!master.lock_record(rec)) continue;
    master.put(static_cast<size_t>(ssn), engine::Value(std::string(11, ' ')));
    master.commit();
    master.unlock_record(rec);
  }
  return live;
}

// The current payroll's rows of the employee take the saved SSN, each under one lock
// attempt.
void copy_ssn_to_payroll(std::string_view emp_no, const std::string& ssn) {
  engine::Table* text = ws().find(areas().N_TEXT);
  if (!text || !text->has_field("SSNO")) return;
  common::KeepPlace keep(*text);
  if (!text->set_order("emp_no")) return;
  for (text->seek(engine::Value(std::string(emp_no)), true);
       !text->eof() && framework::trim_right(text->get_string("EMP_NO")) == emp_no; text->skip()) {
    uint32_t rec = text->recno();
    if (!text->lock_record(rec)) continue;
    text->put("SSNO", engine::Value(ssn));
    text->commit();
    text->unlock_record(rec);
  }
}

// Takes back the change rows of a save that does not go through.
void withdraw_rows(const std::vector<uint32_t>& rows) {
  engine::Table* t = ws().find(areas().NFILECHGS);
  if (!t) return;
  for (uint32_t rec : rows) {
    t->go_to(rec);
    if (!t->lock_record(rec)) continue;
    t->delete_record();
    t->commit();
    t->unlock_record(rec);
  }
}

// Seeks the employee in the master (tag emp_no, the number exactly); false when there is
// none or the user may not see it.
bool seek_employee(engine::Table& master, std::string_view number, const Visibility& vis) {
  if (number.empty()) return false;
  master.set_order("emp_no");
  if (!master.seek(engine::Value(std::string(number)), true)) return false;
  if (framework::trim_right(master.get_string("EMP_NO")) != number) return false;
  return vis.passes(master.get_number("DEPT").to_int());
}

Outcome save_record(const std::string& number, RecordAction action, const RecordLists& lists,
                    const Visibility& vis, const common::Signin& signin) {
  framework::Process& p = framework::P();
  const framework::FieldList& posted = p.AFIELDARRAY;
  engine::Table& master = ws()[areas().NMASTER];
  Outcome o;
  if (!seek_employee(master, number, vis))
    common::WARNSOMETHINGWRONG({"The cEmp_no not found! " + number, "No replacement"}, "PROBLEM5");
  // A post that is not the record form (it always carries its two action fields) saves
  // nothing: its absent check boxes must not clear the record's.
  if (!posted_value(posted, "forcedreset") && !posted_value(posted, "forcedsubmit")) return o;
  if (framework::trim(posted_value(posted, "First1").value_or("")).empty() ||
      framework::trim(posted_value(posted, "Last1").value_or("")).empty()) {
    o.refused_name = true;
    return o;
  }
  uint32_t rec = master.recno();
  if (!common::LOCKRECORD(3, areas().NMASTER))
    common::WARNSOMETHINGWRONG({"NOT ABLE TO LOCK MASTER!"}, "PROBLEM4");
  struct Unlock {
    engine::Table& t;
    uint32_t rec;
    ~Unlock() {
      try {
        t.unlock_record(rec);
      } catch (...) {
        // Ending the request releases it as well.
      }
    }
  } unlock{master, rec};

  RecordValues before = record_values(master);
  RecordWrites writes = record_writes(posted, before, master, lists, ws().settings.epoch);
  o.not_saved = writes.not_saved;

  // Web access, under the same lock.
  if (action == RecordAction::Reset || action == RecordAction::Disable) {
    if (!common::web_pass_fits(common::field_width(master, "WEB_PASS")))
      throw engine::RtError("BASE", engine::EG_ARG, 0,
                            "The employee master's WEB_PASS field is too narrow for the stored password form",
                            master.path(), "REPLACE");
    std::optional<proof::ProofKey> key = common::installation_key();
    if (!key) throw engine::RtError("BASE", engine::EG_ARG, 0, "The installation has no usable secret");
    if (action == RecordAction::Reset) {
      o.new_password = common::random_initial_password();
      writes.fields.emplace_back("WEB_PASS",
                                 engine::Value(common::web_pass_form(*key, o.new_password, true)));
    } else {
      o.disabled = true;
      writes.fields.emplace_back("WEB_PASS", engine::Value(common::disabled_web_pass()));
    }
  }

  RecordValues after = before;
  for (const auto& [field, v] : writes.fields) set_value(after, master, field, v);
  engine::Table& company = ws()[areas().NCOMPANY];
  company.go_top();
  std::vector<Change> changes = compare_records(compared_fields(read_captions(company)), before, after);

  // Every change is logged, or the record is not written.
  ChangeOrigin origin{change_user_name(signin.subject), p.VARARRAY[framework::slot::kRemoteAddress]};
  std::vector<uint32_t> logged;
  if (!changes.empty()) {
    // The rows of one save are one change of the log: all of them, or none.
    engine::Table& log = ws()[areas().NFILECHGS];
    engine::Table::Batch batch(log);
    for (const Change& c : changes) {
      uint32_t row = 0;
      if (!WRITE_CHG(ws(), areas().NFILECHGS, after, c, origin, &row)) {
        log.rollback_batch();
        common::WARNSOMETHINGWRONG(
            {"THE CHANGE LOG CANNOT BE WRITTEN!", "Nothing was saved, please try again."}, "PROBLEM6");
      }
      logged.push_back(row);
    }
    batch.commit();
  }
  std::vector<std::pair<size_t, engine::Value>> put;
  for (auto& [field, v] : writes.fields) put.emplace_back(static_cast<size_t>(master.field_index(field)), v);
  master.go_to(rec);
  try {
    master.put_fields(put);
    master.commit();
  } catch (...) {
    withdraw_rows(logged);
    throw;
  }
  // A reset or disabled web password ends the employee's sign-ins made before it.
  if (action == RecordAction::Reset || action == RecordAction::Disable)
    common::end_signins(proof::employee_user(p.CUSERID, number));
  copy_ssn_to_payroll(number, text_value(after, "SSN"));
  return o;
}

// The lists every display is built from.
RecordLists read_lists(const Visibility& vis, const CompanyDefaults& co) {
  RecordLists lists;
  lists.depts = department_choices(ws().find(areas().NDEPARTMENT), vis);
  lists.classes = class_choices(ws().find(areas().NWCID));
  lists.states = tax_states(framework::P().NETDIR, framework::P().CUSERID, co.state);
  return lists;
}

std::string employee_list_form(const PageFrame& f, const std::vector<ListedEmployee>& list, size_t shown,
                               const std::string& number) {
  std::vector<std::string> entries;
  for (const ListedEmployee& e : list) entries.push_back(employee_entry(e));
  std::string s =
      "<FORM Name=\"myempl\" Method=\"POST\" Action=\"staffedit.dll\" onKeyPress=\"return "
      "(event.keyCode || event.which) != 13\">\r\n";
  s += "<TABLE class=\"emp\"><TR><TD class=\"lbl\">Employee</TD><TD>" +
       select("getSSN", entries, shown, "onChange=\"document.forms['myempl'].submit()\"") + "</TD><TD>" +
       image_button(f, "sprev", "ButPrev.gif", "Previous employee") + "&nbsp;" +
       image_button(f, "snext", "ButNext.gif", "Next employee") + "</TD></TR></TABLE>\r\n";
  s += common::page_state_hidden_fields(f.state) + common::hidden_field("hssn", number) +
       common::hidden_field("Emp_no", number) + "\r\n</FORM>\r\n";
  return s;
}

// The employee's web access: what is set, what the buttons do, and the buttons.
std::string web_access_block(const PageFrame& f, const std::string& web_pass) {
  bool set = !framework::trim(web_pass).empty();
  std::string s =
      "<TABLE class=\"emp group\"><TR><TD class=\"lbl\">Web Password</TD><TD>" +
      text_input("webpassword", set ? std::string(10, '*') : std::string(), 12, 0, "READONLY") +
      "</TD><TD><A HREF=\"javascript:WebLogin()\"><IMG SRC=\"" + html_attr(f.folder() + "Question.jpg") +
      "\" BORDER=\"0\" ALT=\"Employee Web Login\"></A></TD><TD>" +
      image_button(f, "resetpass", "ButResetPass.gif", "Reset the web password",
                   "onClick=\"return ConfirmWeb('forcedreset', 'Reseting the WEB password', 'Please confirm "
                   "that you would like to RESET the WEB password for the current Employee')\"") +
      "&nbsp;" +
      image_button(f, "disableuser", "ButDisableWeb.gif", "Disable the web access",
                   "onClick=\"return ConfirmWeb('forcedsubmit', 'Disabling WEB Access', 'Please confirm "
                   "that you would like to DISABLE the WEB Access for the current Employee')\"") +
      "</TD></TR></TABLE>\r\n";
  s += "<DIV id=\"weblogintext\" style=\"display:none\"><B>Employee Web Login</B><BR><BR>"
       "Every employee can view and print the reports of his or her own payroll data on the web. The "
       "employee signs in with a user name made of your three-character company code and the four-digit "
       "employee number: for company A26 and employee 0101 it is A260101.<BR><BR>"
       "The first password is an initial one, which your administrator hands over to the employee; the "
       "employee must change it at the first sign-in. From then on the password is the employee's alone: "
       "nobody else sees it, here or anywhere.<BR><BR>"
       "<B>Reset</B> gives the employee a new initial password, shown to you once. <B>Disable</B> ends the "
       "employee's web access until the password is reset again.</DIV>\r\n";
  return s;
}

void show_record(const PageFrame& f, const std::vector<ListedEmployee>& list, const std::string& number,
                 std::optional<size_t> shown, const RecordLists& lists, const CompanyDefaults& co, bool admin,
                 const Outcome& outcome) {
  engine::Table& master = ws()[areas().NMASTER];
  if (shown) {
    master.go_to(list[*shown].recno);
  } else {
    // A number the user may not see or the master does not have: an empty form.
    master.go_bottom();
    if (!master.eof()) master.skip();
  }
  RecordView view = view_of_record(master, lists);
  std::string web_pass = shown ? master.get_string("WEB_PASS") : std::string();

  std::string popups;
  if (outcome.refused_name)
    popups += popup_alert(
        "<B>Data NOT Complete</B><BR><BR>Not all mandatory data entered!<BR>Please enter at "
        "least the red-labelled First Name, Last Name, Address and State.");
  if (!outcome.not_saved.empty()) {
    std::string names;
    for (const std::string& n : outcome.not_saved) names += "<BR>" + html_text(n);
    popups += popup_alert("<B>Not saved</B><BR><BR>These fields keep their stored values:" + names);
  }
  if (!outcome.new_password.empty())
    popups += popup_info("<B>New WEB password</B><BR><BR>The employee's new initial password is <B>" +
                         html_text(outcome.new_password) +
                         "</B><BR>Hand it over to the employee, who must change it at the first sign-in. It "
                         "is shown only now.");
  if (outcome.disabled)
    popups += popup_info("<B>Web access disabled</B><BR><BR>The employee can no longer sign in.");
  if (shown && ((!co.vac_acr_rt.is_zero() && master.get_number("VAC_HR_RT").is_zero()) ||
                (!co.sic_acr_rt.is_zero() && master.get_number("SIC_HR_RT").is_zero())))
    popups += popup_info(
        "<B>REMINDER</B><BR><BR><B>Accruals setup</B><BR>Please do not forget to setup the SICK "
        "and VACATION accruals for this employee ",
        1000);

  framework::OutputPage& out = framework::P().NHOUT;
  out.write(page_head(f, STAFFEDIT_TITLE, "staffedit.htm", record_scripts(RecordKind::Change, popups)));
  write_page_top(out, f, "ChangeEmpLabel.jpg", "Change employee data");
  std::string s = page_body_open();
  s += tab_row(f, {Tab::Data, number, co.direct_deposit}) + "<BR>\r\n";
  s += employee_list_form(f, list, shown.value_or(0), number);
  s +=
      "<FORM Name=\"oldempl\" Method=\"POST\" Action=\"staffedit.dll\" onKeyPress=\"return (event.keyCode || "
      "event.which) != 13\">\r\n";
  s += image_button(f, "AllSave", "ButSave.gif", "Save") + "<BR>\r\n";
  auto width = [&](std::string_view field) { return common::field_width(master, field); };
  s += record_fields(f, view, lists, RecordKind::Change, co, width) + "\r\n";
  if (admin) s += web_access_block(f, web_pass);
  s += image_button(f, "AllSave", "ButSave.gif", "Save") + "\r\n";
  s += common::page_state_hidden_fields(f.state) + common::hidden_field("hssn", number) +
       common::hidden_field("Emp_no", number) + common::hidden_field("forcedsubmit", "Z") +
       common::hidden_field("forcedreset", "Z") + "\r\n</FORM>\r\n";
  s +=
      "<A HREF=\"javascript:Help1()\">Help</A> &nbsp; <A HREF=\"javascript:Help2()\">Questions and answers</A>\r\n";
  s += page_end(f);
  out.write(s);
}

}  // namespace

RecordAction record_action(const framework::FieldList& posted, bool admin) {
  bool reset = posted_value(posted, "forcedreset").value_or("") == "T" || button_pressed(posted, "resetpass");
  bool disable =
      posted_value(posted, "forcedsubmit").value_or("") == "T" || button_pressed(posted, "disableuser");
  if (admin && reset) return RecordAction::Reset;
  if (admin && disable) return RecordAction::Disable;
  if (button_pressed(posted, "AllSave") || reset || disable) return RecordAction::Save;
  return RecordAction::Show;
}

}  // namespace employees

namespace employees {

void STAFFEDIT() {
  framework::Process& p = framework::P();
  const common::Session& session = common::session();
  const common::PageState& st = session.state;
  const common::Signin& signin = *session.signin;
  const framework::FieldList& posted = p.AFIELDARRAY;
  engine::Table& master = ws()[areas().NMASTER];
  engine::Table& company = ws()[areas().NCOMPANY];
  CompanyDefaults co = read_company_defaults(company);
  Visibility vis = session_visibility();
  bool admin = administrator(signin);

  // The employee the request is about: the query's last field, or the posted number
  // (a choice in the list names another).
  std::string number;
  if (st.from_query) {
    number = std::string(framework::trim(st.query_value("Emp_no")));
  } else {
    number = std::string(framework::trim(posted_value(posted, "Emp_no").value_or("")));
    std::string chosen = number_in_entry(posted_value(posted, "getSSN").value_or(""));
    if (!chosen.empty() && chosen != number) number = chosen;
  }

  size_t live = clean_placeholder_ssns(master);
  RecordLists lists = read_lists(vis, co);
  Outcome outcome;
  RecordAction action = st.from_query ? RecordAction::Show : record_action(posted, admin);
  if (action != RecordAction::Show) outcome = save_record(number, action, lists, vis, signin);

  std::string company_name = common::company_display(st.hcompany);
  if (live == 0)
    common::WARNSOMETHINGWRONG({"EMPLOYEE DATABASE IS EMPTY!", "You cannot CHANGE any Employee Data",
                                "because there are NO Employees Data entered!"},
                               company_name);
  std::vector<ListedEmployee> list = visible_employees(master, vis);
  if (list.empty())
    common::WARNSOMETHINGWRONG({"According to the setup which Departments this user can use",
                                "the program detected there are no Employees available to process!", " ",
                                "Please, contact your Administrator"},
                               "Departments Problem");
  std::optional<size_t> shown;
  if (number == "0000" || number.empty()) {
    shown = 0;
  } else if ((shown = find_listed(list, number))) {
    // The arrows move to the nearest visible employee in name order, never past the ends.
    if (!st.from_query && button_pressed(posted, "sprev") && *shown > 0)
      --*shown;
    else if (!st.from_query && button_pressed(posted, "snext") && *shown + 1 < list.size())
      ++*shown;
  }
  if (shown) number = list[*shown].emp_no;
  show_record(process_frame(st), list, number, shown, lists, co, admin, outcome);
}

int staffedit_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "staffedit";
  options.query = common::EMPLOYEE_RECORD_QUERY;
  options.browsers = common::BrowserRule::FirefoxChromeSafari;
  options.signin.function = common::Function::ChangeEmployee;
  return common::run_page(argc, argv, options, [](common::Page&) { STAFFEDIT(); });
}

}  // namespace employees
