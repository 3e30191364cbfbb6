#include "employees/tabframe.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/employeelist.h"
#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/signin.h"
#include "common/skeleton.h"
#include "common/tables.h"
#include "employees/lists.h"
#include "employees/recordsave.h"
#include "framework/config.h"
#include "framework/end_request.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"

using framework::html_attr;
using framework::html_text;

namespace employees {

namespace {

engine::Workspace& ws() { return common::workspace(); }
const common::WorkAreas& areas() { return common::work_areas(); }

std::string trimmed(std::string_view s) { return std::string(framework::trim(s)); }

// Seeks the employee of this number (tag emp_no, exactly).
bool seek_number(engine::Table& master, std::string_view number) {
  if (number.empty()) return false;
  master.set_order("emp_no");
  return master.seek(engine::Value(std::string(number)), true) &&
         framework::trim_right(master.get_string("EMP_NO")) == number;
}

// The page for a request whose company cannot be used.
[[noreturn]] void login_problem(const TabProgram& tab, const PageFrame& f) {
  framework::OutputPage& out = framework::P().NHOUT;
  std::string home = f.state.hregister == "0" ? "/velnord.htm" : "/velnor.htm";
  std::string s;
  if (tab.deposit_problem_page) {
    s = "<HTML>\r\n<HEAD><TITLE>Orlenta, Inc - MAIN MENU</TITLE>\r\n" +
        common::help_script(f.year, "depositsetup.htm", "qanswer.htm") + "</HEAD>\r\n<BODY>\r\n" +
        common::container_open(f.browser);
    out.write(s);
    common::write_banner(out, common::banner_input(f.state.hregister, 0));
    s = common::layer("sorry", 290, 220,
                      "<IMG SRC=\"" + html_attr(f.folder() + "sorry1.gif") + "\" BORDER=0>", 4);
    if (f.state.hregister == "0")
      s += common::layer("sorry2", 290, 290,
                         "<IMG SRC=\"" + html_attr(f.folder() + "sorry2.gif") + "\" BORDER=0>", 4);
    if (common::company_display(f.state.hcompany) != "???")
      s += common::layer(
          "logoff", 860, 185,
          "<FORM Name=\"logoff\" Method=\"POST\" Action=\"portalexit.dll\">" +
              common::page_state_hidden_fields(f.state) +
              image_button(f, f.state.hregister == "0" ? "tour" : "faq", "logoff.jpg", "Log off") + "</FORM>",
          5);
    s += common::layer("home", 440, 380, picture_link(f, home, "HomeButton_0.gif", "Home"), 5);
    s += common::layer("rule", 0, 430,
                       "<CENTER><BR><IMG SRC=\"" + html_attr(f.folder() + "linija1.jpg") + "\"><BR></CENTER>",
                       2);
  } else {
    s = "<HTML>\r\n<HEAD><TITLE>" + html_text(tab.problem_title) + "</TITLE>\r\n" +
        common::help_script(f.year, tab.help_page, "qanswer.htm") + "</HEAD>\r\n<BODY>\r\n" +
        common::container_open(f.browser);
    out.write(s);
    common::write_banner(out, common::banner_input(f.state.hregister, 0));
    s = common::layer("problem", 290, 220,
                      "<IMG SRC=\"" + html_attr(f.folder() + "WrongText.jpg") + "\" BORDER=0>", 4);
    s += common::layer("home", 440, 320, picture_link(f, home, "HomeButton_0.gif", "Home"), 5);
  }
  s += common::kContainerClose;
  out.write(s);
  framework::PUTENDBODY();
  framework::PUTENDHTML();
  ws().close_all();
  framework::CLOSECGISESSION();
  throw framework::EndRequest{0};
}

std::string message_popups(const TabSave& s) {
  std::string p;
  if (s.locked)
    p += popup_alert(
        "<B>NOT saved</B><BR><BR>The employee's record is in use by another program; the changes "
        "were not saved. Please try again.");
  if (!s.problem.empty()) p += popup_alert("<B>NOT saved</B><BR><BR>" + html_text(s.problem));
  if (!s.not_saved.empty()) {
    std::string names;
    for (const std::string& n : s.not_saved) names += "<BR>" + html_text(n);
    p += popup_alert("<B>Not saved</B><BR><BR>These fields keep their stored values:" + names);
  }
  return p;
}

}  // namespace

bool lock_shown_record(engine::Table& master, bool one_attempt) {
  if (one_attempt) return master.lock_record(master.recno());
  return common::LOCKRECORD(3, areas().NMASTER);
}

void run_tab(const TabProgram& tab) {
  framework::Process& p = framework::P();
  const common::PageState& st = common::session().state;
  const framework::FieldList& posted = p.AFIELDARRAY;
  engine::Table& master = ws()[areas().NMASTER];
  engine::Table& company = ws()[areas().NCOMPANY];
  CompanyDefaults co = read_company_defaults(company);
  Visibility vis = session_visibility();
  std::vector<common::ListedEmployee> list =
      common::visible_employees(master, vis.staff, vis.usedepts, vis.depts);

  std::string number, key;
  TabSave saved;
  if (st.from_query) {
    number = trimmed(st.query_value("Emp_no"));
    if (tab.four_char_number) number = number.substr(0, 4);
    key = trimmed(st.query_value("hssn"));
  } else {
    std::string form_employee =
        trimmed(posted_value(posted, tab.key_in_emp_no ? "Emp_no" : "hssn").value_or(""));
    key = form_employee;
    number = trimmed(posted_value(posted, "Emp_no").value_or(form_employee));
    // Any post of the tab's own form saves first, for the employee the form belongs to.
    if (tab.save && posted_value(posted, "from").value_or("") == "1" && seek_number(master, form_employee) &&
        vis.passes(master.get_number("DEPT").to_int())) {
      saved = tab.save(master, posted);
    }
    std::optional<size_t> at = common::find_listed(list, form_employee);
    if (at && (button_pressed(posted, "sprev") || button_pressed(posted, "snext"))) {
      // The arrows step through the visible employees in employee-number order.
      std::vector<common::ListedEmployee> by_number = list;
      std::stable_sort(by_number.begin(), by_number.end(),
                       [](const auto& a, const auto& b) { return a.emp_no < b.emp_no; });
      size_t i = *common::find_listed(by_number, form_employee);
      if (button_pressed(posted, "sprev") && i > 0)
        --i;
      else if (!button_pressed(posted, "sprev") && i + 1 < by_number.size())
        ++i;
      number = by_number[i].emp_no;
    } else {
      std::string chosen = common::number_in_entry(posted_value(posted, "getSSN").value_or(""));
      number = !chosen.empty() && chosen != number ? chosen : form_employee;
    }
  }

  // The employee to show: the number, else the key carried, else the first visible one;
  // only one the sign-in may see.
  std::optional<size_t> shown = common::find_listed(list, number);
  if (!shown) shown = common::find_listed(list, key);
  if (!shown && !list.empty()) shown = 0;
  if (shown)
    master.go_to(list[*shown].recno);
  else {
    master.go_bottom();
    if (!master.eof()) master.skip();
  }
  std::string emp_no = shown ? list[*shown].emp_no : std::string();

  PageFrame f = process_frame(st);
  if (common::company_display(st.hcompany) == "???" || !proof::valid_company_code(st.haddendum))
    login_problem(tab, f);

  TabView view{f, master, company, co, emp_no};
  framework::OutputPage& out = p.NHOUT;
  std::string scripts = tab.scripts ? tab.scripts(view) : std::string();
  scripts += "<SCRIPT LANGUAGE=\"JavaScript\">\r\nfunction TabPopUps() {\r\n" + message_popups(saved) +
             "}\r\nwindow.addEvent('domready', TabPopUps);\r\n</SCRIPT>\r\n";
  out.write(page_head(f, tab.title, tab.help_page, scripts));
  write_page_top(out, f, tab.title_picture, tab.title_alt);
  std::string s = page_body_open();
  s += tab_row(f, {tab.tab, emp_no, co.direct_deposit}) + "<BR>\r\n";
  std::string action = (tab.action.empty() ? tab.name : tab.action) + ".dll";
  s += "<FORM Name=\"" + html_attr(tab.form) + "\" Method=\"POST\" Action=\"" + html_attr(action) + "\">\r\n";
  std::vector<std::string> entries;
  for (const common::ListedEmployee& e : list) entries.push_back(common::employee_entry(e));
  s += "<TABLE class=\"emp\"><TR><TD class=\"lbl\">Employee</TD><TD>" +
       select("getSSN", entries, shown.value_or(0), "onChange=\"this.form.submit()\"") + "</TD><TD>" +
       image_button(f, "sprev", "ButPrev.gif", "Previous employee") + "&nbsp;" +
       image_button(f, "snext", "ButNext.gif", "Next employee") + "</TD><TD>" +
       (tab.save ? image_button(f, "AllSave", "ButSave.gif", "Save") : std::string()) +
       "</TD></TR></TABLE>\r\n";
  s += tab.fields(view) + "\r\n";
  if (tab.save) s += image_button(f, "AllSave", "ButSave.gif", "Save") + "\r\n";
  s += common::page_state_hidden_fields(f.state) + common::hidden_field("hssn", emp_no) +
       common::hidden_field("Emp_no", emp_no) + common::hidden_field("from", "1");
  if (tab.hidden) s += tab.hidden(view);
  s += "\r\n</FORM>\r\n";
  s +=
      "<A HREF=\"javascript:Help1()\">Help</A> &nbsp; <A HREF=\"javascript:Help2()\">Questions and answers</A>\r\n";
  s += page_end(f);
  out.write(s);
}

int tab_main(int argc, char** argv, const TabProgram& tab) {
  common::PageOptions options;
  options.name = tab.name.c_str();
  options.query = common::EMPLOYEE_TAB_QUERY;
  options.signin.function = common::Function::ChangeEmployee;
  return common::run_page(argc, argv, options, [&](common::Page&) { run_tab(tab); });
}

}  // namespace employees
