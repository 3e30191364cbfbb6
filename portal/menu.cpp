/*
 * Builds the main menu as a string of HTML layers and writes it in two pieces, with the banner
 * between them. A fixed table of entries is filtered by the rights code, and the entries that
 * remain are stacked from the top without gaps. Each becomes a small POST form plus a picture link
 * that either submits the form or, when the department rule blocks it, raises an alert. Nothing is
 * kept between calls: all that varies comes in through MenuInput and the banner argument.
 */
#include "portal/menu.h"

#include "common/pagestate.h"
#include "common/signin.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "portal/pages.h"

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace portal {

// The extern declaration in menu.h gives this constant external linkage; a namespace-scope const
// without it would be visible in this file only.
const std::vector<std::string> DEPARTMENT_ALERT = {
    "This company is using DEPARTMENTS!", "However, no Departments were assigned for this User!",
    "You must have at least one Department assigned to you.", "Please contact your manager"};

namespace {

// Entry i, counted from 0, stands at kFirstTop + kStep * i, so the third one is at 260 + 80 = 340.
// The frame picture and the closing line are placed from the same constants and move with them.
constexpr int kFirstTop = 260;
constexpr int kStep = 40;
constexpr int kEntryLeft = 400;

// The lines are joined with real newlines first and escaped for the script as one text. The result
// is still a bare href: the caller must pass it through html_attr, in that order, because the
// browser undoes the attribute escaping before it runs the script.
std::string alert_href(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\n";
    text += lines[i];
  }
  return "javascript:alert('" + js_string(text) + "')";
}

std::string submit_href(std::string_view form) {
  return "javascript:document.forms['" + std::string(form) + "'].submit()";
}

// One entry: its form with the page state and the entry's fields, and its picture as the
// link that submits it (or raises the department alert).
std::string entry_html(const MenuInput& in, const MenuEntry& e, int number, int top, bool works) {
  // The form name goes into the markup and into the script of submit_href unescaped, so it must
  // stay a plain identifier, unique on the page. The target and the window name are escaped here.
  std::string folder = common::picture_folder(in.year);
  std::string s = "<FORM Name=\"" + e.form + "\" Method=\"POST\" Action=\"" + html_attr(e.target) + "\"";
  if (!e.window.empty()) s += " TARGET=\"" + html_attr(e.window) + "\"";
  s += ">";
  s += common::page_state_hidden_fields(in.state);
  for (const auto& [name, value] : e.fields) s += common::hidden_field(name, value);
  s += "</FORM>";
  // The number is the entry's place on the page, not its place in the table. When only Change
  // employee and Reports are allowed, Reports gets arrow2 beside its own picture option4.gif.
  std::string n = std::to_string(number);
  std::string arrow =
      picture(folder, "arrow" + n + "_0.gif", "", "NAME=\"arrow" + n + "\" WIDTH=24 HEIGHT=24");
  std::string href = works ? submit_href(e.form) : alert_href(DEPARTMENT_ALERT);
  s += "<A HREF=\"" + html_attr(href) + "\" onMouseOver=\"ArrowOver(" + n + ")\" onMouseOut=\"ArrowOut(" + n +
       ")\">" + arrow + "&nbsp;" + picture(folder, e.picture, e.label, "ALIGN=absmiddle") + "</A>";
  return common::layer("entry" + n, kEntryLeft - 30, top, s, 5);
}

}  // namespace

// The result keeps the order of the table, so moving a row moves the entry on the page. The table
// is built anew on each call because some rows carry request values such as the server stage and
// the year. Pay stubs is the one row with a window of its own and without the department rule.
std::vector<MenuEntry> menu_entries(const MenuInput& in) {
  using common::Function;
  struct Row {
    Function function;
    MenuEntry entry;
  };
  const std::vector<Row> rows = {
      {Function::NewEmployee, {"newe", "option1.gif", "New employee", "hireintake.dll", {}, "", true}},
      {Function::ChangeEmployee,
       {"chge",
        "option2.gif",
        "Change employee",
        "staffedit.dll",
        {{"hssn", "000000000"}, {"Emp_no", "0000"}},
        "",
        true}},
      {Function::Payroll,
       {"choice", "option3.gif", "Payroll", "Choice.dll", {{"hselworkers", "A"}}, "", true}},
      {Function::Reports,
       {"catalogdesk",
        "option4.gif",
        "Reports",
        "catalogdesk.dll",
        {{"hreport", "1"}, {"employee", ""}},
        "",
        true}},
      {Function::Checks,
       {"prchecks",
        "option5.gif",
        "Checks",
        "chequerun.dll",
        {{"hreport", "1"}, {"xxServer", in.server_stage}},
        "",
        true}},
      {Function::ManagerStubs,
       {"wageleaf_admin",
        "option6.png",
        "Pay stubs",
        "statementview.exe",
        {{"hreport", "1"},
         {"xxServer", in.server_stage},
         {"managerx", "true"},
         {"GetYearE", in.year},
         {"UserIDE", in.state.haddendum}},
        "_statementview",
        false}},
  };
  std::vector<MenuEntry> out;
  for (const Row& r : rows)
    if (common::rights_allow(in.rights, r.function)) out.push_back(r.entry);
  return out;
}

