/*
 * Builds the form in which the pay items a grid line leaves out can be edited. DISPOTHPAY fetches
 * the paycheck, other_pay_items turns it into a list of plain values, and item_line renders each
 * entry as a table row. Fallbacks to the employee's master record are decided while the list is
 * built, so rendering only formats. The paycheck is not changed here: edited values leave the page
 * only when the form is posted. The item number links both halves, because the posted field names
 * are made from it.
 */
#include "payroll/other_pay_dialog.h"

#include "framework/text.h"
#include "payroll/dialog_page.h"
#include "payroll/grid_html.h"
#include "payroll/grid_script.h"

namespace payroll {

using namespace html;

namespace {

const Decimal kCent = Decimal::from_units(1, 2);

// Serves as the test for "not entered". Negative values count too, so 0.00 and -5.00 both give way
// to the master's figure, while 0.01 is kept.
bool below_cent(const Decimal& d) { return d < kCent; }

std::string units_text(const Decimal& d) { return d.is_zero() ? "  0" : d.to_fixed(2); }
// Rates keep a third decimal when they have one, so that a save does not round them.
std::string rate_text(const Decimal& d) { return d.rounded(2) == d ? d.to_fixed(2) : d.to_fixed(3); }

std::string input(const std::string& name, const std::string& value, const std::string& onblur) {
  return "<INPUT TYPE=\"text\" NAME=\"" + html_attr(name) + "\" VALUE=\"" + html_attr(value) +
         "\" SIZE=\"10\" MAXLENGTH=\"10\" STYLE=\"text-align:right\" onBlur=\"" + html_attr(onblur) + "\">";
}

// Item 4 posts Units4, Rate4 and Pay4; item 16 posts Units16, Rate26 and Pay16. The names must
// agree with what the grid reads back, so they cannot be changed here alone.
std::string item_line(const OtherPayItem& it) {
  const std::string n = std::to_string(it.n);
  const std::string units = "Units" + n, rate = it.n == 16 ? "Rate26" : "Rate" + n, pay = "Pay" + n;
  auto field = [](const std::string& name) { return "this.form.elements['" + name + "']"; };
  const bool first = it.n == kFirstExtra;
  const std::string unitsMessage =
      first ? "UNIT/HOURS - Invalid numeric! If you leave invalid, it will be ZEROED in the database!"
            : "Invalid numeric UNIT/HOURS!";
  const std::string rateMessage =
      first ? "RATE - Invalid numeric! If you leave invalid, it will be ZEROED in the database!"
            : "Invalid numeric RATE!";
  std::string u, r, a;
  if (it.hidden_units) {
    u = hidden(units, "1");
    r = hidden(rate, "1");
  } else {
    // Each box passes its own value, the other factor's current value and the Pay box to the
    // script. Only items with hidden units are ever built without an amount box, so the Pay box
    // named here exists.
    u = input(units, units_text(it.units),
              "ValidateNum(this, this.value, " + field(rate) + ".value, " + field(pay) + ", " +
                  js_arg(unitsMessage) + ")");
    r = input(rate, rate_text(it.rate),
              "ValidateNum(this, this.value, " + field(units) + ".value, " + field(pay) + ", " +
                  js_arg(rateMessage) + ")");
  }
  if (it.amount_field)
    a = input(pay, it.amount.to_fixed(2),
              "V1alidateNum(this, this.value, " +
                  js_arg("GROSS - Invalid numeric, if you leave it wrong,will be ZEROED in the database!") +
                  ")");
  else
    a = "0.00";
  return "<TR><TD NOWRAP>" + html_text(it.caption) + "</TD><TD>" + u + "</TD><TD>" + r + "</TD><TD>" + a +
         "</TD></TR>\r\n";
}

}  // namespace

std::vector<OtherPayItem> other_pay_items(const Paycheck& row, const Employee& emp, const Company& co) {
  std::vector<OtherPayItem> v;
  for (int n = kFirstExtra; n <= kLastExtra; ++n) {
    OtherPayItem it;
    it.n = n;
    it.caption = co.extra_caption(n);
    // Units and rate fall back independently: 0 units at 12.00 on the paycheck with 4 hours in the
    // master shows 4 at 12.00. The amount stays the paycheck's own, so it need not equal the
    // product of the two values shown.
    it.units = below_cent(row.units[n]) ? emp.hours_n[n] : row.units[n];
    it.rate = below_cent(row.rate[n]) ? emp.payrate_n[n] : row.rate[n];
    it.amount = row.pay[n];
    v.push_back(it);
  }
  {
    OtherPayItem it;
    it.n = 9;
    it.caption =
        framework::trim(row.comment).empty() ? "Other Pay" : std::string(framework::trim(row.comment));
    it.units = row.units_oth;
    it.rate = row.rate_oth;
    // Here the rate alone decides for both values, so a master rate is never paired with the
    // paycheck's units: 5 units at rate 0 show the master's hours and rate instead.
    if (below_cent(row.rate_oth)) {
      it.rate = emp.othrate;
      it.units = emp.hrs_oth;
    }
    it.amount = row.other;
    v.push_back(it);
  }
  auto fixed = [&](int n, const char* caption, const Decimal& amount, bool field) {
    OtherPayItem it;
    it.n = n;
    it.caption = caption;
    it.units = it.rate = Decimal(1);
    it.hidden_units = true;
    it.amount = amount;
    it.amount_field = field;
    v.push_back(it);
  };
  // Sick pay, vacation and holiday pay: the paycheck's rate, else the master's pay rate
  // for hourly pay and nothing for a salary.
  const Decimal leaveRate = emp.salaried() ? Decimal() : emp.payrate;
  // The hours are taken as they stand, even when 0; only the rate has a fallback.
  auto leave = [&](int n, const char* caption, const Decimal& hours, const Decimal& rate,
                   const Decimal& amount) {
    OtherPayItem it;
    it.n = n;
    it.caption = caption;
    it.units = hours;
    it.rate = below_cent(rate) ? leaveRate : rate;
    it.amount = amount;
    v.push_back(it);
  };
  fixed(11, "MEALS", co.usemeals ? row.meals : Decimal(), co.usemeals);
  leave(12, "Sick Pay", row.sickhrs, row.sickrate, row.sick);
  leave(13, "Vacation", row.vachrs, row.vacrate, row.vac);
  leave(14, "Holiday Pay", row.holhrs, row.holrate, row.holpay);
  fixed(15, "Non Cash-Fringe", row.noncash, true);
  OtherPayItem dt;
  dt.n = 16;
  dt.caption = "Double Time";
  dt.units = row.hrsdt;
  // A row rate of 0 with a master rate of 14.50 shows 29.00. The fallback is chosen before
  // doubling.
  dt.rate = (below_cent(row.payrate) ? emp.payrate : row.payrate) * Decimal(2);
  dt.amount = row.dtpay;
  v.push_back(dt);
  return v;
}

void DISPOTHPAY(DialogContext& c) {
  const std::optional<DialogPaycheck> d = dialog_paycheck(c);
  if (!d) return;
  write_dialog_head(c, "Wagora Velnor Other Pay Entries", "sidewage.htm",
                    other_pay_dialog_script() + dialog_notice(c.prestore.describe()));
  // Both images post under the one name AllSave, and the same markup is used above and below the
  // table.
  const std::string buttons = image_button(c.grid, "AllSave", "ButSave.gif", "Save") + " " +
                              image_button(c.grid, "AllSave", "backpayr.jpg", "Back to payroll") + "\r\n";
  std::string s = "<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"sidewage\">\r\n" + buttons +
                  "<BR>\r\n" + img(c.grid, "OtherPayTitle.gif", "ALT=\"Other pay of this paycheck\"") +
                  "<BR>\r\n" +
                  "<TABLE class=\"review\" BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"3\">\r\n"
                  "<TR><TH>Pay</TH><TH>Units</TH><TH>Rate</TH><TH>Amount</TH></TR>\r\n";
  for (const OtherPayItem& it : other_pay_items(d->row, d->emp, d->co)) s += item_line(it);
  s += "</TABLE>\r\n" + buttons + hidden("empserial", c.key) + hidden("emp", c.emp_no) +
       hidden("hc1", c.emp_no) + hidden("fromwhere", "sidewage") + back_fields(c) + "</FORM>\r\n";
  c.out.write(paycheck_layer(c, "otherpay", d->row, s));
  write_dialog_end(c);
}

}  // namespace payroll
