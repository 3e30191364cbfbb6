/*
 * Turns a posted new-hire form into one master record and writes the page that reports the result
 * above a fresh form. HIREINTAKE reads the company defaults and the choice lists first, because
 * add_employee checks posted choices against the same lists that show_form offers. add_employee
 * cleans the fields, then loops: read the numbers in use, append, and keep the record only if
 * nothing else was appended in between. Its Outcome carries a refusal, a busy table or the new
 * number and password to show_form. Tables and posted fields are reached through process-wide
 * state, not parameters.
 */
#include "employees/hireintake.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "common/empnumbers.h"
#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/signin.h"
#include "common/skeleton.h"
#include "common/tables.h"
#include "common/webpass.h"
#include "employees/fieldrules.h"
#include "employees/lists.h"
#include "employees/page.h"
#include "employees/recordform.h"
#include "employees/recordsave.h"
#include "engine/error.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"

using framework::html_text;

namespace employees {

namespace {

engine::Workspace& ws() { return common::workspace(); }
const common::WorkAreas& areas() { return common::work_areas(); }

// A field the browser did not send reads the same as an empty one, so the rules below need no case
// of their own for a missing field.
std::string field(std::string_view name) {
  return posted_value(framework::P().AFIELDARRAY, name).value_or("");
}

// What one save attempt did. A default Outcome stands for a display without a save; refused and
// busy are set on returns that add nobody, so number stays empty there.
struct Outcome {
  bool refused = false;  // mandatory data missing
  bool busy = false;     // the table's append lock, or an unnumbered record, held too long
  // Filled only after the record is committed. show_form takes a non-empty number as the sign that
  // an employee was added.
  std::string number, password, name;
  std::vector<std::string> not_saved;
};

// A number that holds a letter is 0; else its value.
engine::Decimal new_number(std::string_view posted) {
  // "1,250.50" gives 1250.50 and "12a" gives 0. number_rule returns nothing for the second, which
  // suits an edit; a new record has no stored value to keep.
  return holds_letter(posted) ? engine::Decimal() : posted_number(posted);
}

// An exemption part: "0" when it holds a letter or has more than two places, a leading
// blank for one character.
std::string new_exemption(std::string_view posted) {
  // "2" becomes " 2", an empty text two blanks, and "100" or "x" first "0" and then " 0". The
  // result is exactly two characters, so the federal and state parts joined in EXEMPT keep their
  // positions.
  std::string p(framework::trim_right(posted));
  if (holds_letter(p) || p.size() > 2) p = "0";
  if (p.size() == 1) p = " " + p;
  p.resize(2, ' ');
  return p;
}

// A choice of a list the page offered, else the one the page shows first.
std::string listed_or_first(std::string_view posted, const std::vector<std::string>& offered) {
  // The comparison is exact; only the returned text is trimmed. A value that was not offered gives
  // way to the first entry, and an empty list gives an empty text.
  for (const std::string& o : offered)
    if (posted == o) return std::string(framework::trim(o));
  return offered.empty() ? std::string() : std::string(framework::trim(offered.front()));
}

long long choice_or_first(std::string_view posted, const std::vector<Choice>& offered) {
  if (std::optional<long long> n = posted_choice(offered, posted)) return *n;
  return offered.empty() ? 0 : offered.front().number;
}

std::string code_or(const ChoiceList& list, std::string_view posted, char fallback) {
  return std::string(1, list.code(posted).value_or(fallback));
}

// CHECK_NEW: whether a live record has exactly this SSN.
bool ssn_exists(engine::Table& master, const std::string& ssn) {
  common::KeepPlace keep(master, common::KeepPlace::kRecordOrder);
  int f = master.field_index("SSN");
  if (f < 0) return false;
  // The comparison is with the raw field text, so the SSN is cut to the field's width first;
  // ssn_rule has already padded it to 11 characters.
  for (master.go_top(); !master.eof(); master.skip())
    if (master.raw(static_cast<size_t>(f)) ==
        std::string_view(ssn).substr(0, master.fields()[static_cast<size_t>(f)].len))
      return true;
  return false;
}

// The employee numbers of the records before `mine`, once every one of them has its
// number (a blank one that another program holds locked is being added right now). Nothing
// when that does not happen within three seconds.
std::optional<common::EmployeeNumbers> numbers_before(engine::Table& master, uint32_t mine) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    // Scanned again on each round, since a record that was blank last time may have its number by
    // now.
    common::EmployeeNumbers n = common::scan_employee_numbers(master, mine);
    bool pending = false;
    for (uint32_t rec : n.blank) {
      if (rec > mine) continue;
      // A blank record that another process holds locked is one being added right now.
      if (master.lock_record(rec))
        master.unlock_record(rec);
      else
        pending = true;
    }
    if (!pending) return n;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Outcome add_employee(const CompanyDefaults& co, const RecordLists& lists) {
  Outcome o;
  // text_rule trims before it turns "_" into blanks, so a second trim is needed: "_Ann_" comes
  // back as " Ann " and "_" as a single blank, which would otherwise pass the test for an empty
  // name.
  std::string first(framework::trim(text_rule(field("First")))),
      last(framework::trim(text_rule(field("Last"))));
  std::string address = framework::ascii_upper(text_rule(field("Address")));
  std::string state = framework::ascii_upper(question_blank(field("State")));
  std::string ssn_posted = field("SSN");
  std::string ssn = ssn_rule(ssn_posted);
  // The SSN is judged by the posted text because ssn_rule never returns an empty one: without
  // digits it gives eleven blanks.
  if (first.empty() || last.empty() || address.empty() || state.empty() || !has_digit(ssn_posted)) {
    o.refused = true;
    return o;
  }
  engine::Table& master = ws()[areas().NMASTER];
  if (ssn_exists(master, ssn))
    common::WARNSOMETHINGWRONG({"Employee SSN: " + std::string(framework::trim(ssn)) + "already EXISTS!"},
                               common::company_display(common::session().state.hcompany));
  // The key and the width of WEB_PASS are checked before anything is appended, so an installation
  // that cannot store the password form fails without leaving a record behind.
  std::optional<proof::ProofKey> key = common::installation_key();
  if (!key) throw engine::RtError("BASE", engine::EG_ARG, 0, "The installation has no usable secret");
  if (!common::web_pass_fits(common::field_width(master, "WEB_PASS")))
    throw engine::RtError("BASE", engine::EG_ARG, 0,
                          "The employee master's WEB_PASS field is too narrow for the stored password form",
                          master.path(), "APPEND");

  int epoch = ws().settings.epoch;
  std::string today = engine::Date::today().dtoc();
  std::string blank(BLANK_DATE);
  // The plain password lives on only in the Outcome, for the page; the record gets the form that
  // web_pass_form makes from it.
  std::string password = common::random_initial_password();
  std::string tax_state = listed_or_first(field("RegionLevy"), lists.tax_states());
  std::string sui_state = listed_or_first(field("SUIstate"), lists.tax_states());
  // Reached when no state was offered or the chosen entry is blank; the unemployment state then
  // follows the tax state.
  if (sui_state.empty()) sui_state = tax_state;
  // Read once because PAYRATE and OTRATE both come from it; a posted rate with a letter makes both
  // 0.
  engine::Decimal payrate = new_number(field("Payrate"));
  // Nothing comes back for an address wider than the field. The employee is still added, with a
  // blank EMAIL, and the page names the e-mail as left out.
  std::optional<std::string> email = email_rule(field("Email"), common::field_width(master, "EMAIL"));
  if (!email) o.not_saved.push_back("e-mail");
  // Browsers leave an unticked checkbox out of the post, so a missing field gives false here.
  auto check = [](std::string_view name) { return engine::Value(field(name) == "on"); };

  // Built once, ahead of the numbering loop, so another pass only needs a new number. EMP_NO must
  // stay the first entry, because the loop fills it through values.front(). Some fields join two
  // codes: federal "Married" with state "Single" stores STATUS "MS", and exemptions "2" and "1"
  // store EXEMPT " 2 1".
  std::vector<std::pair<std::string, engine::Value>> values = {
      {"EMP_NO", engine::Value()},  // the number, once known
      {"WEB_PASS", engine::Value(common::web_pass_form(*key, password, true))},
      {"NAME", engine::Value(name_rule(last, first))},
      {"GENDER", engine::Value(code_or(GENDERS, field("Gender"), 'M'))},
      {"ADDRESS", engine::Value(address)},
      {"CITY", engine::Value(framework::ascii_upper(text_rule(field("City"))))},
      {"STATE", engine::Value(state)},
      {"TITLE", engine::Value(text_rule(field("Title")))},
      {"PHONE", engine::Value(text_rule(field("Phone")))},
      {"ZIP", engine::Value(question_blank(field("Zip")))},
      {"EMAIL", engine::Value(email.value_or(""))},
      {"SSN", engine::Value(ssn)},
      {"PAYRATE", engine::Value(payrate)},
      {"OTRATE", engine::Value(payrate * engine::Decimal::from_units(15, 1))},
      {"PERIOD", engine::Value(code_or(PAY_PERIODS, field("payperiod"), 'W'))},
      {"PAYTYPE", engine::Value(code_or(PAY_TYPES, field("PayType"), 'H'))},
      {"EXEMPT", engine::Value(new_exemption(field("fex")) + new_exemption(field("sex")))},
      {"STATUS", engine::Value(code_or(FEDERAL_STATUS, field("Federalst"), 'S') +
                               code_or(STATE_STATUS, field("statest"), 'S'))},
      {"USADD", engine::Value(new_number(field("Usadd")))},
      {"STADD", engine::Value(new_number(field("Stadd")))},
      {"REGIONLEVY", engine::Value(tax_state)},
      {"TAXSTAT2", engine::Value(listed_or_first(field("RegionLevy2"), lists.additional_states()))},
      {"SUISTATE", engine::Value(sui_state)},
      {"PCTSTWH", engine::Value(new_number(field("WithPerc")))},
      {"PCTUSWH", engine::Value(new_number(field("WithDollar")))},
      {"STARTDATE", engine::Value(new_date_rule(field("Hiredate"), today, epoch))},
      {"BIRTHDATE", engine::Value(new_date_rule(field("BirthDate"), blank, epoch))},
      {"ENDDATE", engine::Value(new_date_rule(field("EndDate"), blank, epoch))},
      {"LASTRAISE", engine::Value(new_date_rule(field("lastRaise"), today, epoch))},
      {"VAC_ACR_RT", engine::Value(new_number(field("Vac_Acr_Rt")))},
      {"VACPRIOR", engine::Value(new_number(field("VacPrior")))},
      {"SIC_ACR_RT", engine::Value(new_number(field("Sic_Acr_Rt")))},
      {"SICKPRIOR", engine::Value(new_number(field("SickPrior")))},
      {"VAC_START", engine::Value(new_date_rule(field("Vac_Start"), blank, epoch))},
      {"SIC_START", engine::Value(new_date_rule(field("Sic_Start"), blank, epoch))},
      {"ACC_VACHRS", engine::Value(new_number(field("Acc_VacHrs")))},
      {"ACC_SICHRS", engine::Value(new_number(field("Acc_SicHrs")))},
      {"PRT_VAC_T", engine::Value(code_or(ACCRUAL_METHODS, field("vacmethod"), 'N'))},
      {"PRT_SIC_T", engine::Value(code_or(ACCRUAL_METHODS, field("sicmethod"), 'N'))},
      {"VAC_HR_RT", engine::Value(new_number(field("Vac_Hr_Rt")))},
      {"SIC_HR_RT", engine::Value(new_number(field("Sic_Hr_Rt")))},
      {"VAC_OVER", check("Vac_over")},
      {"VAC_RESET", check("Vac_reset")},
      {"VAC_DUSED", check("AddVacHrsUsedMax")},
      {"SIC_OVER", check("Sic_over")},
      {"SIC_RESET", check("Sic_reset")},
      {"SIC_DUSED", check("AddSickHrsUsedMax")},
      {"PRTVSSTUB", check("Prtvsstub")},
      {"TIPPED", check("Tipped")},
      {"DEF_COMP", check("Def_Comp")},
      {"PENSION", check("Pension")},
      {"DEPT", engine::Value(choice_or_first(field("Department"), lists.depts))},
      {"WCID", engine::Value(choice_or_first(field("WC"), lists.classes))},
      {"EICTABLE", engine::Value("N")},
  };
  (void)co;

  // The number goes after the highest of the records there, once every one being added
  // elsewhere has its own; the record is then appended with all its values as one change.
  // Another program that appends in between (after the numbers were read) makes this one
  // read them again.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::string number;
  for (;;) {
    // With 40 records, the numbers of records 1 to 40 are read and the new record is expected to
    // be 41. If another program appends 41 first, this one gets a later record, the test below
    // fails and the numbers are read again.
    const uint32_t seen = master.reccount();
    std::optional<common::EmployeeNumbers> others = numbers_before(master, seen + 1);
    if (!others) {
      o.busy = true;
      return o;
    }
    number = common::next_employee_number(others->highest);
    if (number.empty())
      common::WARNSOMETHINGWRONG(
          {"NO EMPLOYEE NUMBER IS FREE!", "Employee numbers have four digits and 9999 is taken."},
          common::company_display(common::session().state.hcompany));
    // Opened before the append so that the new record and its values belong to the same batch. It
    // is local to one pass: a pass that does not reach commit() ends its batch uncommitted.
    engine::Table::Batch batch(master);
    if (!common::RECORDADD(3, areas().NMASTER)) {
      o.busy = true;
      return o;
    }
    const uint32_t mine = master.recno();
    // Getting exactly the next record shows that nobody appended since the numbers were read, so
    // the number worked out from them still holds.
    if (mine == seen + 1) {
      values.front().second = engine::Value(number);
      // A value that does not fit its field is left blank (0) and named on the page.
      RecordPut put(master);
      // The values are moved out of the list, which is possible only because this branch ends the
      // loop; a later pass would find them gone.
      for (auto& [name, v] : values) put.add(name, std::move(v), name);
      o.not_saved.insert(o.not_saved.end(), put.not_saved().begin(), put.not_saved().end());
      put.write(master, mine);
      batch.commit();
      // Unlocked only after the commit. numbers_before takes a blank record it can lock as one
      // nobody is filling, so an earlier unlock could let another request pass over this number
      // and give it out twice.
      master.unlock_record(mine);
      break;
    }
    // Tested only after a pass that lost the race, so one attempt is always made. numbers_before
    // has a limit of its own, so the whole wait can exceed three seconds.
    if (std::chrono::steady_clock::now() > deadline) {
      o.busy = true;
      return o;
    }
  }
  o.number = number;
  o.password = password;
  o.name = name_rule(last, first);
  return o;
}

void show_form(const PageFrame& f, const CompanyDefaults& co, const RecordLists& lists,
               const std::string& payrate, const Outcome& o) {
  // The messages are gathered first because record_scripts takes them for the page head. Several
  // can appear together, but the accruals reminder gives way to the refusal message.
  std::string popups;
  if (o.refused)
    popups += popup_alert(
        "<B>Data NOT Complete</B><BR><B>New Employee Data</B><BR><BR>Not all mandatory data "
        "entered!<BR>Please enter the red-labelled First Name, Last Name, Address, State and "
        "Employee SSN.");
  else if (!co.vac_acr_rt.is_zero() || !co.sic_acr_rt.is_zero())
    popups += popup_info(
        "<B>REMINDER</B><BR><BR><B>Accruals setup</B><BR>Please do not forget to setup the SICK "
        "and VACATION accruals for this new employee ");
  if (o.busy)
    popups += popup_alert(
        "<B>Not added</B><BR><BR>The employee table is in use by another program. The new "
        "employee was not added; please save again.");
  if (!o.number.empty())
    popups += popup_info(
        "<B>New employee added</B><BR><BR>" + html_text(o.name) + " is employee number <B>" +
        html_text(o.number) + "</B>.<BR>Employee web login: <B>" + html_text(f.state.haddendum + o.number) +
        "</B>, initial password <B>" + html_text(o.password) +
        "</B><BR>Hand it over to the employee, who must change it at the first sign-in. It is "
        "shown only now.");
  if (!o.not_saved.empty()) {
    std::string names;
    for (const std::string& n : o.not_saved) names += "<BR>" + html_text(n);
    popups += popup_alert("<B>Left blank</B><BR><BR>These values did not fit their fields:" + names);
  }

  engine::Table& master = ws()[areas().NMASTER];
  // From the posted form only the pay rate is handed on here; the other inputs are the company
  // defaults and the lists.
  RecordView view = new_record_view(co, lists, payrate);
  framework::OutputPage& out = framework::P().NHOUT;
  out.write(page_head(f, HIREINTAKE_TITLE, "staffedit.htm", record_scripts(RecordKind::New, popups)));
  write_page_top(out, f, "NewEmp2Label.jpg", "New employee");
  std::string s = page_body_open();
  s += "<FORM Name=\"oldempl\" Method=\"POST\" Action=\"hireintake.dll\">\r\n";
  s += image_button(f, "AllSave", "ButSave.gif", "Save") + "<BR>\r\n";
  auto width = [&](std::string_view name) { return common::field_width(master, name); };
  s += record_fields(f, view, lists, RecordKind::New, co, width) + "\r\n";
  s += image_button(f, "AllSave", "ButSave.gif", "Save") + "\r\n";
  // Written inside the form, so that the next save posts the page state back along with the
  // fields.
  s += common::page_state_hidden_fields(f.state) + "\r\n</FORM>\r\n";
  s +=
      "<A HREF=\"javascript:Help1()\">Help</A> &nbsp; <A HREF=\"javascript:Help2()\">Questions and answers</A>\r\n";
  s += page_end(f);
  out.write(s);
}

}  // namespace

void HIREINTAKE() {
  const common::PageState& st = common::session().state;
  engine::Table& company = ws()[areas().NCOMPANY];
  CompanyDefaults co = read_company_defaults(company);
  Visibility vis = session_visibility();
  RecordLists lists;
  // The same visibility limits the list shown and the departments a save accepts: a posted
  // department outside it is replaced by the first visible one.
  lists.depts = department_choices(ws().find(areas().NDEPARTMENT), vis);
  lists.classes = class_choices(ws().find(areas().NWCID), 27);
  lists.states = tax_states(framework::P().NETDIR, framework::P().CUSERID, co.state);

  Outcome o;
  std::string payrate = "0.000";
  if (button_pressed(framework::P().AFIELDARRAY, "AllSave")) {
    o = add_employee(co, lists);
    // Keeps the rate as typed, even where new_number stored 0 for it. If the field was not posted,
    // "0.000" stays.
    if (std::optional<std::string> posted = posted_value(framework::P().AFIELDARRAY, "Payrate"))
      payrate = std::string(framework::trim(*posted));
  }
  show_form(process_frame(st), co, lists, payrate, o);
}

int hireintake_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "hireintake";
  options.browsers = common::BrowserRule::FirefoxChromeSafari;
  options.signin.function = common::Function::NewEmployee;
  // The page argument goes unused because HIREINTAKE finds its session, tables and posted fields
  // through the shared accessors.
  return common::run_page(argc, argv, options, [](common::Page&) { HIREINTAKE(); });
}

}  // namespace employees