// False in one case only: a sign-in that is neither staff nor demo, at a company using
// departments, with none assigned to the user. With hregister "1", usedepts true and
// has_departments false, entries under the rule show the alert instead of submitting.
bool departments_allow(const MenuInput& in) {
  return in.staff || in.state.hregister == "0" || !in.usedepts || in.has_departments;
}

void write_main_menu(framework::OutputPage& page, const MenuInput& in, const common::BannerInput& banner) {
  std::string folder = common::picture_folder(in.year);
  std::string s = "<HTML>\r\n<HEAD><TITLE>Wagora Web - Main Menu</TITLE>\r\n";
  s += "<LINK REL=\"shortcut icon\" HREF=\"/favicon.ico\">\r\n";
  // Back must not lead to the sign-in page again.
  s += "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
       "function GoForward() { window.history.forward(); }\r\n"
       "setTimeout(GoForward, 1);\r\n"
       "setInterval(GoForward, 500);\r\n"
       "var webhelp = null;\r\n"
       "function WebHelp() {\r\n"
       "  if (webhelp && !webhelp.closed) { webhelp.focus(); return; }\r\n"
       "  webhelp = window.open('" +
       js_string(folder + "webhelp.htm") +
       "', 'webhelp', 'width=700,height=800,scrollbars=yes,resizable=yes');\r\n"
       "}\r\n"
       "</SCRIPT>\r\n";
  s += common::main_menu_script(in.year);
  s += common::special_alert_text();
  s += text_styles();
  s += "</HEAD>\r\n<BODY>\r\n";
  s += common::container_open(in.user_agent);
  // The head and the opened container must be out before the banner, since write_banner writes to
  // the page itself rather than returning text.
  page.write(s);
  common::write_banner(page, banner);

  s = common::layer("logoff", 860, 185,
                    link("portalexit.dll?" + common::page_state_query(in.state, {"L"}),
                         picture(folder, "logoff.jpg", "Log off")),
                    5);
  // Staff are shut out here even if the administrator flag were set, so both conditions have to
  // hold for these two layers.
  if (in.administrator && !in.staff) {
    s += common::layer("webhelp", 860, 225,
                       link("javascript:WebHelp()", picture(folder, "webhelp.jpg", "Web help")), 5);
    std::string form = "<FORM Name=\"accountadmin1\" Method=\"POST\" Action=\"accountadmin.dll\">" +
                       common::page_state_hidden_fields(in.state) + common::hidden_field("hreport", "1") +
                       "</FORM>";
    form += link(submit_href("accountadmin1"), picture(folder, "accountadmin.jpg", "User administration"));
    s += common::layer("accountadmin", 290, 192, form, 5);
  }
  std::string client =
      (in.state.hregister == "0" ? "DEMO Client: " : "Client: ") + common::company_display(in.state.hcompany);
  s += common::layer("client", 30, 150, "<SPAN class=\"client\">" + html_text(client) + "</SPAN>", 4);

  std::vector<MenuEntry> entries = menu_entries(in);
  bool depts_ok = departments_allow(in);
  int n = static_cast<int>(entries.size());
  // There is one frame picture per entry count, so a menu of four uses menutable4.gif; a new row
  // in the table also needs a picture for the higher count. With no entries the frame is left out.
  if (n > 0)
    s += common::layer("menutable", kEntryLeft - 50, kFirstTop - 15,
                       picture(folder, "menutable" + std::to_string(n) + ".gif"), 2);
  for (int i = 0; i < n; ++i) {
    const MenuEntry& e = entries[static_cast<size_t>(i)];
    s += entry_html(in, e, i + 1, kFirstTop + kStep * i, depts_ok || !e.department_rule);
  }
  // An empty menu is spaced as if it had one entry: the line is then at 260 + 40 + 40 = 340, and
  // with six entries at 260 + 240 + 40 = 540.
  s += common::layer("lastline", 0, kFirstTop + kStep * std::max(n, 1) + 40, picture(folder, "lastline.gif"),
                     2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  page.write(s);
}

void MAIN_MENU(const MenuInput& in) {
  write_main_menu(framework::P().NHOUT, in, common::banner_input(in.state.hregister, 1));
}

}  // namespace portal
