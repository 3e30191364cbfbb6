/*
 * Builds the dialog page that shows one paycheck's deductions as a form and posts them back to the
 * grid program. DISPDEDUCT fetches the paycheck with its employee and company, lets
 * deduction_slots and dialog_cell decide what a slot shows, and slot_line turns that into a table
 * row. Without a master record the rows come from stored_line as plain text, so the form then
 * posts no deduction amounts.
 */
#include "payroll/deductions_dialog.h"

#include "framework/text.h"
#include "payroll/deductions.h"
#include "payroll/dialog_page.h"
#include "payroll/grid_html.h"
#include "payroll/grid_script.h"

namespace payroll {

using namespace html;

namespace {

// Amounts as text: STR(x,10,2) without its leading blanks; in an input, two decimals.
std::string as_text(const Decimal& d) { return std::string(framework::trim(d.str(10, 2))); }

// The slot number ties the fields together: slot 3 posts its amount as Units3 and, when a kind is
// set, that kind as dAmount3.
std::string slot_line(const DeductionSlot& s, const DialogCell& d) {
  using Input = DialogCell::Input;
  const std::string n = std::to_string(s.n);
  std::string cell;
  if (d.text) cell += html_text(as_text(*d.text)) + " ";
  if (d.input == Input::Checked || d.input == Input::Unchecked) {
    std::string check;
    if (d.input == Input::Checked)
      check = "ValidateNum(this, this.value, " +
              js_arg(s.caption + " - Invalid numeric format! " +
                     "Correction needed, otherwise will be ZEROED in the database!") +
              ")";
    cell += text_input("Units" + n, d.value.to_fixed(2), 10, check);
  } else if (d.input == Input::Hidden) {
    cell += hidden("Units" + n, d.value.to_fixed(2));
  }
  // A blank kind goes out as an empty value, which deduction_rule does not take for "A", so the
  // stored amount stays unless the limit is reached.
  if (d.posted_kind) cell += hidden("dAmount" + n, *d.posted_kind == 'A' ? "A" : "");
  // A slot with nothing set can still have a comment, such as "0.00 Per Hour" for method "H";
  // shows_comment keeps it off the page.
  return "<TR><TD NOWRAP>" + html_text(s.caption) + "</TD><TD NOWRAP>" + cell + "</TD><TD ALIGN=\"center\">" +
         html_text(std::string(1, s.company_kind)) + "</TD><TD NOWRAP>" +
         (s.shows_comment() ? html_text(s.comment) : "") + "</TD></TR>\r\n";
}

// A paycheck without a master record: what it holds, as text.
std::string stored_line(const DeductionSlot& s) {
  return "<TR><TD NOWRAP>" + html_text(s.caption) + "</TD><TD>" + html_text(as_text(s.row_amount)) +
         "</TD><TD ALIGN=\"center\">" + html_text(std::string(1, s.company_kind)) + "</TD><TD></TD></TR>\r\n";
}

}  // namespace

void DISPDEDUCT(DialogContext& c) {
  const std::optional<DialogPaycheck> d = dialog_paycheck(c);
  // Without a paycheck to show, nothing of this page is written here, not even its head.
  if (!d) return;
  std::string lines;
  for (const DeductionSlot& slot : deduction_slots(d->row, d->emp, d->co)) {
    if (!d->emp.found) {
      // A slot the company does not use still gets a row when the paycheck holds an amount in it,
      // so that a stored deduction does not go unseen.
      if (slot.in_use || !slot.row_amount.is_zero()) lines += stored_line(slot);
      continue;
    }
    const DialogCell cell = dialog_cell(slot);
    if (cell.line) lines += slot_line(slot, cell);
  }

  write_dialog_head(c, "Wagora WEB - Deductions Data", "deduct.htm",
                    deduction_dialog_script() + dialog_notice(c.prestore.describe()));
  std::string s = "<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"deductions\">\r\n" +
                  image_button(c.grid, "AllSave", "ButSave.gif", "Save") + " " +
                  image_button(c.grid, "back1tojo", "backpayr.jpg", "Back to payroll") + "<BR>\r\n" +
                  img(c.grid, "DeductTitle.gif", "ALT=\"Deductions of this paycheck\"") + "<BR>\r\n";
  if (!d->emp.found)
    s +=
        "<P><FONT COLOR=\"red\"><B>No employee record for this paycheck: its deductions are shown as stored and "
        "cannot be changed here.</B></FONT></P>\r\n";
  s += "<TABLE class=\"review\" BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"3\">\r\n"
       "<TR><TH>Deduction</TH><TH>Amount</TH><TH>Kind</TH><TH>Comment</TH></TR>\r\n" +
       lines + "</TABLE>\r\n" + image_button(c.grid, "AllSave", "ButSave.gif", "Save") + "\r\n" +
       hidden("empserial", c.key) + hidden("emp", c.emp_no) + hidden("fromwhere", "deductions") +
       hidden("hssn", c.emp_no) + back_fields(c) + "</FORM>\r\n";
  c.out.write(paycheck_layer(c, "deductions", d->row, s));
  write_dialog_end(c);
}

}  // namespace payroll
