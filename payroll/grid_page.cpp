/*
 * Builds the markup shared by the grid's layouts and writes the pages shown in place of the grid.
 * The helpers that return strings leave the writing to their caller, while the write_ functions
 * send text to g.out in page order, from write_head to write_tail. Both forms carry
 * grid_state_fields, so whichever one is posted brings the payroll's dates, filter and entry
 * method along. Messages gathered with add_notice, and the outcome of a save, become script
 * through notice_call, which a layout hands to write_head as its onload.
 */
#include "payroll/grid_page.h"

#include "framework/text.h"
#include "payroll/grid_html.h"
#include "payroll/grid_script.h"

namespace payroll {

using namespace html;

namespace {

const char* const kTitle = "Velnor Payroll Data Entry";

// The result is plain text, not markup; callers pass it through html_text.
std::string client_line(const GridPage& g) {
  return std::string(g.registered() ? "Client: " : "DEMO Client: ") + common::company_display(g.ps.hcompany);
}

}  // namespace

// Gives the page a marker in place of the number: "123-45-6789" becomes "ok", a missing number
// "abcd". The empty mask needs its own test because trimming leaves its dashes, so it would not
// count as empty. That test compares the untrimmed text, so the spaces in the literal matter.
std::string ssn_marker(std::string_view ssn) {
  std::string t(framework::trim(ssn));
  if (t.empty() || ssn.substr(0, 2) == "--" || ssn == "   -  -    ") return "abcd";
  return "ok";
}

// Returned unescaped; callers apply html_attr when they put it in a link.
std::string main_menu_href(const GridPage& g) { return "gatehouse.dll?" + common::page_state_query(g.ps); }

// Holds hidden fields without form tags, so that either form can take them. The record count is
// g.count, set after the period's rows were created, and the dates come from the state this
// request worked with. The flag fsel travels as "w" or as an empty value.
std::string grid_state_fields(const GridPage& g) {
  return hidden("hregister", g.ps.hregister) + hidden("haddendum", g.ps.haddendum) +
         hidden("hrecords", std::to_string(g.count)) + hidden("hfilter", g.state.filter) +
         hidden("hcompany", g.ps.hcompany) + hidden("hworkdate", g.state.workdate) +
         hidden("henddate", g.state.enddate) + hidden("hstartdate", g.state.startdate) +
         hidden("hwchar", g.state.fsel ? "w" : "") + hidden("xxUname", g.ps.xxUname) +
         hidden("xxUpass", g.ps.xxUpass) + hidden("cMethod", g.state.method) + "\r\n";
}

// This is a whole form of its own and must stand outside any other form, as HTML does not allow
// forms to nest. The page state rides along in its hidden fields, where main_menu_href puts it in
// the query.
std::string grid_footer(const GridPage& g) {
  return "<FORM METHOD=\"POST\" ACTION=\"gatehouse.dll\" NAME=\"gatehouse\">\r\n"
         "<TABLE ALIGN=\"center\"><TR><TD>" +
         image_button(g, "mainmenu", "mainmenu.gif", "Main menu") + "</TD></TR></TABLE>\r\n" +
         common::page_state_hidden_fields(g.ps) +
         "\r\n</FORM>\r\n"
         "<CENTER>" +
         img(g, "linija1.jpg") + "</CENTER>\r\n<BR CLEAR=\"all\">\r\n";
}

// The title and onload are escaped here, so callers pass them plain; scripts goes out as it is and
// must already be markup.
void write_head(GridPage& g, std::string_view title, std::string_view scripts, std::string_view onload) {
  std::string s = "<HTML>\r\n<HEAD>\r\n<TITLE>" + html_text(title) +
                  "</TITLE>\r\n"
                  "<STYLE type=\"text/css\">\r\n"
                  ".grid {font-family:Arial; font-size:9pt}\r\n"
                  ".grid TH {background:#336699; color:white; font-size:8pt}\r\n"
                  ".grid INPUT {font-family:Arial; font-size:9pt}\r\n"
                  ".client {font-family:Tahoma; font-size:15px; font-weight:bold; color:#ffffff}\r\n"
                  ".dates {font-family:Verdana; font-size:18px; font-weight:bold; color:black}\r\n"
                  "</STYLE>\r\n" +
                  common::help_script(g.year, "wagesheet.htm", "qanswer.htm") + grid_common_script() +
                  std::string(scripts) + "</HEAD>\r\n<BODY";
  if (!onload.empty()) s += " onLoad=\"" + html_attr(onload) + "\"";
  s += ">\r\n" + common::container_open(g.browser);
  // Written before the banner is called, because the banner writes straight to the output and has
  // to land inside the opened container.
  g.out.write(s);
  if (g.banner) g.banner(g.out);
  std::string dates;
  if (!g.state.enddate.empty()) dates += "Period End: " + g.state.enddate + "&nbsp;&nbsp;&nbsp;";
  dates += "Pay Date: " + html_text(g.state.workdate);
  g.out.write(common::layer("clientline", 30, 152,
                            "<SPAN class=\"client\">" + html_text(client_line(g)) + "</SPAN>", 6) +
              common::layer("paydates", 400, 152, "<SPAN class=\"dates\">" + dates + "</SPAN>", 6));
}

void write_tail(GridPage& g) { g.out.write(std::string(common::kContainerClose)); }

std::string tallyview_form(const GridPage& g, std::string_view extra) {
  std::string s =
      "<FORM METHOD=\"POST\" ACTION=\"tallyview.dll\" NAME=\"tallyview\">\r\n"
      "<SELECT NAME=\"Department\">\r\n<OPTION VALUE=\"000 --All Departments--\">000 --All Departments--\r\n";
  // Without a department table the list offers just the entry for all departments.
  if (engine::Table* d = g.tables.D()) {
    // The table is shared with the rest of the request, so its order is put back after the loop.
    // The record pointer is not: it stays at the end of the table.
    std::string order = d->order();
    d->set_order("deptname");
    for (d->go_top(); !d->eof(); d->skip()) {
      Decimal id = d->get_number("DEPTID");
      if (!g.access.dept_ok(id)) continue;
      std::string option = id.str(4, 0) + " " + std::string(framework::trim_right(d->get_string("DEPDESC")));
      s += "<OPTION VALUE=\"" + html_attr(option) + "\">" + html_text(option) + "\r\n";
    }
    d->set_order(order);
  }
  s += "</SELECT>\r\n" + image_button(g, "refresh", "ButTotals.gif", "Totals") + "\r\n" +
       grid_state_fields(g) + std::string(extra) + "</FORM>\r\n";
  return s;
}

// The form is left open so that the layout's inputs and buttons fall inside it and are posted
// together; the layout writes the closing tag.
std::string payroll_form_open(const GridPage& g, std::string_view extra) {
  return "<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"payroll\">\r\n" + grid_state_fields(g) +
         std::string(extra);
}

std::string top_buttons(const GridPage& g) {
  const bool line = g.state.method == "B";
  const bool termination = g.state.termination();
  // Draws the button's picture as a link that shows the message instead of posting. The message is
  // escaped for the script string first and for the attribute second, the reverse of the order in
  // which the browser undoes them.
  auto refused = [&](const char* picture, const char* alt, const char* message) {
    return "<A HREF=\"javascript:alert(" + html_attr(js_arg(message)) + ")\">" +
           img(g, picture, "ALT=\"" + std::string(alt) + "\"") + "</A>";
  };
  const std::string& date = g.state.workdate;
  std::string s = "<TABLE BORDER=\"0\" CELLPADDING=\"2\" CELLSPACING=\"0\"><TR>\r\n";
  auto cell = [&](const std::string& html) { s += "<TD>" + html + "</TD>\r\n"; };
  // The name "refresh" is what choose_action maps to Action::Save, so renaming it breaks saving.
  // The totals button of tallyview_form has the same name but posts to another program. Tool tips
  // are given in the line layout; an empty tip adds no TITLE.
  cell(image_button(
      g, "refresh", "ButSave.gif", "Save",
      line ? "Saves Data into Database<br>If you fail to save data<br>all entries will be lost!" : ""));
  cell(g.may_submit()
           ? image_button(g, "batchsend", "ButSubmit.gif", "Submit",
                          line ? "Submit the Payroll to the CPA<br>Please SAVE DATA first!" : "")
           : refused("ButSubmit.gif", "Submit", "You do not have rights to submit the Payroll data!"));
  cell(g.may_submit()
           ? image_button(g, "clearall", "ButClear.gif", "Clear",
                          line ? "Clears ALL Payroll Data<br>for Pay Period  " + date +
                                     " !<br>After deleting you will have<br>to enter all " + date +
                                     " Payroll<br>data again!<br>Please be careful."
                               : "")
           : refused("ButClear.gif", "Clear", "You do not have rights to clear the payroll data!"));
  // A termination payroll gets no buttons for missing employees, extra checks or sorting.
  if (!termination) {
    cell(image_button(g, "leftover", "ButLeftover.gif", "Missing employees",
                      line ? "List of all Employees<br>left from this payroll" : ""));
    cell(image_button(g, "addempl", "ButAddCheck.gif", "Add a check",
                      line ? "Adds an extra check<br>for an Employee" : ""));
    // The names sortname and sortdept are the ones run_grid looks for in the post when it settles
    // the sort preference.
    cell(image_button(g, "sortname", "ButSortName.gif", "Sort by name"));
    cell(image_button(g, "sortdept", "ButSortDept.gif", "Sort by department"));
  }
  cell(image_button(g, "printre", "ButPrintList.gif", "Payroll list"));
  std::string menu = "<A HREF=\"" + html_attr(main_menu_href(g)) + "\"";
  // This title does not pass through image_button, which turns "<br>" into a line break, so the
  // break is written directly.
  if (line) menu += " TITLE=\"" + html_attr("Returns to MAIN menu\nCheck if you SAVED data!") + "\"";
  cell(menu + ">" + img(g, "mainmenu.gif", "ALT=\"Main menu\"") + "</A>");
  s += "</TR></TABLE>\r\n";
  return s;
}

std::string bottom_buttons(const GridPage& g) {
  return "<TABLE BORDER=\"0\" CELLPADDING=\"2\"><TR><TD><A HREF=\"" + html_attr(main_menu_href(g)) + "\">" +
         img(g, "mainmenu.gif", "ALT=\"Main menu\"") + "</A></TD><TD>" +
         image_button(g, "refresh", "ButSave.gif", "Save") + "</TD></TR></TABLE>\r\n";
}

// Empty text adds nothing, so callers can pass a report's description without testing it. Notices
// are joined by line breaks: "A" and then "B" give "A\nB", shown in one alert.
void add_notice(std::string& notice, std::string_view text) {
  if (text.empty()) return;
  if (!notice.empty()) notice += "\n";
  notice += text;
}

// Returns plain script, which write_head escapes for the onLoad attribute. The gathered notice
// comes first and is shown whether or not there was a save; the result of the stores follows after
// a save.
std::string notice_call(const GridPage& g, bool detail) {
  std::string s;
  if (!g.notice.empty()) s += "alert(" + js_arg(g.notice) + ");";
  if (!g.saved) return s;
  const SaveReport& r = g.save;
  // A save without failures is confirmed in the detail layout; the line layout stays silent about
  // it.
  if (!r.failed()) {
    if (detail)
      s += "Sexy.info('<h1>Data saved</h1><em>Success</em><br/><br/><p>Employee data saved properly');";
    return s;
  }
  const std::string text = r.describe();
  // This dialog takes markup, so the text is escaped as HTML before it is escaped for the script
  // string. The alert in the other branch shows plain text and needs just the script escaping.
  if (detail)
    s += "Sexy.error('<h1>Data NOT saved</h1><em>" + js_string(html_text(text)) + "</em>');";
  else
    s += "alert(" + js_arg("Data NOT saved!\n" + text) + ");";
  return s;
}

void write_grid_page(GridPage& g) {
  // Stands before the test of the output on purpose: the line layout stores each line's gross even
  // when a dialog has closed the output, and makes that test itself afterwards. Swapping the two
  // would leave the gross amounts unstored after such a dialog.
  if (g.state.method == "B") return write_line_layout(g);
  // After a dialog that wrote a page of its own (the output is closed) the other layouts
  // have nothing to store.
  if (!g.out.is_open()) return;
  if (g.state.method == "A" || g.state.method == "C") return write_detail_layout(g);
  // Any other entry method gets the page head and an empty container.
  write_head(g, kTitle, "", "");
  write_tail(g);
}

// Writes its own head instead of calling write_head, so it has neither the grid's styles and
// script nor the layer with the dates. The client line therefore carries its style inline.
void write_no_employees_page(GridPage& g) {
  std::string s = "<HTML>\r\n<HEAD>\r\n<TITLE>Velnor No Employees Selected!</TITLE>\r\n" +
                  common::help_script(g.year, "wagesheet.htm", "qanswer.htm") + "</HEAD>\r\n<BODY>\r\n" +
                  common::container_open(g.browser);
  g.out.write(s);
  if (g.banner) g.banner(g.out);
  g.out.write(
      common::layer("clientline", 30, 152,
                    "<SPAN style=\"font-family:Tahoma; font-size:15px; font-weight:bold; color:#ffffff\">" +
                        html_text(client_line(g)) + "</SPAN>",
                    6) +
      common::layer("noemployees", 197, 200,
                    img(g, "NoEmpSelectedTable.gif", "ALT=\"No Employees Selected!\""), 5) +
      common::layer("nofooter", 0, 420, "<DIV style=\"width:1000px\">" + grid_footer(g) + "</DIV>", 5));
  write_tail(g);
}

// Names the date of the stored payroll next to the pay date asked for, so that the user can tell
// which one has to be submitted first.
void write_previous_payroll_page(GridPage& g, const PreviousPayroll& previous) {
  write_head(g, "Orlenta, Inc - Previous Payroll Data Exist!", "", "");
  g.out.write(common::layer(
      "previous", 0, 200,
      "<DIV style=\"width:1000px\"><CENTER><FONT COLOR=\"red\"><H2>Previous Payroll data exist!! (" +
          html_text(previous.stored_date) + " " + html_text(g.state.workdate) +
          ")</H2><BR><H2>Please, Submit the Payroll first!</H2></FONT></CENTER>\r\n" + grid_footer(g) +
          "</DIV>",
      5));
  write_tail(g);
}

void write_bad_date_page(GridPage& g) {
  write_head(g, kTitle, "", "");
  // The state's workdate is empty when this page is shown, so the date line of the head has no
  // date. The message shows the value as it was given, or "(none)" when there was none.
  std::string given = g.state.given_workdate.empty() ? std::string("(none)") : g.state.given_workdate;
  g.out.write(common::layer(
      "baddate", 0, 200,
      "<DIV style=\"width:1000px\"><CENTER><FONT COLOR=\"red\"><H2>Invalid pay date: " + html_text(given) +
          "</H2></FONT><H3>The pay date must be a date such as 01/22/26. Nothing was saved; please choose the payroll "
          "again from the main menu.</H3></CENTER>\r\n" +
          grid_footer(g) + "</DIV>",
      5));
  write_tail(g);
}

}  // namespace payroll
