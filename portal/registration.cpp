/*
 * Writes the demo registration form and answers its post. REGISTRATION_PAGE builds the form around
 * the user name typed at the sign-in and ends the request. The form posts to register.dll, whose
 * main routine reads none of the posted fields itself and only shows a notice page. Both ways
 * finish by the exception thrown in end_request, so neither returns normally after its page.
 */
#include "portal/registration.h"

#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "framework/errorsys.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "portal/pages.h"
#include "portal/start.h"

using framework::html_attr;

namespace portal {

namespace {

framework::OutputPage& out() { return framework::P().NHOUT; }

// A maxlength of 0 leaves the attribute out rather than allowing no characters. Type, name and
// extra are written unescaped, so they must be fixed text from this file.
std::string input(std::string_view type, std::string_view name, int maxlength, std::string_view extra = {}) {
  std::string s = "<INPUT TYPE=\"" + std::string(type) + "\" NAME=\"" + std::string(name) + "\" SIZE=30";
  if (maxlength) s += " MAXLENGTH=" + std::to_string(maxlength);
  if (!extra.empty()) s += " " + std::string(extra);
  return s + ">";
}

// Neither argument is escaped: the html cell receives finished input markup, and the label must be
// fixed text.
std::string row(std::string_view label, std::string_view html) {
  return "<TR><TD class=\"label\" ALIGN=right>" + std::string(label) + "</TD><TD>" + std::string(html) +
         "</TD></TR>\r\n";
}

}  // namespace

void REGISTRATION_PAGE(std::string_view typed_user) {
  framework::Process& p = framework::P();
  const common::PageState& st = common::session().state;
  std::string year = common::page_year(), folder = common::picture_folder(year);
  std::string s = "<HTML>\r\n<HEAD><TITLE>Wagora Web - Demo User Registration Page</TITLE>\r\n";
  // The check runs whenever either password field loses the focus, so it stays quiet until both
  // are filled; otherwise leaving the first field would already raise the alert. A mismatch
  // empties both fields. It looks the form up as "regi", so the form's Name below has to stay the
  // same.
  s += "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
       "function ComparePasswords() {\r\n"
       "  var f = document.forms['regi'];\r\n"
       "  if (f.passw.value != '' && f.RegGetPass2.value != '' && f.passw.value != f.RegGetPass2.value) {\r\n"
       "    alert('Passwords are not identical!');\r\n"
       "    f.passw.value = ''; f.RegGetPass2.value = '';\r\n"
       "  }\r\n"
       "}\r\n"
       "</SCRIPT>\r\n";
  s += common::help_script(year, "gatehouse.htm", "qanswer.htm");
  s += text_styles();
  s += "</HEAD>\r\n<BODY>\r\n";
  s += common::container_open(p.YUSERAGENT);
  // The head has to be written before the banner, which WRITE_BANNER sends to the output itself.
  // The string is then started afresh for the rest of the page.
  out().write(s);
  common::WRITE_BANNER("0", 0);
  s = common::layer("reghello", 290, 180, picture(folder, "RegHello.gif", "Welcome to the demo"), 3);
  s += common::layer("regtable", 200, 230, picture(folder, "RegTable.gif"), 2);
  std::string form = "<FORM Name=\"regi\" Method=\"POST\" Action=\"register.dll\">\r\n";
  // The rows are collected apart from the form because they go into one table inside a single
  // positioned layer; the form tag opens before that layer and closes after the hidden fields, so
  // it encloses them all.
  std::string rows;
  rows += row("Company:", input("text", "company", 40));
  rows += row("Contact:", input("text", "contact", 30));
  rows += row("Phone:", input("text", "RegGetPhone", 30));
  // Both of the last two options carry the selected mark: the last one is what shows.
  rows += row("Rights:",
              "<SELECT NAME=\"rights\">"
              "<OPTION>1 GATEHOUSE</OPTION>"
              "<OPTION>2 Reports, Change Employee Data</OPTION>"
              "<OPTION>3 Reports, All Employees Data</OPTION>"
              "<OPTION>4 Only Payroll</OPTION>"
              "<OPTION>5 Payroll, Reports</OPTION>"
              "<OPTION SELECTED>9 Complete Access</OPTION>"
              "<OPTION SELECTED>0 Administrative Rights </OPTION>"
              "</SELECT>");
  rows += row("Password:", input("password", "passw", 10, "onBlur=\"ComparePasswords()\""));
  rows += row("Repeat password:", input("password", "RegGetPass2", 10, "onBlur=\"ComparePasswords()\""));
  form += common::layer("reginputs", 230, 262, "<TABLE BORDER=0 CELLPADDING=3>\r\n" + rows + "</TABLE>", 4);
  form += common::layer("regsend", 420, 510,
                        "<INPUT TYPE=\"image\" NAME=\"batchsend\" SRC=\"" +
                            html_attr(folder + "ButtReg_0.gif") + "\" ALT=\"Register\">",
                        4);
  // The typed user name travels twice, as husername and as original. The two password fields
  // hpassword and xxUpass are sent empty on purpose: whatever is put into a hidden field can be
  // read in the page source.
  form += common::hidden_field("hregister", "0") + common::hidden_field("husername", typed_user) +
          common::hidden_field("hpassword", "") + common::hidden_field("xxUname", st.xxUname) +
          common::hidden_field("xxUpass", "") + common::hidden_field("original", typed_user);
  form += "\r\n</FORM>\r\n";
  s += form;
  s += common::layer("homebutton", 440, 570,
                     link("/velnord.htm", picture(folder, "HomeButton_0.gif", "Home")), 4);
  s += common::layer("lastline", 0, 620, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  out().write(s);
  end_request();
}

int register_main(int argc, char** argv) {
  return common::run_program(argc, argv, framework::ErrorVariant::Inner, [](int argc, char** argv) {
    framework::CallFrame frame("REGISTER");
    // When begin_request returns false the program ends here with code 0 and writes no page of its
    // own.
    if (!begin_request(argc, argv)) return 0;
    // Has to come before the notice page, whose banner is asked for with the same register flag
    // "0".
    use_data_folder("0");
    // Nothing of the post is kept or shown: registration is not done here.
    NOTICE_PAGE("Wagora Web - Demo User Registration", "0", "RegHello.gif",
                {"Demo users are registered by the bureau.", "Nothing was created and nothing was stored.",
                 "Please contact the bureau to receive your demo sign-in."},
                "/velnord.htm");
  });
}

}  // namespace portal
