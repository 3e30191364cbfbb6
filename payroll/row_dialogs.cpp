/*
 * Writes the dialogs that come before a change to the payroll: choosing an employee to add,
 * confirming the removal of one paycheck and confirming the clearing of the payroll. Each writes a
 * head, one layer with its forms, and an end. The change itself is left to the program the form
 * posts to, which looks for the AllSave button and finds the payroll's dates in the hidden fields.
 */
#include "payroll/row_dialogs.h"

#include "common/pages.h"
#include "framework/text.h"
#include "payroll/dialog_page.h"
#include "payroll/grid_html.h"
#include "payroll/grid_rows.h"
#include "payroll/grid_store.h"

namespace payroll {

using namespace html;

namespace {

// The html goes in as given, so callers must escape names and keys before they get here.
std::string layer(std::string_view id, std::string_view html) {
  return common::layer(
      id, 30, 190, "<DIV class=\"review\" style=\"width:940px\">\r\n" + std::string(html) + "</DIV>\r\n", 4);
}

std::string closing(const DialogContext& c) {
  return "<CENTER>" + img(c.grid, "linija1.jpg") + "</CENTER>\r\n";
}

// The add form's state: the selection marker is "T" for a payroll of the employee
// selection, else "F".
std::string add_fields(const DialogContext& c) {
  return dialog_fields(c, {"hregister", "haddendum", "hcompany", "hnewdel", "hworkdate", "henddate",
                           "hstartdate", "hfilter"}) +
         hidden("hwchar", c.state.fsel ? "T" : "F") + dialog_fields(c, {"xxUname", "xxUpass", "cMethod"});
}

}  // namespace

// No value means a payroll without paychecks. An empty string is different: it is a first paycheck
// with a blank PERIOD, and it matches employees whose PERIOD is blank.
std::optional<std::string> offered_frequency(engine::Table& text) {
  text.set_order("emp_no");
  text.go_top();
  if (text.eof()) return std::nullopt;
  return std::string(framework::trim_right(text.get_string("PERIOD")));
}

std::vector<std::string> add_candidates(engine::Table& mast, const Access& access, std::string_view period) {
  const int fEmp = mast.field_index("EMP_NO"), fName = mast.field_index("NAME"),
            fPeriod = mast.field_index("PERIOD");
  // The period passed in must have no trailing blanks, as offered_frequency returns it, because
  // the master's padded field is trimmed on the right before the two are compared.
  return eligible_entries<std::string>(
      mast, access,
      [&](engine::Table& m) { return framework::trim_right(m.raw(static_cast<size_t>(fPeriod))) == period; },
      [&](engine::Table& m) {
        // EMP_NO is left untrimmed and comes first because CHECKAPPEND cuts the employee number
        // from the first four characters of the posted option.
        return std::string(m.raw(static_cast<size_t>(fEmp))) + " - " +
               std::string(framework::trim_right(m.raw(static_cast<size_t>(fName))));
      });
}

void DISPADDEMP(DialogContext& c) {
  engine::Table& t = c.tables.T();
  const std::optional<std::string> period = offered_frequency(t);
  // The lines below read *period, so they rely on this warning ending the request when the payroll
  // is empty.
  if (!period)
    common::WARNSOMETHINGWRONG(
        {"RETURN Number=0 " + Decimal(static_cast<long long>(t.count())).str(10, 0), "ctest ???"},
        "CPRESS TEST");
  const std::vector<std::string> options = add_candidates(c.tables.M(), c.access, *period);
  const std::string notice = dialog_notice(c.prestore.describe());
  // With nobody to offer, the page holds a single form back to the grid. It carries the same
  // hidden fields as the add form, so the grid gets the same dates and method back.
  if (options.empty()) {
    write_dialog_head(c, "Wagora WEB - No Employee left for selection", "addpayem.htm", notice);
    c.out.write(
        layer("nothingtoadd",
              img(c.grid, "NothingToAddText.gif", "ALT=\"No employee left to add\"") +
                  "<BR>\r\n<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"nothingtoadd\">\r\n" +
                  image_button(c.grid, "AllDiscard", "backpayr.jpg", "Back to payroll") + "\r\n" +
                  add_fields(c) + "</FORM>\r\n" + closing(c)));
    write_dialog_end(c);
    return;
  }
  write_dialog_head(c, "Wagora WEB  - Adding the Employee to Payroll", "addpayem.htm", notice);
  std::string s = img(c.grid, "AddEmpTitle.gif", "ALT=\"Add a check to the payroll\"") + "<BR>\r\n" +
                  "<FORM METHOD=\"POST\" ACTION=\"checkappend.dll\" NAME=\"addemployee\">\r\n"
                  "<SELECT NAME=\"addWorker\" STYLE=\"width:300px\">\r\n";
  for (const std::string& o : options) s += "<OPTION VALUE=\"" + html_attr(o) + "\">" + html_text(o) + "\r\n";
  s += "</SELECT><BR><BR>\r\n" + image_button(c.grid, "AllSave", "ButAddToPayroll.gif", "Add to payroll") +
       " " + image_button(c.grid, "AllDiscard", "backpayr.jpg", "Back to payroll") + "\r\n" + add_fields(c) +
       "</FORM>\r\n" + closing(c);
  c.out.write(layer("addemployee", s));
  write_dialog_end(c);
}

void DISPDELETE(DialogContext& c) {
  engine::Table& t = c.tables.T();
  // The key is looked up first because DEPT is read from the record it lands on. A missing
  // paycheck and one of another department get the same answer, and the lines below rely on
  // paycheck_gone not returning.
  if (!find_paycheck_key(t, c.key) || !c.access.dept_ok(t.get_number("DEPT"))) paycheck_gone(c);
  const Paycheck row = read_paycheck(t);
  write_dialog_head(c, "Wagora WEB - Remove Employee from the current Payroll", "delpayem.htm", "");
  // The form sends only the key, not a record number. drop_paycheck looks the paycheck up anew and
  // tests its department again under the lock, since it may change while this page is open.
  const std::string fields = dialog_fields(c, {"hregister", "haddendum", "hcompany", "hnewdel", "hworkdate",
                                               "henddate", "hfilter"}) +
                             hidden("hssn", c.key) + dialog_fields(c, {"xxUname", "xxUpass", "cMethod"});
  std::string s =
      img(c.grid, "RemoveTitle.gif", "ALT=\"Remove a check from the payroll\"") + "<BR>\r\n<P><B>" +
      html_text(std::string(framework::trim_right(row.name)) + " ( " + c.key + " )") + "</B></P>\r\n" +
      img(c.grid, "RemoveText.gif", "ALT=\"The paycheck will be removed from the current payroll\"") +
      "<BR>\r\n<TABLE BORDER=\"0\" CELLPADDING=\"6\"><TR><TD>\r\n"
      "<FORM METHOD=\"POST\" ACTION=\"checkdrop.dll\" NAME=\"removecheck\">\r\n" +
      image_button(c.grid, "AllSave", "ButRemoveCheck.gif", "Remove the paycheck") + "\r\n" + fields +
      "</FORM>\r\n</TD><TD>\r\n<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"backtopayroll\">\r\n" +
      image_button(c.grid, "AllSave", "backpayr.jpg", "Back to payroll") + "\r\n" + hidden("hssn", c.key) +
      back_fields(c) + "</FORM>\r\n</TD></TR></TABLE>\r\n" + closing(c);
  c.out.write(layer("removecheck", s));
  write_dialog_end(c);
}

void DISPCLEARALL(DialogContext& c) {
  write_dialog_head(c, "Wagora WEB - Clearing Current Payroll Data", "clearall.htm", "");
  // The way back is a link here, so the method and the selection marker travel in its query. The
  // clearing form leaves cMethod out: SHEETWIPE leads on to the main menu, and its page does not
  // use the method.
  const PayrollDates d = dialog_dates(c);
  const ReviewFrame f = dialog_frame(c);
  std::string s =
      img(c.grid, "ClearTitle.gif", "ALT=\"Clear the current payroll\"") + "<BR>\r\n" +
      img(c.grid, "ClearText.gif", "ALT=\"Every paycheck of this pay date will be removed\"") +
      "<P><FONT SIZE=\"4\"><B>" + html_text(c.state.workdate) + "</B></FONT></P>\r\n" +
      "<TABLE BORDER=\"0\" CELLPADDING=\"6\"><TR><TD>\r\n"
      "<FORM METHOD=\"POST\" ACTION=\"sheetwipe.dll\" NAME=\"clearpayroll\">\r\n" +
      image_button(c.grid, "AllSave", "ButClearPayroll.gif", "Clear the payroll") + "\r\n" +
      dialog_fields(c, {"hregister", "haddendum", "hcompany", "hnewdel", "hworkdate", "henddate", "hfilter",
                        "xxUname", "xxUpass"}) +
      "</FORM>\r\n</TD><TD>" +
      picture_link(f, payroll_href(f, d, c.state.fsel ? "w" : "F"), "backpayr.jpg", "Back to payroll") +
      "</TD></TR></TABLE>\r\n" + closing(c);
  c.out.write(layer("clearpayroll", s));
  write_dialog_end(c);
}

}  // namespace payroll
