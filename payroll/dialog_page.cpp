/*
 * Builds the shared parts of the grid's dialog pages from one request's DialogContext. The field
 * helpers turn page and grid state into hidden inputs, which a form posts to the next request. A
 * paycheck dialog starts with dialog_paycheck, which hands over a loaded record, writes a complete
 * page and returns nothing, or ends the request.
 */
#include "payroll/dialog_page.h"

#include "common/pages.h"
#include "common/pagestate.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "payroll/grid_html.h"
#include "payroll/grid_store.h"

namespace payroll {

ReviewFrame dialog_frame(const DialogContext& c) {
  ReviewFrame f{c.out, c.ps, c.year, c.browser};
  f.banner = c.grid.banner;
  return f;
}

void write_dialog_head(const DialogContext& c, std::string_view title, std::string_view help_page,
                       std::string_view scripts) {
  write_review_head(dialog_frame(c), title, help_page, scripts);
}

void write_dialog_end(const DialogContext& c) { write_review_tail(dialog_frame(c), true); }

// A name not handled here yields an empty string, and dialog_fields still emits the field. A new
// state field therefore needs a line here too.
std::string dialog_value(const DialogContext& c, std::string_view name) {
  if (name == "hregister") return c.ps.hregister;
  if (name == "haddendum") return c.ps.haddendum;
  if (name == "hcompany") return c.ps.hcompany;
  if (name == "xxUname") return c.ps.xxUname;
  if (name == "xxUpass") return c.ps.xxUpass;
  if (name == "hworkdate") return c.state.workdate;
  if (name == "henddate") return c.state.enddate;
  if (name == "hstartdate") return c.state.startdate;
  if (name == "hfilter") return c.state.filter;
  if (name == "cMethod") return c.state.method;
  if (name == "hwchar") return c.state.fsel ? "w" : "";
  if (name == "hrecords") return std::to_string(c.grid.count);
  if (name == "hnewdel") return "F";
  return {};
}

std::string dialog_fields(const DialogContext& c, std::initializer_list<std::string_view> names) {
  std::string s;
  for (std::string_view n : names) s += common::hidden_field(n, dialog_value(c, n));
  return s + "\r\n";
}

std::string back_fields(const DialogContext& c) {
  return dialog_fields(c, {"hregister", "haddendum", "hcompany", "hnewdel", "hworkdate", "henddate",
                           "hstartdate", "hfilter", "hwchar", "xxUname", "xxUpass", "cMethod"});
}

PayrollDates dialog_dates(const DialogContext& c) {
  PayrollDates d;
  d.paydate = c.state.workdate;
  d.enddate = c.state.enddate;
  d.startdate = c.state.startdate;
  d.filter = c.state.filter;
  d.method = c.state.method;
  return d;
}

std::string dialog_notice(std::string_view text) {
  if (text.empty()) return {};
  return "<SCRIPT LANGUAGE=\"JavaScript\">\r\nwindow.onload = function() { alert('" +
         framework::js_string(text) + "'); };\r\n</SCRIPT>\r\n";
}

void paycheck_gone(const DialogContext& c) {
  common::WARNSOMETHINGWRONG({"lHave= F", "c1 (EMP_NO)= " + c.emp_no, "c4 (EMP_NO+MYSERIAL)= " + c.key},
                             "WARNING");
}

std::optional<DialogPaycheck> dialog_paycheck(DialogContext& c) {
  engine::Table& t = c.tables.T();
  const int fDept = t.field_index("DEPT");
  bool any = false;
  t.set_order("");
  // The scan only settles which failure page applies and stops at the first permitted paycheck.
  // Where it leaves the cursor does not matter, since find_paycheck_key positions the table again.
  for (t.go_top(); !t.eof() && !any; t.skip())
    any = c.access.dept_ok(t.get_number(static_cast<size_t>(fDept)));
  if (!any) {
    write_no_employees_page(c.grid);
    c.out.write("</BODY>\r\n</HTML>\r\n");
    return std::nullopt;
  }
  // The department is read from the current record, so the key search must come first.
  // paycheck_gone does not return, so the read below has a found record.
  if (!find_paycheck_key(t, c.key) || !c.access.dept_ok(t.get_number(static_cast<size_t>(fDept))))
    paycheck_gone(c);
  DialogPaycheck d;
  d.row = read_paycheck(t);
  d.emp = find_employee(c.tables.M(), d.row.emp_no);
  d.co = c.tables.company();
  return d;
}

// The name is escaped here, but the body is inserted as it stands, so callers pass finished HTML.
std::string paycheck_layer(const DialogContext& c, std::string_view id, const Paycheck& row,
                           std::string_view body) {
  return common::layer(id, 30, 190,
                       "<DIV class=\"review\" style=\"width:990px\">\r\n<P><FONT SIZE=\"5\"><B>" +
                           framework::html_text(framework::trim_right(row.name)) + "</B></FONT></P>\r\n" +
                           std::string(body) + "<CENTER>" + html::img(c.grid, "linija1.jpg") +
                           "</CENTER>\r\n</DIV>\r\n",
                       4);
}

}  // namespace payroll
