/*
 * Shows, stores and reports the deduction amounts kept on an employee's payroll row. The page
 * writes each slot's amount as Units<n> and its kind as dAmount<n>, and the save reads the same
 * names back, so the two must agree. A save checks the whole post before it touches a table, then
 * updates the existing row under its lock or appends a new one. Its outcome is a DedSave, which
 * has a message for the user when nothing was written because of a lock or a bad amount. The
 * report walks the payroll rows on its own and changes nothing.
 */
#include "jobs/deductions.h"

#include "common/locking.h"
#include "common/pages.h"
#include "common/tables.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "jobs/lines.h"
#include "payroll/deductions.h"
#include "payroll/grid_script.h"

namespace jobs {

using framework::html_attr;
using framework::html_text;
using framework::js_string;
using payroll::kSlots;
using payroll::Paycheck;

namespace {

// The employee's payroll row: the first current-payroll row with the number; 0 when none.
uint32_t payroll_row(engine::Table& text, std::string_view emp_no) {
  // The table's place and order are put back on return, so callers go to the record number
  // themselves. Record numbers start at 1, which leaves 0 free for "none".
  common::KeepPlace keep(text);
  text.set_order("emp_no");
  return text.seek(engine::Value(std::string(emp_no)), true) ? text.recno() : 0;
}

std::string money_text(const Decimal& d) { return d.rounded(2).to_fixed(2); }

}  // namespace

// NotPosted is silent as well, since the user did not ask for a save.
std::string ded_save_message(DedSave d) {
  switch (d) {
    case DedSave::NotPosted:
    case DedSave::Saved:
    case DedSave::Added:
      return {};
    case DedSave::Held:
      return "The employee's payroll row is in use by another program. Nothing was saved, please try again.";
    case DedSave::Refused:
      return "The employee's payroll row could not be added right now. Nothing was saved, please try again.";
    case DedSave::TooLarge:
      return "An amount is too large for its field. Nothing was saved.";
    case DedSave::NotANumber:
      return "An amount is not a number. Nothing was saved.";
  }
  return {};
}

DedSave SAVE_DEDS(const JobTables& t, const Worker& emp, const framework::FieldList& posted,
                  const JobState& s) {
  // The slots posted with kind "A" and their amounts. A post without any amount is not a
  // post of the deductions page (its back buttons elsewhere post none).
  bool any = false;
  // Pairs of slot number and amount. They are gathered before any lock is taken, so one bad amount
  // refuses the whole post with nothing changed.
  std::vector<std::pair<int, Decimal>> amounts;
  for (int n = 1; n <= kSlots; ++n) {
    const std::string k = std::to_string(n);
    const std::string* units = posted.find("Units" + k);
    // Any Units field marks the post as one of the deductions page, whatever its kind. Units3 with
    // an empty dAmount3 sets this but adds no amount, so slot 3 keeps its stored value.
    if (units && *units != framework::kNil) any = true;
    const std::string* kind = posted.find("dAmount" + k);
    if (kind && (*kind == "A" || *kind == "a")) {
      std::optional<Decimal> amount =
          payroll::posted_amount(units && *units != framework::kNil ? *units : std::string());
      if (!amount) return DedSave::NotANumber;
      amounts.emplace_back(n, *amount);
    }
  }
  if (!any) return DedSave::NotPosted;

  engine::Table& text = t.T();
  const uint32_t rec = payroll_row(text, emp.emp_no);
  if (rec) {
    text.go_to(rec);
    // Locks the record the table stands on, hence the go_to before it. The row is read after the
    // lock, so another program cannot change it between the reading and the writing.
    if (!t.lock_paycheck()) return DedSave::Held;
    const Paycheck before = payroll::read_paycheck(text);
    Paycheck after = before;
    // `ded` is indexed by slot number, from 1 to kSlots. Slots not posted with kind "A" keep the
    // value of `before`.
    for (const auto& [n, amount] : amounts) after.ded[static_cast<size_t>(n)] = amount;
    // Tested before anything is written, so an amount that does not fit leaves the whole row as it
    // was. The lock is released on this way out too.
    if (payroll::misfit(text, before, after)) {
      text.unlock_record(rec);
      return DedSave::TooLarge;
    }
    payroll::write_changes(text, before, after);
    // Committed before the unlock, so that the next program to get the lock finds the new amounts.
    text.commit();
    text.unlock_record(rec);
    return DedSave::Saved;
  }

  // No row yet: one with the master's department and workers' compensation class.
  engine::Table& m = t.M();
  const payroll::Employee e = payroll::find_employee(m, emp.emp_no);
  Paycheck row;
  // An employee not found in the master keeps the name from the user's list.
  row.name = e.found ? std::string(framework::trim_right(e.name)) : emp.name;
  row.emp_no = emp.emp_no;
  row.date = s.paydate;
  row.prd_end = s.enddate;
  row.prd_bgn = s.startdate;
  row.dept = e.dept;
  row.regionlevy = e.regionlevy;
  row.period = e.period;
  {
    common::KeepPlace keep(m);
    // Read from the master record itself; when the employee or the order is not there, the class
    // keeps its default.
    if (m.set_order("emp_no") && m.seek(engine::Value(emp.emp_no), true)) row.wcid = m.get_number("WCID");
  }
  for (const auto& [n, amount] : amounts) row.ded[static_cast<size_t>(n)] = amount;
  switch (append_payroll_row(t, row)) {
    case RowOutcome::TooLarge:
      return DedSave::TooLarge;
    case RowOutcome::Refused:
      return DedSave::Refused;
    // Outcomes other than the two refusals count as the row having been added.
    default:
      return DedSave::Added;
  }
}

namespace {

// Builds one table row for a slot. Checked and Unchecked give a text box, the first with a script
// test on leaving it; Hidden posts the amount without showing a box; None posts no amount.
std::string slot_line(const payroll::DeductionSlot& slot, const payroll::DialogCell& c) {
  using Input = payroll::DialogCell::Input;
  const std::string k = std::to_string(slot.n);
  std::string cell;
  if (c.text) cell += html_text(c.text->str(10, 2));
  const std::string value = money_text(c.value);
  switch (c.input) {
    case Input::None:
      break;
    case Input::Checked:
    case Input::Unchecked: {
      cell += "<INPUT TYPE=\"text\" NAME=\"Units" + k + "\" VALUE=\"" + html_attr(value) +
              "\" SIZE=\"10\" MAXLENGTH=\"12\" STYLE=\"text-align:right\"";
      if (c.input == Input::Checked) {
        std::string msg =
            slot.caption +
            " - Invalid numeric format! Correction needed, otherwise will be ZEROED in the database!";
        // Escaped twice, in this order: js_string for the quoted script text, then html_attr for
        // the attribute around it. A quote in a caption would otherwise end the script text early.
        cell += " onBlur=\"" + html_attr("ValidateNum(this, this.value, '" + js_string(msg) + "')") + "\"";
      }
      cell += ">";
      break;
    }
    case Input::Hidden:
      cell += common::hidden_field("Units" + k, value);
      break;
  }
  // SAVE_DEDS stores a slot just when this says "A"; a kind other than 'A' is posted as empty, and
  // the slot is then left alone.
  if (c.posted_kind) cell += common::hidden_field("dAmount" + k, *c.posted_kind == 'A' ? "A" : "");
  return "<TR><TD>" + html_text(slot.caption) + "</TD><TD ALIGN=\"right\">" + cell + "</TD><TD>" +
         html_text(std::string(1, slot.company_kind)) + "</TD><TD>" +
         (slot.shows_comment() ? html_text(slot.comment) : std::string()) + "</TD></TR>\r\n";
}

}  // namespace

void DEDUCTIONS_PAGE(const JobPage& p, const JobTables& t, const Worker& emp, int lines,
                     std::string_view notice) {
  engine::Table& text = t.T();
  const uint32_t rec = payroll_row(text, emp.emp_no);
  // Without a payroll row this stays a fresh Paycheck, and the slots are built from that together
  // with the employee and company data.
  Paycheck row;
  if (rec) {
    text.go_to(rec);
    row = payroll::read_paycheck(text);
  }
  const payroll::Employee e = payroll::find_employee(t.M(), emp.emp_no);
  const payroll::Company co = t.company();

  write_job_head(p, "Wagora WEB - Deductions Data (Job Costs)", "deduct.htm",
                 payroll::deduction_dialog_script(), notice);
  std::string s = heading_layer(p, "JobDeductions.gif", "Job cost deductions");
  s += common::layer("employee", 30, 240,
                     "<SPAN style=\"font-family:Tahoma; font-size:18px; font-weight:bold\">" +
                         html_text(emp.name) + "</SPAN>",
                     4);
  s += job_form_open();
  s += job_form_fields(p, emp.emp_no, lines);
  std::string buttons = common::image_button("lprintD", "ButDedReport.gif", "Deductions report") + "&nbsp;" +
                        common::image_button("AllSave", "ButSave.gif", "Save") + "&nbsp;" +
                        common::image_button("back1tojo", "ButBackJob.gif", "Back to job cost");
  s += common::layer("buttons", 30, 275, buttons, 5);
  std::string table = "<TABLE class=\"review\" CELLPADDING=\"2\">\r\n";
  for (const payroll::DeductionSlot& slot : payroll::deduction_slots(row, e, co)) {
    const payroll::DialogCell c = payroll::dialog_cell(slot, &slot.row_amount);
    // Slots the dialog rules give no line are left out of the form altogether, so they post
    // neither an amount nor a kind.
    if (c.line) table += slot_line(slot, c);
  }
  table += "</TABLE>\r\n";
  s += common::layer("slots", 30, 320, table, 4);
  s += "</FORM>\r\n";
  p.out.write(s);
  write_job_tail(p);
}

void PRINTDEDUCTIONS(const JobPage& p, const JobTables& t, const payroll::Access& access,
                     std::string_view ecurrent, int lines) {
  const payroll::Company co = t.company();
  engine::Table& text = t.T();
  write_job_head(p, "Wagora WEB - Deductions Report (Job Costs)", "deduct.htm", "");
  // The form closes before the report begins; the report is plain output and posts nothing.
  std::string s = job_form_open() + job_form_fields(p, ecurrent, lines) +
                  common::layer("back", 30, 190,
                                common::image_button("back1tojo", "ButBackJob.gif", "Back to job cost"), 5) +
                  "</FORM>\r\n";
  std::string r = "<TABLE class=\"review\" CELLPADDING=\"1\">\r\n";
  Decimal grand;
  // Puts the payroll table back where it was after the walk below.
  common::KeepPlace keep(text);
  for (text.go_top(); !text.eof(); text.skip()) {
    const Paycheck row = payroll::read_paycheck(text);
    // Staff have no list: the test of a company without departments or an empty list.
    if (access.usedepts && !access.depts.empty() && !access.dept_ok(row.dept)) continue;
    // Rows with all slots at zero are skipped before the name is looked up, so they leave no empty
    // heading.
    bool any = false;
    for (int n = 1; n <= kSlots; ++n) any = any || !row.ded[static_cast<size_t>(n)].is_zero();
    if (!any) continue;
    const payroll::Employee e = payroll::find_employee(t.M(), row.emp_no);
    r += "<TR><TD COLSPAN=\"2\"><FONT COLOR=\"darkred\"><B>" +
         html_text(e.found ? std::string(framework::trim_right(e.name)) : "???") +
         "</B></FONT></TD></TR>\r\n";
    // Kept per payroll row, not per employee: two rows with the same number print two blocks with
    // two totals.
    Decimal total;
    for (int n = 1; n <= kSlots; ++n) {
      const Decimal& d = row.ded[static_cast<size_t>(n)];
      // Just zero is left out; a negative amount is listed and lowers the total.
      if (d.is_zero()) continue;
      total += d;
      r += "<TR><TD>" + html_text(co.dname[static_cast<size_t>(n)]) + "</TD><TD ALIGN=\"right\"><PRE>" +
           html_text(d.str(10, 2)) + "</PRE></TD></TR>\r\n";
    }
    // Row totals of 25.50 and 10.00 make a grand total of 35.50. Rows skipped above, by department
    // or for lack of amounts, add nothing.
    grand += total;
    r += "<TR><TD></TD><TD><HR></TD></TR>\r\n<TR><TD>Total</TD><TD ALIGN=\"right\"><PRE>" +
         html_text(total.str(10, 2)) + "</PRE></TD></TR>\r\n";
  }
  r += "<TR><TD COLSPAN=\"2\"><HR COLOR=\"darkred\"></TD></TR>\r\n<TR><TD><B>Grand Total</B></TD><TD "
       "ALIGN=\"right\"><PRE><B>" +
       html_text(grand.str(10, 2)) + "</B></PRE></TD></TR>\r\n</TABLE>\r\n";
  s += common::layer("report", 30, 240, r, 4);
  p.out.write(s);
  write_job_tail(p);
}

}  // namespace jobs
