#include "employees/regionlevy.h"

#include "common/locking.h"
#include "common/opener.h"
#include "common/pagestate.h"
#include "common/tables.h"
#include "employees/recordsave.h"
#include "framework/escape.h"
#include "framework/text.h"

using framework::html_attr;
using framework::html_text;

namespace employees {

const std::array<const char*, 11> EXEMPTION_BOXES = {
    "WH", "FICA", "SUI", "FUTA", "SWH", "STAFFGATE", "LOCAL2", "SDI", "LOCAL3", "LOCAL4", "LOCAL5"};
const std::vector<std::string> EMPLOYMENT_TYPES = {"1 - Normal", "2 - Officer", "3 - Owner", "4 - 1099"};
const std::vector<std::string> FULL_TIME = {"Full Time", "Part Time", "Seasonal"};
const std::vector<std::string> ETHNICITIES = {"Unknown", "America Indian", "Asian", "African American",
                                              "Hawaian", "Hispanic",       "White", "Mlti-Race"};
const std::vector<std::string> CITIZENSHIPS = {"Unknown", "US Citizen", "Resident Alien",
                                               "Non Resident Alien"};

namespace {

constexpr const char* kNonResident[6] = {"S_NRSDNT", "L1NRSDNT", "L2NRSDNT",
                                         "L3NRSDNT", "L4NRSDNT", "L5NRSDNT"};
constexpr const char* kNonResidentBox[6] = {"NONRES", "LOC1", "LOC2", "LOC3", "LOC4", "LOC5"};
constexpr const char* kExemptLabel[11] = {
    "Federal Withholding", "FICA", "SUI", "FUTA", "State Withholding", "", "", "SDI", "", "", ""};

bool on(const framework::FieldList& posted, std::string_view name) {
  return posted_value(posted, name).value_or("") == "on";
}

size_t shown_in(const std::vector<std::string>& list, std::string_view stored) {
  std::string_view s = framework::trim(stored);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == s) return i;
  return 0;
}

// The company's local tax names 1 to 5 (S_STAFFGATE, cut to ten characters as the field
// is, and S_LOCAL2 to S_LOCAL5).
std::array<std::string, 6> local_names(const engine::Table& company) {
  std::array<std::string, 6> n;
  n[1] = common::field_text(company, "S_STAFFGAT");
  for (int k = 2; k <= 5; ++k)
    n[static_cast<size_t>(k)] = common::field_text(company, "S_LOCAL" + std::to_string(k));
  return n;
}

// The flags and, on regionlevy, the attributes.
TabSave save_tax(engine::Table& master, const framework::FieldList& posted, bool attributes) {
  TabSave s;
  // One attempt: a record held elsewhere is not saved.
  if (!lock_shown_record(master, true)) {
    s.locked = true;
    return s;
  }
  uint32_t rec = master.recno();
  RecordPut put(master);
  auto write = [&](const char* field, engine::Value v, const char* label) {
    put.add(field, std::move(v), label);
  };
  write("TAXOPTIONS", engine::Value(taxoptions_rule(posted, master.get_string("TAXOPTIONS"))), "Exemptions");
  for (int k = 0; k < 6; ++k)
    write(kNonResident[k], engine::Value(on(posted, kNonResidentBox[k])), "Non-resident");
  if (attributes) {
    if (std::optional<std::string> t = posted_value(posted, "EmpType"))
      write("EMP_TYPE", engine::Value(employment_type_rule(*t)), "Employment Type");
    const std::tuple<const char*, const char*, const std::vector<std::string>*, const char*> lists[] = {
        {"FullTime", "FULLTIME", &FULL_TIME, "Full Time"},
        {"Ethnicity", "ETHNICITY", &ETHNICITIES, "Ethnicity"},
        {"Citizen", "CITIZEN", &CITIZENSHIPS, "Citizenship"}};
    for (const auto& [name, field, list, label] : lists) {
      std::optional<std::string> v = posted_value(posted, name);
      if (!v) continue;
      if (std::find(list->begin(), list->end(), *v) == list->end()) {
        s.not_saved.push_back(label);
        continue;
      }
      write(field, engine::Value(*v), label);
    }
    if (std::optional<std::string> v = posted_value(posted, "Emerg_info"))
      write("EMERG_INFO", engine::Value(std::string(framework::trim(*v))), "Emergency contact");
    if (std::optional<std::string> v = posted_value(posted, "Oth_notes"))
      write("OTH_NOTES", engine::Value(std::string(framework::trim(*v))), "Other Info");
  }
  // The pay-rate confidentiality flag (EOPTIONS) has no control here and stays.
  put.write(master, rec);
  master.unlock_record(rec);
  s.not_saved.insert(s.not_saved.end(), put.not_saved().begin(), put.not_saved().end());
  return s;
}

// Whether the pay history holds a check of the employee.
bool has_paychecks(std::string_view emp_no) {
  engine::Table* det = common::workspace().find(common::work_areas().NDETAILS);
  if (!det || emp_no.empty()) return false;
  common::KeepPlace keep(*det);
  if (!det->set_order("emp_no")) return false;
  return det->seek(engine::Value(std::string(emp_no)), true);
}

std::string tax_fields(const TabView& v, bool attributes) {
  std::string stored = v.master.eof() ? std::string() : v.master.get_string("TAXOPTIONS");
  std::string state = v.master.eof() ? std::string() : common::field_text(v.master, "REGIONLEVY");
  std::array<std::string, 6> locals = local_names(v.company);
  std::string s =
      "<TABLE class=\"emp\" CELLSPACING=0 CELLPADDING=0><TR VALIGN=\"top\"><TD><TABLE class=\"group\">";
  s += "<TR><TD COLSPAN=3 class=\"head\">Exempt from</TD></TR>";
  for (size_t n = 1; n <= 11; ++n) {
    std::string label = kExemptLabel[n - 1];
    std::string beside;
    if (n == 6 || n == 7) label = locals[n - 5];
    if (n >= 9) label = locals[n - 6];
    if (label.empty()) label = "Local tax " + std::to_string(n <= 7 ? n - 5 : n - 6);
    if (n == 5 || n == 8) beside = state;
    s += "<TR><TD class=\"lbl\">" + html_text(label) + "</TD><TD>" +
         check_box(EXEMPTION_BOXES[n - 1], exempt_shown(stored, n)) + "</TD><TD>" + html_text(beside) +
         "</TD></TR>";
  }
  s += "<TR><TD class=\"lbl\">Sub-contractor (1099)</TD><TD>" +
       check_box("c1099", false, "onClick=\"Box1099(this)\"") +
       "</TD><TD></TD></TR></TABLE></TD><TD><TABLE class=\"group\">";
  s += "<TR><TD COLSPAN=2 class=\"head\">Non-resident of</TD></TR>";
  std::string company_state = common::field_text(v.company, "S_STATE");
  for (int k = 0; k < 6; ++k) {
    std::string label = k == 0 ? company_state : locals[static_cast<size_t>(k)];
    if (label.empty()) label = k == 0 ? "the State" : "Locality " + std::to_string(k);
    bool flag =
        !v.master.eof() && v.master.has_field(kNonResident[k]) && v.master.get_logical(kNonResident[k]);
    s += "<TR><TD class=\"lbl\">" + html_text(label) + "</TD><TD>" + check_box(kNonResidentBox[k], flag) +
         "</TD></TR>";
  }
  s += "</TABLE></TD></TR></TABLE>\r\n";
  if (attributes) {
    auto text = [&](const char* field) {
      return v.master.eof() ? std::string() : common::field_text(v.master, field);
    };
    s += "<TABLE class=\"emp group\">";
    s += "<TR><TD class=\"lbl\">Employment Type</TD><TD>" +
         select("EmpType", EMPLOYMENT_TYPES, employment_type_shown(text("EMP_TYPE"))) + "</TD></TR>";
    s += "<TR><TD class=\"lbl\">Full Time</TD><TD>" +
         select("FullTime", FULL_TIME, shown_in(FULL_TIME, text("FULLTIME"))) + "</TD></TR>";
    s += "<TR><TD class=\"lbl\">Ethnicity</TD><TD>" +
         select("Ethnicity", ETHNICITIES, shown_in(ETHNICITIES, text("ETHNICITY"))) + "</TD></TR>";
    s += "<TR><TD class=\"lbl\">Citizenship</TD><TD>" +
         select("Citizen", CITIZENSHIPS, shown_in(CITIZENSHIPS, text("CITIZEN"))) + "</TD></TR>";
    int emerg = static_cast<int>(common::field_width(v.master, "EMERG_INFO"));
    int notes = static_cast<int>(common::field_width(v.master, "OTH_NOTES"));
    s += "<TR><TD class=\"lbl\">Emergency contact</TD><TD>" +
         text_input("Emerg_info", text("EMERG_INFO"), 60, emerg, "STYLE=\"max-width:600px\"") + "</TD></TR>";
    s += "<TR><TD class=\"lbl\">and/or Other Info</TD><TD>" +
         text_input("Oth_notes", text("OTH_NOTES"), 60, notes, "STYLE=\"max-width:600px\"") + "</TD></TR>";
    s += "</TABLE>\r\n";
  }
  return s;
}

std::string tax_scripts() {
  std::string s = "<SCRIPT LANGUAGE=\"JavaScript\">\r\nvar exemptBoxes = [";
  for (size_t i = 0; i < EXEMPTION_BOXES.size(); ++i)
    s += std::string(i ? "," : "") + "'" + EXEMPTION_BOXES[i] + "'";
  s += R"JS(];
function SetExemptions(form, on) {
  for (var i = 0; i < exemptBoxes.length; i++) form.elements[exemptBoxes[i]].checked = on;
}
function Box1099(box) {
  var f = box.form;
  if (f.lPayroll.value == 'A') {
    alert("Paychecks found\nCannot Change Tax Status\nContact your Payroll Processor! " + "A");
    box.checked = false;
    return;
  }
  if (!box.checked) { SetExemptions(f, false); return; }
  if (confirm("You have checked the 1099 box.\nThis box should only be checked for those employees\n" +
              "that are truly exempt, such as FOREIGN INDIVIDUALS,\nSUB-CONTRACTORS, 1099, etc. If you wish to have ZERO \n" +
              "WITHHOLDING instead, remove the check mark and enter\n99 Exemptions on the previous screen\n\n" +
              "Continue with Sub-contractor Status?"))
    SetExemptions(f, true);
  else
    box.checked = false;
}
</SCRIPT>
)JS";
  return s;
}

