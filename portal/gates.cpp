/*
 * Finds the installed payroll years and writes one sign-in page, for whichever of three programs
 * run_gate is called as. run_gate collects its findings in a Site, moves the process into the
 * first listed year's folder and reads the data folder's name from the INI file there. Except for
 * the demo, check_data_folder then tests the tables and adds the bureau's name. A page function
 * turns the Site into a SigninForm, form_html makes its markup and write_page sends it inside the
 * common frame. The order matters: the INI file is looked up after the change of folder, and the
 * pages take the first year without testing for an empty list.
 */
#include "portal/gates.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "common/errorpage_hook.h"
#include "common/locking.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/table.h"
#include "framework/config.h"
#include "framework/errorsys.h"
#include "framework/escape.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"
#include "portal/pages.h"

using framework::html_attr;
using framework::html_text;

namespace portal {

namespace {

framework::OutputPage& out() { return framework::P().NHOUT; }

const char* program_name(Gate g) {
  return g == Gate::Portal ? "portalgate" : g == Gate::Staff ? "staffgate" : "demogate";
}

std::string home_of(Gate g) { return std::string("/") + program_name(g) + ".dll"; }

// A path that does not fit the 4096-byte buffer makes getcwd fail, and the answer is then "."
// instead of an error. On success the string is cut at the terminating zero, so that no padding
// reaches the messages built from it.
std::string current_folder() {
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size())) return ".";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

std::string os_name() {
  struct utsname u;
  if (::uname(&u) != 0) return "Unknown";
  return std::string(u.sysname) + " " + u.release;
}

// What a sign-in program finds of the installation.
struct Site {
  // The folder the program was started in, read before run_gate changes folder, and the
  // installation base derived from it. no_installation shows both.
  std::string cwd, base;
  std::vector<YearFolder> years;
  std::string data_folder;  // trimmed, "" when PATH.INI has none
  std::string ini_text;     // the whole INI file, for the diagnostic page
  // Stays empty for the demo, which skips check_data_folder, and when PRTAX has no record or no
  // PGMNAME field.
  std::string bureau;       // PRTAX PGMNAME, apostrophes as "_"
  bool logo = false;
};

// The cases have no break: the code relies on the warning calls not to return, otherwise one
// program's message would be followed by the next one's. The demo names just the folder it was
// started in, while the other two also show the base and the dlls path derived from it.
[[noreturn]] void no_installation(Gate g, const Site& s) {
  std::string cwd_upper = framework::ascii_upper(s.cwd);
  std::string dlls = s.base + "/exes/dlls";
  switch (g) {
    case Gate::Portal:
      common::warn_something_wrong(
          {"No Velnor installations found! CBASEDIR: " + cwd_upper, "CREFDIR1: " + s.base, "CDIR1: " + dlls},
          "PROBLEM", {.style = common::WarnStyle::SignIn});
    case Gate::Staff:
      common::warn_something_wrong({"No Velnor installations found! CBASEDIR: ", cwd_upper,
                                    "CREFDIR1: " + s.base, "CDIR1: " + dlls, "OS= " + os_name()},
                                   "PROBLEM", {.style = common::WarnStyle::SignIn});
    case Gate::Demo:
      common::WARNSOMETHINGWRONG({"No Wagora Web current year directory " + s.cwd}, "PROBLEM");
  }
  end_request();
}

// The checks of the data folder, with the bureau's name read on the way.
void check_data_folder(Gate g, Site& s) {
  // Tests run from the cheapest to the dearest: WEBUSERS is merely looked for, PRTAX is looked for
  // and then opened. Each failure ends in a page call that must not return, because the lines
  // after it use what was just found missing, such as *prtax and t. The staff program gets its own
  // error numbers and texts.
  framework::Process& p = framework::P();
  const std::string& data = s.data_folder;
  std::string home = home_of(g);
  bool staff = g == Gate::Staff;
  if (!framework::find_file_nocase(data, "WEBUSERS.dbf")) {
    if (staff)
      INFORMATION_PAGE({"Error: 281 - DATABASE PROBLEM!", " ", " wyear " + p.WYEAR,
                        "Web system files are missing in ", data + " folder"},
                       "MISSING DATABASES", home);
    INFORMATION_PAGE(
        {"Error: 237 - DATABASE PROBLEM!", " ", "Web Login system files are missing or not accessible"},
        "MISSING DATABASES", home);
  }
  std::optional<std::string> prtax = framework::find_file_nocase(data, "PRTAX.dbf");
  if (!prtax) {
    if (staff)
      INFORMATION_PAGE(
          {"Error: 313 - DATABASE PROBLEM!", " ", "Web system files are missing in ", data + " folder"},
          "MISSING DATABASES", home);
    INFORMATION_PAGE({"Error: 262 - DATABASE PROBLEM!", " ", " wyear " + p.WYEAR,
                      "WSystem files are missing in ", data + " folder"},
                     "MISSING DATABASES", home);
  }
  // An engine error while opening is turned into a null table, so a PRTAX that exists but cannot
  // be opened is reported by the page below, with the paths that were used, and does not leave
  // this function as an exception. The table closes with the pointer when the function ends.
  std::unique_ptr<engine::Table> t;
  try {
    t = engine::Table::open(*prtax, engine::OpenMode::Shared, common::workspace().settings);
  } catch (const engine::RtError&) {
    t.reset();
  }
  if (!t) {
    if (staff)
      INFORMATION_PAGE(
          {"Error: 849 - DATABASE PROBLEM!", " ", "Web system files are missing in ", data + " folder"},
          "MISSING DATABASES", home);
    common::warn_something_wrong(
        {"The file PRTAX.DBF was NOT found, 'cDbf1' returns: " + framework::ascii_upper(*prtax),
         "Changed to working directory: " + framework::ascii_upper(current_folder()),
         "The ccFile (path.ini) contains: " + framework::ascii_upper(s.ini_text),
         "The NETDIR variable is: " + framework::ascii_upper(data), " ",
         "Please, check the " + framework::ascii_upper(current_folder() + "/PATH.INI") +
             ", correct the path if needed"},
        "PROBLEM", {.style = common::WarnStyle::SignIn});
  }
  // The name is taken from the first record. With PGMNAME holding O'Neil the bureau becomes
  // O_Neil, and that form is both shown in the banner and posted as the employee form's Client
  // field.
  t->go_top();
  if (!t->eof() && t->has_field("PGMNAME")) {
    s.bureau = std::string(framework::trim(t->get_string("PGMNAME")));
    for (char& c : s.bureau)
      if (c == '\'') c = '_';
  }
}

// The year choice's script: the form posts to the installation of the chosen year.
constexpr std::string_view kYearScript =
    "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
    "function SetYearAction(f, name) {\r\n"
    "  var y = f.elements[name] ? f.elements[name].value : '';\r\n"
    "  if (/^(0[5-9]|[12][0-9]|30)$/.test(y)) f.action = '/exes/dlls' + y + '/gatehouse.dll';\r\n"
    "  return true;\r\n"
    "}\r\n"
    "</SCRIPT>\r\n";

std::string hidden(std::string_view name, std::string_view value) {
  return common::hidden_field(name, value);
}

// Type and name go into the markup unescaped, so callers pass literals. Both texts typed on these
// forms are limited to 10 characters by the browser.
std::string text_input(std::string_view type, std::string_view name) {
  return "<INPUT TYPE=\"" + std::string(type) + "\" NAME=\"" + std::string(name) +
         "\" SIZE=12 MAXLENGTH=10 AUTOCOMPLETE=\"off\">";
}

// Both arguments are inserted as finished markup; a value from a table would have to be escaped
// before it comes here.
std::string row(std::string_view label, std::string_view input) {
  return "<TR><TD class=\"label\" ALIGN=right>" + std::string(label) + "</TD><TD>" + std::string(input) +
         "</TD></TR>\r\n";
}

// The same path is built in the browser by kYearScript, so the two must change together. Year 25
// gives /exes/dlls25/gatehouse.dll. The script accepts 05 to 30 and leaves the form's action as
// written here for other values.
std::string gatehouse_of(std::string_view year) {
  return "/exes/dlls" + std::string(year) + "/gatehouse.dll";
}

// One sign-in form in the panel of the page.
struct SigninForm {
  // Goes into the form tag unescaped, unlike action and onsubmit, so it has to be a plain word.
  std::string name;
  std::string action;
  std::string panel;     // the panel picture behind the inputs
  std::string rows;      // the table rows of the inputs
  std::string hidden;    // hidden fields
  std::string onsubmit;  // "" for none
};

// The panel picture lies on level 2 and the inputs and the button on level 4, so the picture
// cannot cover them. All three layers stand between the form's tags, which makes the inputs part
// of the post. rows and hidden are finished markup and are not escaped again.
std::string form_html(const SigninForm& f, std::string_view folder) {
  std::string s = "<FORM Name=\"" + f.name + "\" Method=\"POST\" Action=\"" + html_attr(f.action) + "\"";
  // The demo form leaves this empty: it has no year choice, so its action stays the one the server
  // wrote.
  if (!f.onsubmit.empty()) s += " onSubmit=\"" + html_attr(f.onsubmit) + "\"";
  s += ">\r\n";
  s += common::layer("panel", 350, 240, picture(folder, f.panel), 2);
  s += common::layer("inputs", 362, 270,
                     "<TABLE BORDER=0 CELLPADDING=2 CELLSPACING=0>\r\n" + f.rows + "</TABLE>", 4);
  s += common::layer("logbutton", 420, 378,
                     "<INPUT TYPE=\"image\" NAME=\"logbutton\" SRC=\"" +
                         html_attr(std::string(folder) + "logbutton.jpg") + "\" ALT=\"Sign in\">",
                     4);
  s += f.hidden;
  s += "\r\n</FORM>\r\n";
  return s;
}

// The whole sign-in page: head, banner, the bureau's logo or name, the body, the closing
// line.
void write_page(Gate g, const Site& site, std::string_view captions, std::string_view body) {
  framework::Process& p = framework::P();
  std::string year = common::page_year(), folder = common::picture_folder(year);
  std::string s = "<HTML>\r\n<HEAD><TITLE>";
  s += g == Gate::Demo ? "Wagora WEB - DEMO Login" : "Wagora Web - Login";
  s += "</TITLE>\r\n";
  s += kYearScript;
  s += common::help_script(year, "webhelp.htm", "qanswer.htm");
  if (g == Gate::Portal) s += common::special_alert_text();
  s += text_styles();
  s +=
      "<STYLE type=\"text/css\">\r\n"
      ".bannername {font-family:Verdana; font-size:35px; font-weight:bold; font-style:italic; color:black}\r\n"
      ".bannerdemowhite {font-family:Arial; font-size:75px; font-weight:bold; font-style:italic; color:white}\r\n"
      ".bannerdemored {font-family:Arial; font-size:75px; font-weight:bold; font-style:italic; color:red}\r\n"
      "</STYLE>\r\n";
  s += "</HEAD>\r\n<BODY>\r\n";
  s += common::container_open(p.YUSERAGENT);
  // The head has to be sent before the banner, because write_login_banner writes straight to the
  // output page. The string is then cleared, or the head would be sent a second time with the
  // body.
  out().write(s);
  write_login_banner(out(), year, captions);
  s.clear();
  if (g == Gate::Demo) {
    s += common::layer("bannerdemo1", 180, 15, "<SPAN class=\"bannerdemowhite\">DEMO VERSION!</SPAN>", 3);
    s += common::layer("bannerdemo2", 182, 13, "<SPAN class=\"bannerdemored\">DEMO VERSION!</SPAN>", 4);
  } else if (site.logo) {
    s += common::layer("userlogo", 300, 61, picture("/exes/", "userlogo.gif", "", "WIDTH=400 HEIGHT=80"), 3);
  } else {
    // The length is counted in bytes before escaping, so an ampersand counts as one. A name of 35
    // bytes is placed at 45, one of 36 bytes at 15.
    s += common::layer("bannername", 250, site.bureau.size() <= 35 ? 45 : 15,
                       "<SPAN class=\"bannername\">" + html_text(site.bureau) + "</SPAN>", 3);
  }
  s += body;
  s += common::layer("lastline", 0, 440, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  out().write(s);
}

std::string caption(std::string_view folder, std::string_view title_picture, std::string_view alt) {
  return common::layer("caption", 290, 185, picture(folder, title_picture, alt), 3);
}

// Called with an empty kind on the first visit and with the kind after one of the two buttons was
// pressed. A kind other than "Regular" gets the employee form, which login_kind limits to
// "Employee".
void portal_page(const Site& site, std::string_view kind) {
  std::string year = common::page_year(), folder = common::picture_folder(year);
  std::string pre = preselected_year(site.years, this_two_digit_year());
  // When no year is preselected, the action falls back on the first listed year. That is also the
  // option a browser shows when none is marked, so the form and the choice agree even if the
  // script does not run. front() needs a non-empty list, which run_gate has made certain.
  std::string target = gatehouse_of(pre.empty() ? site.years.front().year : pre);
  if (kind.empty()) {
    // Each kind's button posts back to this program with the kind.
    auto trigger = [&](int n, int left, const char* heading, const char* button, const char* picture_name,
                       const char* alt, const char* kind) {
      std::string id = std::to_string(n);
      return common::layer("choice" + id, left, 215,
                           "<FORM Name=\"trigger" + id +
                               "\" Method=\"POST\" Action=\"portalgate.dll\">\r\n"
                               "<P class=\"welcome\">" +
                               heading + "</P>\r\n<INPUT TYPE=\"image\" NAME=\"" + button + "\" SRC=\"" +
                               html_attr(folder + picture_name) + "\" ALT=\"" + alt + "\">\r\n" +
                               hidden("cLoginType9", kind) + "\r\n</FORM>",
                           4);
    };
    std::string body =
        trigger(1, 220, "Employers", "lemployer", "gologin.jpg", "Employer sign-in", "Regular") +
        trigger(2, 620, "Employees", "lemployee", "gologinemp.jpg", "Employee sign-in", "Employee");
    write_page(Gate::Portal, site, {}, body);
    return;
  }
  std::string options = year_options(site.years, pre);
  SigninForm f;
  std::string captions;
  if (kind == "Regular") {
    captions = caption(folder, "labeloperlogin.jpg", "Employer sign-in");
    // The hub recognises this form by xyz "XYZ", but tests employee "T" before it; the "F" here
    // keeps the post on the employer's path.
    f = {"testform",
         target,
         "logpassyr.gif",
         row("User ID:", text_input("text", "UserID")) +
             row("Password:", text_input("password", "UserPassword")) +
             row("Payroll year:", "<SELECT NAME=\"getYear\">" + options + "</SELECT>"),
         hidden("xyz", "XYZ") + hidden("justbegin", "T") + hidden("employee", "F"),
         "return SetYearAction(this, 'getYear')"};
  } else {
    captions = caption(folder, "labelemployeelogin.jpg", "Employee sign-in");
    // employee "T" decides the hub's path before xyz is looked at. The inputs have names of their
    // own, ending in E, and the script call has to name getYearE to match.
    f = {"testform1",
         target,
         "logpassyr.jpg",
         row("Employee ID:", text_input("text", "UserIDE")) +
             row("Password:", text_input("password", "UserPasswordE")) +
             row("Payroll year:", "<SELECT NAME=\"getYearE\">" + options + "</SELECT>"),
         hidden("Client", site.bureau) + hidden("xyz", "XYZ") + hidden("justbegin", "T") +
             hidden("employee", "T"),
         "return SetYearAction(this, 'getYearE')"};
  }
  write_page(Gate::Portal, site, captions, form_html(f, folder));
}

void staff_page(const Site& site) {
  std::string year = common::page_year(), folder = common::picture_folder(year);
  std::string pre = preselected_year(site.years, this_two_digit_year());
  // The form has no password field on purpose of routing: hlocal "T" and fromhtm "T" without pass
  // is the combination the hub answers with its staff password page.
  SigninForm f{
      "testform",
      gatehouse_of(pre.empty() ? site.years.front().year : pre),
      "logpassstaff.gif",
      row("Payroll year:", "<SELECT NAME=\"getYear\">" + year_options(site.years, pre) + "</SELECT>"),
      hidden("xyz", "XYZ") + hidden("hlocal", "T") + hidden("fromhtm", "T") + hidden("justbegin", "T"),
      "return SetYearAction(this, 'getYear')"};
  write_page(Gate::Staff, site, caption(folder, "labellocallogin.jpg", "Bureau staff sign-in"),
             form_html(f, folder));
}

void demo_page(const Site& site) {
  std::string year = common::page_year(), folder = common::picture_folder(year);
  // xyz "ZYX" selects the hub's demo sign-in. The target is the first listed installation whatever
  // the current year is.
  SigninForm f{"testform",
               gatehouse_of(site.years.front().year),
               "logpassdemo.gif",
               row("User ID:", text_input("text", "UserID")) +
                   row("Password:", text_input("password", "UserPassword")),
               hidden("xyz", "ZYX"),
               ""};
  write_page(Gate::Demo, site, caption(folder, "labeldemologin.jpg", "Demo sign-in"), form_html(f, folder));
}

int run_gate(Gate g, int argc, char** argv) {
  framework::ErrorVariant variant =
      g == Gate::Demo ? framework::ErrorVariant::DemoSignIn : framework::ErrorVariant::SignIn;
  return common::run_program(argc, argv, variant, [g, variant](int argc, char** argv) {
    framework::CallFrame frame(program_name(g));
    // The error page of these programs carries their own banner.
    common::install_error_page_hooks(
        variant, [](framework::OutputPage& page) { write_login_banner(page, common::page_year()); });
    framework::Process& p = framework::P();
    engine::Workspace& ws = common::workspace();
    common::set_engine_defaults(ws);
    framework::CGIINIT();
    framework::error_request_started();
    // Without a request argument there is nothing to answer, and the program ends with code 0
    // before it looks for an installation.
    if (argc < 2) return 0;
    framework::CGIFORM(argv[1]);
    // The browser's text is replaced by its family, the form in which write_page hands it to
    // container_open.
    p.YUSERAGENT = common::browser_family(p.YUSERAGENT);
    p.LREGISTER = g == Gate::Demo ? "0" : "1";

    Site site;
    // Has to come before chdir: the base is derived from this folder and the failure page reports
    // it.
    site.cwd = current_folder();
    site.base = installation_base(site.cwd, std::getenv("PORTAL_SETTINGS"));
    site.years = installed_years(site.base, this_two_digit_year());
    // The empty list is tested first, since front() may not be called on it. A year folder that
    // cannot be entered is treated like no installation at all.
    if (site.years.empty() || ::chdir(site.years.front().path.c_str()) != 0) no_installation(g, site);

    const char* ini = g == Gate::Demo ? "PATHDEMO.INI" : "PATH.INI";
    // The text is kept for the diagnostic page alone. At most 65536 bytes are asked for, and a
    // file that cannot be read gives an empty text.
    if (std::optional<std::string> path = framework::find_file_nocase("", ini))
      site.ini_text = std::string(framework::trim(framework::read_whole_file(*path, 1 << 16).value_or("")));
    site.data_folder =
        std::string(framework::trim(framework::read_config_value("", ini, "[PATHS]").value_or("")));
    p.NETDIR = site.data_folder;
    p.WYEAR = g == Gate::Demo ? site.years.front().year : common::payroll_year_of(site.data_folder);
    // Must be set before check_data_folder, which opens PRTAX with these settings.
    ws.settings.default_folder = p.NETDIR;
    ws.settings.search_path = {p.NETDIR};
    site.logo = framework::find_file_nocase(framework::folder_of(site.years.front().path), "userlogo.gif")
                    .has_value();

    // The demo goes without these tests, and its page shows fixed banner words where the others
    // show the bureau's logo or name.
    if (g != Gate::Demo) check_data_folder(g, site);
    if (g == Gate::Portal)
      portal_page(site, login_kind(p.AFIELDARRAY));
    else if (g == Gate::Staff)
      staff_page(site);
    else
      demo_page(site);
    ws.close_all();
    framework::CLOSECGISESSION();
    return 0;
  });
}

// A browser posts an image button as the click's coordinates, so lemployer.x=17 counts as pressed.
// A missing field, an empty value or text that is no number reads as 0 and does not.
bool pressed(const framework::FieldList& fields, std::string_view name) {
  const std::string* v = fields.find(name);
  return v && std::atof(v->c_str()) > 0;
}

}  // namespace

// The employer button wins if both are posted.
std::string login_kind(const framework::FieldList& fields) {
  if (pressed(fields, "lemployer.x")) return "Regular";
  if (pressed(fields, "lemployee.x")) return "Employee";
  return {};
}

// For year 25 the value is 25 and the text 2025. A preselected year that is not in the list, or an
// empty one, marks no option.
std::string year_options(const std::vector<YearFolder>& years, std::string_view preselected) {
  std::string s;
  for (const YearFolder& y : years) {
    s += "<OPTION VALUE=\"" + y.year + "\"";
    if (y.year == preselected) s += " SELECTED";
    s += ">20" + y.year + "</OPTION>";
  }
  return s;
}

int portalgate_main(int argc, char** argv) { return run_gate(Gate::Portal, argc, argv); }
int staffgate_main(int argc, char** argv) { return run_gate(Gate::Staff, argc, argv); }
int demogate_main(int argc, char** argv) { return run_gate(Gate::Demo, argc, argv); }

}  // namespace portal
