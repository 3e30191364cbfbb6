/*
 * Supplies the 2020 W-4 tab to the shared tab frame as a TabProgram whose callbacks save, draw and
 * script the form. A post is turned into values by w4_values and written by save_w4 under a record
 * lock; w4_fields draws the same record fields back into inputs. The input names w4-1 to w4-6 tie
 * the drawing, the script and the save together, so they have to change together.
 */
#include "employees/withholdform.h"

#include <cctype>

#include "common/standingdeds.h"
#include "common/tables.h"
#include "employees/fieldrules.h"
#include "employees/recordsave.h"
#include "framework/escape.h"
#include "framework/text.h"

using framework::html_text;

namespace employees {

namespace {

// Entry k belongs to input w4-(k+3) and to entry k of the amounts, labels and texts below: k = 3
// is USADD, input w4-6. Reordering one list alone would store amounts in the wrong fields.
constexpr const char* kFields[4] = {"W4_DEP_DED", "W4_OTH_INC", "W4_OTH_DED", "USADD"};

// Browsers do not post an unchecked box, so an absent field reads as false. " ON " gives true, "1"
// gives false.
bool box(const framework::FieldList& posted, const char* name) {
  std::optional<std::string> v = posted_value(posted, name);
  std::string s = v ? std::string(framework::trim(*v)) : std::string();
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s == "on";
}

// A text with a letter counts as 0 as a whole; its digits are not picked out.
engine::Decimal amount(const framework::FieldList& posted, const char* name) {
  std::optional<std::string> v = posted_value(posted, name);
  if (!v || holds_letter(*v)) return engine::Decimal();
  return posted_number(*v);
}

TabSave save_w4(engine::Table& master, const framework::FieldList& posted) {
  TabSave s;
  // false asks for the three-second wait instead of a single attempt. Without the lock nothing is
  // written.
  if (!lock_shown_record(master, false)) {
    s.locked = true;
    return s;
  }
  // Taken once, so that the write and the unlock name the same record.
  uint32_t rec = master.recno();
  W4Values w = w4_values(posted);
  RecordPut put(master);
  auto write = [&](const char* field, engine::Value v) { put.add(field, std::move(v), field); };
  write("W4_NEW", engine::Value(w.filed));
  write("W4_MJOBS", engine::Value(w.multiple_jobs));
  const engine::Decimal* amounts[4] = {&w.dependents, &w.other_income, &w.other_deductions, &w.extra};
  for (int k = 0; k < 4; ++k) write(kFields[k], engine::Value(*amounts[k]));
  put.write(master, rec);
  master.unlock_record(rec);
  s.not_saved = put.not_saved();
  return s;
}

std::string w4_fields(const TabView& v) {
  // At eof(), or in a table without the field, the box is drawn unchecked and, below, the amount
  // as 0, so the form still appears.
  auto logical = [&](const char* f) {
    return !v.master.eof() && v.master.has_field(f) && v.master.get_logical(f);
  };
  auto number = [&](const char* f) {
    return !v.master.eof() && v.master.has_field(f) ? v.master.get_number(f) : engine::Decimal();
  };
  bool filed = logical("W4_NEW");
  // Has to agree with W4Filed, which runs only on a click: the page must already open with the
  // amounts disabled when the box is unchecked.
  std::string amount_attrs = filed ? "" : "DISABLED";
  std::string s = "<TABLE class=\"emp group\"><TR><TD COLSPAN=3 class=\"head\">2020 W-4 Form</TD></TR>";
  auto line = [&](const char* label, const char* text, const std::string& input) {
    s += "<TR><TD class=\"lbl\">" + html_text(label) + "</TD><TD>" + html_text(text) + "</TD><TD>" + input +
         "</TD></TR>";
  };
  line("", "Employee has filed 2020 W-4 Form as shown below:",
       check_box("w4-1", filed, "onClick=\"W4Filed(this)\""));
  line("W-4 Step 2", "Employee has more than on job or spouse works", check_box("w4-2", logical("W4_MJOBS")));
  const char* labels[4] = {"W-4 Step 3", "W-4 Step 4a", "W-4 Step 4b", "W-4 Step 4c"};
  const char* texts[4] = {"Dependents Annual Deduction amount", "Other Annual income taxable",
                          "Deductions amount other than Standard", "Extra Withholding each Pay Period"};
  for (int k = 0; k < 4; ++k)
    line(labels[k], texts[k],
         text_input("w4-" + std::to_string(k + 3), number_text(number(kFields[k]), 2), 10, 0,
                    amount_attrs + " onBlur=\"DedNumber(this)\""));
  s += "</TABLE>\r\n";
  return s;
}

// W4Filed finds the amounts by name, so its range 3 to 6 must match the names w4_fields makes from
// k + 3.
std::string w4_scripts(const TabView& v) {
  return common::JAVA_OFFSETDESK(v.frame.year) + R"JS(<SCRIPT LANGUAGE="JavaScript">
// The four amounts can be entered only while the employee has filed the 2020 form.
function W4Filed(box) {
  for (var n = 3; n <= 6; n++) box.form.elements['w4-' + n].disabled = !box.checked;
}
</SCRIPT>
)JS";
}

}  // namespace

// The amounts are read whatever the first box says: a post with w4-3 as "500" and no w4-1 gives
// filed false and dependents 500.
W4Values w4_values(const framework::FieldList& posted) {
  W4Values w;
  w.filed = box(posted, "w4-1");
  w.multiple_jobs = box(posted, "w4-2");
  w.dependents = amount(posted, "w4-3");
  w.other_income = amount(posted, "w4-4");
  w.other_deductions = amount(posted, "w4-5");
  w.extra = amount(posted, "w4-6");
  return w;
}

// action stays empty, so the form posts back to this program, and hidden stays an empty function.
TabProgram withholdform_program() {
  TabProgram t;
  t.tab = Tab::W4;
  t.name = "withholdform";
  t.title = "Wagora Web - 2020 W-4 Form";
  t.form = "offsetdesk";
  t.help_page = "";  // the deductions scripts bring the help pop-ups
  t.title_picture = "W4Label.jpg";
  t.title_alt = "2020 W-4 form";
  t.key_in_emp_no = true;
  t.problem_title = "Wagora Web - User Login Problem";
  t.save = save_w4;
  t.fields = w4_fields;
  t.scripts = w4_scripts;
  return t;
}

int withholdform_main(int argc, char** argv) { return tab_main(argc, argv, withholdform_program()); }

}  // namespace employees