TabProgram tax_program(bool regionlevy) {
  TabProgram t;
  t.tab = Tab::Tax;
  t.name = regionlevy ? "regionlevy" : "leavebook";
  t.title = "Orlenta, Inc - TAX STATES / EXEMPT";
  t.form = "regionlevy";
  t.action = "regionlevy";
  t.help_page = "regionlevy.htm";
  t.title_picture = "TaxStatesLabel.jpg";
  t.title_alt = "Tax states and exemptions";
  t.four_char_number = true;
  t.save = [regionlevy](engine::Table& master, const framework::FieldList& posted) {
    return save_tax(master, posted, regionlevy);
  };
  t.fields = [regionlevy](const TabView& v) { return tax_fields(v, regionlevy); };
  t.scripts = [](const TabView&) { return tax_scripts(); };
  t.hidden = [](const TabView& v) {
    return common::hidden_field("lPayroll", has_paychecks(v.emp_no) ? "A" : "B");
  };
  return t;
}

}  // namespace

std::string taxoptions_rule(const framework::FieldList& posted, std::string_view stored) {
  std::string flags;
  for (const char* box : EXEMPTION_BOXES) flags += on(posted, box) ? 'Y' : 'N';
  std::string_view rest = framework::trim_right(stored);
  if (rest.size() > flags.size()) flags += rest.substr(flags.size());
  return flags;
}

bool exempt_shown(std::string_view stored, size_t n) {
  return n >= 1 && n <= stored.size() && stored[n - 1] == 'Y';
}

std::string employment_type_rule(std::string_view posted) {
  for (size_t i = 0; i < EMPLOYMENT_TYPES.size(); ++i)
    if (EMPLOYMENT_TYPES[i] == posted) return std::to_string(i + 1);
  return "1";
}

size_t employment_type_shown(std::string_view stored) {
  std::string_view s = framework::trim(stored);
  if (s.size() == 1 && s[0] >= '1' && s[0] <= '4') return static_cast<size_t>(s[0] - '1');
  return 0;
}

TabProgram regionlevy_program() { return tax_program(true); }
TabProgram leavebook_program() { return tax_program(false); }

int regionlevy_main(int argc, char** argv) { return tab_main(argc, argv, regionlevy_program()); }
int leavebook_main(int argc, char** argv) { return tab_main(argc, argv, leavebook_program()); }

}  // namespace employees
