/*
 * Shows an employee's four direct deposits as a table of inputs and saves the posted table back
 * into DP1 to DP4. The inputs are named r1c1 to r4c6, row then column, and the table, the page
 * script and the save all build on these names. The save locks the record, works out the four
 * texts in a loop that only collects them, and writes them together after the loop if no problem
 * was found. The page and the save read a stored text with the same read_deposit, so both start
 * from the same six values.
 */
#include "employees/depositsetup.h"

#include "common/tables.h"
#include "employees/deposit.h"
#include "employees/recordsave.h"
#include "framework/escape.h"
#include "framework/text.h"

using framework::html_text;

namespace employees {

namespace {

std::string dp_field(int n) { return "DP" + std::to_string(n); }

TabSave save_deposits(engine::Table& master, const framework::FieldList& posted) {
  TabSave s;
  // Without the lock nothing is read or compared; the caller learns of it through the locked flag.
  // Once the lock is held, every path runs down to the unlock at the end, which is why the loop
  // leaves with break and not with return.
  if (!lock_shown_record(master, false)) {
    s.locked = true;
    return s;
  }
  uint32_t rec = master.recno();
  std::vector<std::pair<size_t, engine::Value>> put;
  std::vector<Deposit> after;
  bool changed = false;
  for (int n = 1; n <= 4; ++n) {
    std::string field = dp_field(n);
    int i = master.field_index(field);
    std::string stored = i < 0 ? std::string() : master.get_string(field);
    Deposit shown = read_deposit(stored);
    std::string r = "r" + std::to_string(n) + "c";
    Deposit p;
    // Both arrays follow the column order c1 to c6 of the page; a column moved in one must move in
    // the other and in deposit_fields.
    std::string* parts[6] = {&p.bank, &p.routing, &p.account, &p.type, &p.percent, &p.amount};
    std::string* now[6] = {&shown.bank, &shown.routing, &shown.account,
                           &shown.type, &shown.percent, &shown.amount};
    // A cell that was not posted keeps the value read from the record, so an incomplete form does
    // not blank it.
    for (int c = 0; c < 6; ++c) *parts[c] = posted_value(posted, r + std::to_string(c + 1)).value_or(*now[c]);
    Deposit values = stored_values(p);
    std::string text = deposit_text(values);
    // Kept for unchanged rows too, since the total of the percents needs all four.
    after.push_back(values);
    if (i < 0) continue;
    // Only a deposit whose content changed is checked, so that a stored one the check
    // would refuse does not stop the others; each is written in its canonical columns.
    if (text != deposit_text(stored_values(shown))) {
      changed = true;
      if (std::optional<std::string> problem = deposit_problem(values)) {
        s.problem = "Direct deposit " + std::to_string(n) + ": " + *problem + " Nothing was saved.";
        break;
      }
    }
    // A row can be unchanged in content and still differ as text: an empty field is read as 0
    // percent and 0.00, so its canonical text is not blank and is written. Trailing blanks are
    // ignored because the field's padding does not count as a difference.
    if (framework::trim_right(text) == framework::trim_right(stored)) continue;
    if (text.size() > master.fields()[static_cast<size_t>(i)].len) {
      s.problem =
          "Direct deposit " + std::to_string(n) + " does not fit the employee record. Nothing was saved.";
      break;
    }
    put.emplace_back(static_cast<size_t>(i), engine::Value(text));
  }
  // The total is tested only if some row changed, so percents already stored above 100 do not stop
  // a save that leaves the deposits alone. After a break the list is incomplete, but then a
  // problem is set and the test is skipped.
  if (s.problem.empty() && changed && !percents_fit(after))
    s.problem = "The sum of all percents exceeds 100%. Nothing was saved.";
  if (s.problem.empty() && !put.empty()) {
    // The write is committed while the record is still locked; unlocking first would let another
    // user in before it is finished.
    master.go_to(rec);
    master.put_fields(put);
    master.commit();
  }
  master.unlock_record(rec);
  return s;
}

// At the end of the table, or where a field is missing, the row is built from an empty text and
// shows 0 and 0.00. The bank name and account number lose only their trailing blanks, so a leading
// blank that is stored stays visible.
std::string deposit_fields(const TabView& v) {
  std::string s =
      "<TABLE class=\"emp group\"><TR><TD class=\"head\"></TD><TD class=\"head\">Bank Name</TD>"
      "<TD class=\"head\">9-digit R/T No.</TD><TD class=\"head\">Employee Account No.</TD>"
      "<TD class=\"head\">C/S</TD><TD class=\"head\">% of Deposit</TD><TD class=\"head\">Amount</TD></TR>";
  for (int n = 1; n <= 4; ++n) {
    std::string stored =
        v.master.eof() || !v.master.has_field(dp_field(n)) ? std::string() : v.master.get_string(dp_field(n));
    Deposit d = read_deposit(stored);
    std::string r = "r" + std::to_string(n) + "c";
    std::string k = std::to_string(n);
    s += "<TR><TD class=\"lbl\">" + k + "</TD><TD>" +
         text_input(r + "1", framework::trim_right(d.bank), 20, 20,
                    n == 1 ? "onBlur=\"BankName(this)\"" : "") +
         "</TD><TD>" +
         text_input(r + "2", framework::trim(d.routing), 9, 9,
                    "AUTOCOMPLETE=\"off\" onChange=\"RoutingCheck(this)\"") +
         "</TD><TD>" + text_input(r + "3", framework::trim_right(d.account), 17, 0, "AUTOCOMPLETE=\"off\"") +
         "</TD><TD>" +
         text_input(r + "4", framework::trim(d.type), 1, 1, n == 1 ? "onBlur=\"TypeCheck(this)\"" : "") +
         "</TD><TD>" + text_input(r + "5", d.percent, 3, 3, "onBlur=\"PercentCheck(this)\"") + "</TD><TD>" +
         text_input(r + "6", d.amount, 8, 0, "onBlur=\"AmountCheck(this)\"") + "</TD></TR>";
  }
  s += "</TABLE>\r\n";
  return s;
}

// These checks warn while the user types and may reset a field, but they do not decide what is
// stored; save_deposits does its own. PercentCheck adds up r1c5 to r4c5 and so depends on the
// input names made in deposit_fields.
std::string deposit_scripts(const TabView&) {
  return R"JS(<SCRIPT LANGUAGE="JavaScript">
function BankName(f) { if (f.value.replace(/\s+/g, '') == '') alert("The BANK NAME must not be empty!"); }
// The routing number's check digit: weights 3, 7, 1 over the nine digits, a multiple of ten.
function RoutingOk(v) {
  if (!/^\d{9}$/.test(v)) return false;
  var w = [3, 7, 1, 3, 7, 1, 3, 7, 1], sum = 0;
  for (var i = 0; i < 9; i++) sum += w[i] * parseInt(v.charAt(i), 10);
  return sum % 10 == 0;
}
function RoutingCheck(f) {
  if (!RoutingOk(f.value)) { f.value = '         '; alert("Invalid Bank Number!"); }
}
function TypeCheck(f) {
  if (f.value != '' && 'CcSs*'.indexOf(f.value) < 0) alert("Only CcSs allowed!");
}
function DepNumberOk(v) { var t = v.replace(/^\s+|\s+$/g, ''); return t == '' || /^-?(\d+\.?\d*|\.\d+)$/.test(t); }
function DepNumber(f) {
  if (DepNumberOk(f.value)) return true;
  alert(f.value + "Please, enter a number!\nIf you leave the wrong input,\nthe database field will be\nZEROISED!");
  f.value = '0';
  return false;
}
function PercentCheck(f) {
  if (!DepNumber(f)) return;
  var total = 0;
  for (var n = 1; n <= 4; n++) total += parseFloat(f.form.elements['r' + n + 'c5'].value) || 0;
  if (total > 100) { f.value = '  0'; alert("The sum of all percents\nexeeds 100%!\nPlease correct!\n!"); }
}
function AmountCheck(f) { DepNumber(f); }
</SCRIPT>
)JS";
}

}  // namespace

TabProgram depositsetup_program() {
  TabProgram t;
  t.tab = Tab::DirectDeposit;
  t.name = "depositsetup";
  t.title = "Orlenta, Inc - DIRECT DEPOSITS";
  t.form = "depositsetup";
  t.help_page = "depositsetup.htm";
  t.title_picture = "DirDepLabel.jpg";
  t.title_alt = "Direct deposits";
  t.deposit_problem_page = true;
  t.save = save_deposits;
  t.fields = deposit_fields;
  t.scripts = deposit_scripts;
  return t;
}

int depositsetup_main(int argc, char** argv) { return tab_main(argc, argv, depositsetup_program()); }

}  // namespace employees
