/*
 * Builds the portal's standard pages as HTML: the banner, the two error pages, the warning page
 * and the scripts they share. Small helpers return markup as strings; the page routines write
 * these piece by piece to the process's output page. What a page shows depends on the process
 * fields and the session's page state, above all on the register flag. The three full pages end by
 * throwing EndRequest, so control never comes back to their caller. Positioned pieces lie inside
 * one container, which must be opened before them and closed after them.
 */
#include "common/pages.h"

#include <ctime>
#include <memory>

#include "common/locking.h"
#include "common/pagestate.h"
#include "engine/table.h"
#include "framework/config.h"
#include "framework/end_request.h"
#include "framework/escape.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace common {

namespace {

framework::OutputPage& out() { return framework::P().NHOUT; }
void write(std::string_view s) { out().write(s); }

// Folder and name are escaped together as one attribute value, but `extra` goes in as it stands.
// It must therefore be finished markup with its entities already written, such as ALT="Q&amp;A".
std::string picture(std::string_view folder, std::string_view name, std::string_view extra = {}) {
  std::string s = "<IMG SRC=\"" + html_attr(std::string(folder) + std::string(name)) + "\" BORDER=0";
  if (!extra.empty()) {
    s += ' ';
    s += extra;
  }
  return s + ">";
}

// The register flag the standard pages work with: "9" when the page state gave none.
std::string site_flag() {
  // "9" equals neither "1" nor "0", so a request without a flag gets the ordinary home link on the
  // database page, and USER_ERROR turns it over to the something-wrong page.
  const std::string& r = framework::P().LREGISTER;
  return r.empty() ? std::string("9") : r;
}

bool employee_signin() {
  // Both an empty field and "F" mean no employee sign-in; any other value counts as one.
  const std::string& e = session().state.employee;
  return !(e.empty() || e == "F");
}

// The tables are closed by the program's main wrapper once the stack is unwound, so what
// is unwound (a walk putting back its table's place) still finds them open.
[[noreturn]] void end_page(bool close_output) {
  // Anything the page still has to write must be written before this call, since the throw skips
  // the rest of every caller. With false the output page is still open when the exception leaves.
  if (close_output) out().close();
  throw framework::EndRequest{0};
}

}  // namespace

// The year already set for the process wins and is returned unchanged. Only without it does the
// local clock decide, cut to two digits with a leading zero: 2007 gives "07". The text becomes
// part of folder names, so its exact form matters.
std::string page_year() {
  const std::string& y = framework::P().WYEAR;
  if (!y.empty()) return y;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", (tm.tm_year + 1900) % 100);
  return buf;
}

// The year goes in as it is, without a check: "07" gives "/htms/htms07/".
std::string picture_folder(std::string_view year) { return "/htms/htms" + std::string(year) + "/"; }

// Leaves its DIV open, so the page must write kContainerClose before it ends the body. The
// relative position makes this DIV the origin for the coordinates of every layer() inside it.
std::string container_open(std::string_view user_agent) {
  return std::string("<DIV id=\"container\" style=\"position:relative; width:1000px; margin:") +
         (user_agent == "FF" ? "-20" : "-4") + "px auto 0px auto\">\r\n";
}

// Left and top are pixels from the container's corner, and the higher z covers the lower wherever
// layers overlap. Neither `id` nor `html` is escaped here: callers pass finished markup and escape
// any text in it first. An empty id leaves the attribute out.
std::string layer(std::string_view id, int left, int top, std::string_view html, int z) {
  std::string s = "<DIV";
  if (!id.empty()) s += " id=\"" + std::string(id) + "\"";
  s += " style=\"position:absolute; left:" + std::to_string(left) + "px; top:" + std::to_string(top) +
       "px; z-index:" + std::to_string(z) + "\">";
  s += html;
  s += "</DIV>\r\n";
  return s;
}

// `picture` is a bare file name here and hides the helper function of that name; the year's folder
// is put in front of it. A browser submits an image input as the click position, so the receiving
// program looks for name.x and name.y.
std::string image_button(std::string_view name, std::string_view picture, std::string_view alt) {
  return "<INPUT TYPE=\"image\" NAME=\"" + framework::html_attr(name) + "\" SRC=\"" +
         framework::html_attr(picture_folder(page_year()) + std::string(picture)) + "\" ALT=\"" +
         framework::html_attr(alt) + "\">";
}

// The page state travels inside the form as hidden fields, so the program that receives the post
// can pick up where this page left off.
std::string main_menu_form(const proof::PageStateFields& ps) {
  return "<FORM Name=\"mainmenu\" Method=\"POST\" Action=\"gatehouse.dll\">" + page_state_hidden_fields(ps) +
         image_button("mainmenu", "mainmenu.gif", "Main menu") + "</FORM>";
}

// Both help functions share the variable `my` and one window name, so there is a single help
// window. While it is open, either button only brings it to the front, even if it shows the other
// page. Pages that link to Help1() or Help2() must write this script too.
std::string help_script(std::string_view year, std::string_view page1, std::string_view page2) {
  std::string folder = picture_folder(year);
  auto opener = [&](const char* name, std::string_view page, int width) {
    return std::string("function ") + name +
           "() {\r\n"
           "  if (my && !my.closed) { my.focus(); return; }\r\n"
           "  my = window.open('" +
           js_string(folder + std::string(page)) + "', 'helpwindow', 'width=" + std::to_string(width) +
           ",height=450,scrollbars=yes,resizable=yes');\r\n"
           "  engaged = true;\r\n"
           "}\r\n";
  };
  // The shared variables come first and the two openers after them; closeWarn() resets `my` and
  // `engaged`, so the next click opens a fresh window.
  return "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
         "var engaged = false;\r\n"
         "var my = null;\r\n"
         "var dclose = false;\r\n" +
         opener("Help1", page1, 500) + opener("Help2", page2, 550) +
         "function closeWarn() {\r\n"
         "  if (my && !my.closed) my.close();\r\n"
         "  my = null; engaged = false;\r\n"
         "}\r\n"
         "</SCRIPT>\r\n";
}

// ---- the banner ----

void write_banner(framework::OutputPage& page, const BannerInput& in) {
  // Only the flag "0" makes a demo banner; every other value, the substitute "9" included, gives
  // the normal one.
  bool demo = in.register_flag == "0";
  std::string folder = picture_folder(in.year);
  std::string s =
      "<STYLE type=\"text/css\">\r\n"
      ".bannername {font-family:Verdana; font-size:35px; font-weight:bold; font-style:italic; color:black}\r\n"
      ".bannerversion {font-family:Verdana; font-size:12px; font-weight:bold; font-style:italic; color:white}\r\n"
      ".bannerdemowhite {font-family:Arial; font-size:75px; font-weight:bold; font-style:italic; color:white}\r\n"
      ".bannerdemored {font-family:Arial; font-size:75px; font-weight:bold; font-style:italic; color:red}\r\n"
      "#bannername45 {position:absolute; top:45px; left:250px; z-index:3}\r\n"
      "#bannername15 {position:absolute; top:15px; left:250px; z-index:3}\r\n"
      "#bannerdemo1 {position:absolute; top:15px; left:180px; z-index:3}\r\n"
      "#bannerdemo2 {position:absolute; top:13px; left:182px; z-index:4}\r\n"
      "</STYLE>\r\n";
  // In a demo the layer is still written but stays empty, so an element with the id "taxyear"
  // exists either way.
  s += layer("taxyear", 24, 18, demo ? std::string() : picture("/exes/dlls" + in.year + "/", "taxyear.gif"),
             3);
  s += layer("version", 104, 18, "<SPAN class=\"bannerversion\">" + html_text(in.version) + "</SPAN>", 3);
  s += layer("qabutton", 900, 133,
             "<A HREF=\"javascript:Help2()\">" + picture(folder, "QA.jpg", "ALT=\"Q&amp;A\"") + "</A>", 3);
  s += layer("helpbutton", 839, 133,
             "<A HREF=\"javascript:Help1()\">" + picture(folder, "Help.jpg", "ALT=\"Help\"") + "</A>", 3);
  // Written after the buttons, yet it lies beneath them: z-index 1 against their 3 decides, not
  // the order in the page. The client bar at 2 goes between.
  s += layer("basebanner", 0, 0, picture(folder, "basebanner.jpg"), 1);
  if (in.client_bar == 1) s += layer("clientbar", 4, 148, picture(folder, "ClientBarName.gif"), 2);
  // Exactly one of three things fills the middle of the banner. A logo wins even in a demo, where
  // its demo variant is shown; without a logo a demo shows its notice, and otherwise the program
  // name appears.
  if (in.logo) {
    s += layer("userlogo", 300, 61,
               picture("/exes/", demo ? "userlogod.gif" : "userlogo.gif", "WIDTH=400 HEIGHT=80"), 3);
  } else if (demo) {
    s += "<DIV id=\"bannerdemo1\" class=\"bannerdemowhite\">DEMO VERSION!</DIV>\r\n";
    // The red copy sits two pixels to the right of the white one and two above it, on a higher
    // layer, so the white shows as an edge.
    s += "<DIV id=\"bannerdemo2\" class=\"bannerdemored\">DEMO VERSION!</DIV>\r\n";
  } else {
    // The length is taken before escaping, so an "&" counts as one character and not as five. A
    // name of 35 bytes starts at 45 pixels from the top; one of 36 starts at 15, which leaves more
    // room below it.
    s += std::string("<DIV id=\"") + (in.program_name.size() <= 35 ? "bannername45" : "bannername15") +
         "\" class=\"bannername\">" + html_text(in.program_name) + "</DIV>\r\n";
  }
  page.write(s);
}

// Collects what write_banner() needs, so that drawing itself touches no files. Without the program
// name, the settings table is not looked for at all.
BannerInput banner_input(std::string_view register_flag, int client_bar, bool with_program_name) {
  BannerInput in;
  in.register_flag = std::string(register_flag);
  in.client_bar = client_bar;
  in.year = page_year();
  if (with_program_name) {
    // The bureau's name comes from the registered folder's settings table, opened and
    // closed here on its own; a table that cannot be read leaves the name empty.
    try {
      std::string folder(framework::trim(framework::GIVEMEPATH("1")));
      if (std::optional<std::string> path = framework::find_file_nocase(folder, "PRTAX.dbf")) {
        // Opened outside the work areas, so no alias or selected area changes and the pointer
        // closes the table at the end of the block. It also works after a failed OPEN_FILES has
        // closed the whole workspace, which is when the database-problem page draws its banner.
        std::unique_ptr<engine::Table> t =
            engine::Table::open(*path, engine::OpenMode::Shared, workspace().settings);
        // A refused shared open gives a null pointer rather than an exception; the name then
        // simply stays empty.
        if (t) {
          t->go_top();
          // The name is taken from the first visible record only. An empty table or one without
          // the field is accepted and leaves the name blank.
          if (!t->eof() && t->has_field("PGMNAME"))
            in.program_name = std::string(framework::trim(t->get_string("PGMNAME")));
        }
      }
    } catch (const std::exception&) {
      // The banner is part of an error page too, so trouble with this table must not stop that
      // page from being written.
      in.program_name.clear();
    }
  }
  in.version = std::string(framework::trim(framework::GIVEMEVERSION()));
  // The search starts from the process's working directory, so its result depends on where the
  // program runs. Only the existence of the file is used; the banner refers to the picture by its
  // web path.
  in.logo = framework::find_file_nocase("..", "userlogo.gif").has_value();
  return in;
}

// The unnamed last argument is accepted for the callers' sake and has no effect.
void WRITE_BANNER(std::string_view register_flag, int client_bar, int) {
  write_banner(out(), banner_input(register_flag, client_bar));
}

void WRITE_BANNER_NO_NAME(std::string_view register_flag, int client_bar) {
  write_banner(out(), banner_input(register_flag, client_bar, false));
}

// ---- the database-problem page ----

void DBFPROBLEM(std::string_view message, std::string_view local_flag) {
  framework::Process& p = framework::P();
  std::string reg = site_flag();
  // An employee's sign-in gets the message itself as the title and a different picture, and both
  // the message and the home button move 50 pixels to the right.
  bool employee = employee_signin();
  std::string year = page_year(), folder = picture_folder(year);
  std::string trimmed(framework::trim(message));
  write("<HTML>\r\n");
  // Upper-casing comes before escaping; the other way round, an entity such as "&amp;" would be
  // changed as well.
  framework::put_title(out(), employee ? html_text(framework::ascii_upper(trimmed))
                                       : std::string("Wagora Web - DATABASE Problem"));
  write(help_script(year, "gatehouse.htm", "qanswer.htm"));
  write("<BODY>\r\n");
  write(container_open(p.YUSERAGENT));
  WRITE_BANNER(reg, 0);
  write(employee ? layer("dbfpicture", 240, 200, picture(folder, "clIDnotfound.jpg"), 5)
                 : layer("dbfpicture", 43, 147, picture(folder, "error_dbf.gif"), 5));
  write(layer("dbfmessage", employee ? 250 : 200, 500,
              "<FONT face=\"arial narrow\" color=\"blue\"><B>" + html_text(trimmed) + "</B></FONT>", 6));
  // Register flag "1" leads to the local page only together with a local flag "W" or "T"; with any
  // other local flag it falls through to "/velnor.htm". Flag "0" gives the demo home whatever the
  // local flag is.
  std::string home = reg == "1" && (local_flag == "W" || local_flag == "T") ? "/local.htm"
                     : reg == "0"                                           ? "/velnord.htm"
                                                                            : "/velnor.htm";
  write(layer("homebutton", employee ? 482 : 432, 570,
              "<A HREF=\"" + home + "\">" + picture(folder, "HomeButton_0.gif", "ALT=\"Home\"") + "</A>", 6));
  write(layer("lastline", 0, 610, picture(folder, "lastline.gif"), 2));
  write(kContainerClose);
  write("</BODY>\r\n</HTML>\r\n");
  // Closes the output as well, so the closing tags above have to be the last thing written.
  end_page(true);
}

// ---- the wrong-identification page ----

void USER_ERROR(std::string_view origin) { USER_ERROR(origin, {}); }

void USER_ERROR(std::string_view origin, std::string_view typed_user_name) {
  framework::Process& p = framework::P();
  std::string reg = site_flag();
  // This call does not return, as the warning page ends the request. Below it the flag is
  // therefore "1" or "0", and the plain else further down means a demo. Nothing has been written
  // yet, so no half page is left behind.
  if (reg != "1" && reg != "0") WARNSOMETHINGWRONG({"Error 9999 [Unknown]"}, "TEST");
  std::string year = page_year(), folder = picture_folder(year);
  write("<HTML>\r\n");
  if (reg == "1") {
    framework::put_title(out(), "Orlenta, Inc - WRONG IDENTIFICATION / DEMO REGISTRATION");
    write(help_script(year, "gatehouse.htm", "qanswer.htm"));
    write("<BODY>\r\n");
    write(container_open(p.YUSERAGENT));
    // Only the background is drawn, not the full banner, so this page never opens the settings
    // table for the program name.
    write(layer("basebanner", 0, 0, picture(folder, "basebanner.jpg"), 1));
    write(layer("qabutton", 900, 133,
                "<A HREF=\"javascript:Help2()\">" + picture(folder, "QA.jpg", "ALT=\"Q&amp;A\"") + "</A>",
                3));
    write(layer("wrongtext", 177, 149, picture(folder, "WrongText.jpg", "ALT=\"WRONG IDENTIFICATION\""), 3));
    write(layer("homebutton", 447, 370,
                "<A HREF=\"/velnor.htm\">" + picture(folder, "HomeButton_0.gif", "ALT=\"Home\"") + "</A>",
                3));
    write(layer("lastline", 0, 423, picture(folder, "lastline.gif"), 2));
  } else {
    framework::put_title(out(), "Wagora Web - Demo User Registration Page - " + html_text(year));
    // The script finds its fields by name, so the form name "regi" and the inputs "passw" and
    // "RegGetPass2" must stay in step with it. Returning false cancels the submit, and both fields
    // are cleared for a new try.
    write(
        "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
        "function CheckPasswords() {\r\n"
        "  var f = document.forms['regi'];\r\n"
        "  if (f.passw.value != f.RegGetPass2.value) {\r\n"
        "    alert('Passwords are not identical!');\r\n"
        "    f.passw.value = ''; f.RegGetPass2.value = '';\r\n"
        "    return false;\r\n"
        "  }\r\n"
        "  return true;\r\n"
        "}\r\n"
        "</SCRIPT>\r\n");
    write(help_script(year, "gatehouse.htm", "qanswer.htm"));
    write("<BODY>\r\n");
    write(container_open(p.YUSERAGENT));
    write(layer("reghello", 177, 149, picture(folder, "RegHello.gif"), 3));
    write(layer("regtable", 177, 200, picture(folder, "RegTable.gif"), 2));
    std::string form =
        "<FORM Name=\"regi\" Method=\"POST\"Action=\"register.dll\" onsubmit=\"return CheckPasswords()\">\r\n";
    // Places one field of the form over the table picture, which lies on layer 2. A maxlength of 0
    // leaves the attribute out, and the layer's id is "reg" plus the field name: "company" gives
    // "regcompany". Rows are 30 pixels apart, from 230 down to 380, to line up with the picture.
    auto input = [](std::string_view name, int top, std::string_view type, int maxlength) {
      std::string s = "<INPUT TYPE=\"" + std::string(type) + "\" NAME=\"" + std::string(name) + "\"";
      if (maxlength) s += " MAXLENGTH=" + std::to_string(maxlength);
      s += ">";
      return layer("reg" + std::string(name), 420, top, s, 4);
    };
    form += input("company", 230, "text", 0);
    form += input("contact", 260, "text", 0);
    form += input("RegGetPhone", 290, "text", 0);
    // Takes the row at 320 between phone and password. Value "0" is preselected, so a visitor who
    // leaves the list alone posts rights=0.
    form += layer("regrights", 420, 320,
                  "<SELECT NAME=\"rights\">"
                  "<OPTION VALUE=\"1\">1 Only Reports</OPTION>"
                  "<OPTION VALUE=\"2\">2 Reports, Change Employee Data</OPTION>"
                  "<OPTION VALUE=\"3\">3 Reports, All Employees Data</OPTION>"
                  "<OPTION VALUE=\"4\">4 Only Payroll</OPTION>"
                  "<OPTION VALUE=\"5\">5 Payroll, Reports</OPTION>"
                  "<OPTION VALUE=\"9\">9 Complete Access</OPTION>"
                  "<OPTION VALUE=\"0\" SELECTED>0 Administrative Rights</OPTION>"
                  "</SELECT>",
                  4);
    form += input("passw", 350, "password", 10);
    form += input("RegGetPass2", 380, "password", 10);
    form += layer(
        "regsend", 420, 420,
        "<INPUT TYPE=\"image\" NAME=\"batchsend\" SRC=\"" + html_attr(folder + "ButtReg_0.gif") + "\">", 4);
    // The password typed at the failed sign-in is not sent back into the page.
    form += hidden_field("hregister", p.LREGISTER) + hidden_field("husername", typed_user_name) +
            hidden_field("hpassword", "") + hidden_field("xxUname", p.XUNAME) + hidden_field("xxUpass", "") +
            hidden_field("original", origin) + "\r\n</FORM>\r\n";
    write(form);
    // The same demo home page that DBFPROBLEM chooses for flag "0".
    write(layer("homebutton", 447, 470,
                "<A HREF=\"/velnord.htm\">" + picture(folder, "HomeButton_0.gif", "ALT=\"Home\"") + "</A>",
                3));
  }
  write(kContainerClose);
  write("</BODY>\r\n</HTML>\r\n");
  end_page(true);
}

// ---- the something-wrong page ----

void warn_something_wrong(const std::vector<std::string>& lines, std::string_view company_text,
                          const WarnOptions& o) {
  framework::Process& p = framework::P();
  const PageState& st = session().state;
  // The sign-in style differs in its picture folder, which has no year, and in its title, line
  // positions and text markup. Everything else is common to both styles.
  bool signin = o.style == WarnStyle::SignIn;
  std::string year = page_year();
  std::string folder = signin ? std::string("/htms/") : picture_folder(year);
  // Ends a page the caller may already have begun; a complete new page follows in the same output.
  write("</BODY>\r\n</HTML>\r\n");
  write("<HTML>\r\n");
  write(help_script(year, "gatehouse.htm", "qanswer.htm"));
  framework::put_title(out(), signin ? "Wagora WEB - Warning!" : "Wagora WEB - INFORMATION");
  write(
      "<STYLE type=\"text/css\">\r\n"
      ".welcome {font-family:Tahoma; font-size:15px; font-weight:bold; color:#006699}\r\n"
      "</STYLE>\r\n");
  write("<BODY>\r\n");
  write(container_open(p.YUSERAGENT));
  write(layer("basebanner", 0, 0, picture(folder, "basebanner.jpg"), 1));
  write(layer("qabutton", 900, 133,
              "<A HREF=\"javascript:Help2()\">" + picture(folder, "QA.jpg", "ALT=\"Q&amp;A\"") + "</A>", 3));
  write(layer("company", 30, 152,
              "<SPAN class=\"welcome\">" + html_text(company_display(company_text)) + "</SPAN>", 3));
  write(layer("warnframe", 197, 200, picture(folder, "TableWarning.gif"), 2));
  // A lone message has a fixed height of its own, while several start higher and go down in steps
  // of 20 pixels: three lines stand at 200, 220 and 240, or at 166, 186 and 206 in the sign-in
  // style. Nothing limits the count; the ninth line, at 360, is the last to start above the back
  // button at 373.
  int single = signin ? 206 : 210, first = signin ? 166 : 200;
  for (size_t i = 0; i < lines.size(); ++i) {
    int top = lines.size() == 1 ? single : first + 20 * static_cast<int>(i);
    // Trimmed first and escaped afterwards, so callers pass plain text and not markup.
    std::string text = html_text(framework::trim(lines[i]));
    write(layer(
        "warnline", 240, top,
        signin ? "<H4 class=\"welcome\">" + text + "</H4>" : "<SPAN class=\"welcome\">" + text + "</SPAN>",
        4));
  }
  // The way back is a form rather than a link because the next program needs the page state, which
  // is posted from the session in hidden fields. The employee's fields go along only when asked
  // for. Without `back` the page offers just the home link.
  if (o.back) {
    std::string form = "<FORM Name=\"backtorep\" Method=\"POST\"Action=\"catalogdesk.dll\">\r\n";
    form += layer(
        "backbutton", 332, 373,
        "<INPUT TYPE=\"image\" NAME=\"backtorep\" SRC=\"" + html_attr(folder + "backtorep.gif") + "\">", 4);
    form += hidden_field("hregister", st.hregister) + hidden_field("haddendum", st.haddendum) +
            hidden_field("hcompany", st.hcompany) + hidden_field("xxUname", st.xxUname) +
            hidden_field("xxUpass", st.xxUpass);
    if (o.employee_fields) form += employee_hidden_fields(st);
    form += "\r\n</FORM>\r\n";
    write(form);
  } else {
    std::string home = site_flag() == "0" ? "/velnorD.htm" : "/velnor.htm";
    write(layer("homebutton", 480, 393,
                "<A HREF=\"" + home + "\">" + picture(folder, "RegHome_0.gif", "ALT=\"Home\"") + "</A>", 4));
  }
  // In the sign-in style the empty folder makes the picture's address relative, so the browser
  // resolves it against the address of the page itself.
  write(layer("lastline", 0, 430, signin ? picture("", "lastline.gif") : picture(folder, "lastline.gif"), 2));
  write(kContainerClose);
  write("</BODY>\r\n</HTML>\r\n");
  // Unlike the other two pages, this one leaves the output open when it ends the request.
  end_page(false);
}

void WARNSOMETHINGWRONG(const std::vector<std::string>& lines, std::string_view company_text) {
  warn_something_wrong(lines, company_text, WarnOptions{});
}

// The bool only selects this overload; its value is not read, so passing false also gives the back
// button.
void WARNSOMETHINGWRONG(const std::vector<std::string>& lines, std::string_view company_text, bool) {
  warn_something_wrong(lines, company_text, WarnOptions{.back = true});
}

// ---- scripts ----

std::string special_alert_text() {
  // The order matters: the alert box script builds on MooTools, which must be loaded before it.
  // The box is created once the document is ready and kept in the global `Sexy`, so page scripts
  // can use it only after that.
  return "<STYLE type=\"text/css\">\r\n"
         "#img_container {height:120px}\r\n"
         "#img_container li {width:100px; margin:10px; list-style:none; float:left}\r\n"
         "#img_container img {width:93px; height:93px; border:1px solid #574331; padding:5px; background:#eee}\r\n"
         "#img_container img:hover {border-color:#8B0000}\r\n"
         "</STYLE>\r\n"
         "<SCRIPT type=\"text/javascript\" src=\"/mootools.js\"></SCRIPT>\r\n"
         "<LINK rel=\"stylesheet\" href=\"/sexyalertbox.css\" type=\"text/css\" media=\"all\">\r\n"
         "<SCRIPT type=\"text/javascript\" src=\"/sexyalertbox.packed.js\"></SCRIPT>\r\n"
         "<SCRIPT type=\"text/javascript\">\r\n"
         "window.addEvent('domready', function() { Sexy = new SexyAlertBox(); });\r\n"
         "</SCRIPT>\r\n";
}

void SPECIAL_ALERT() { write(special_alert_text()); }

// Contains the help script as well, so a page that writes this one must not write help_script()
// again. The arrow pictures are loaded in advance in an off and an on form, arrow1_0.gif and
// arrow1_1.gif up to number 6, so the swap under the mouse need not wait for a download. The swap
// functions first check that the image exists, so a page may show fewer than six arrows.
std::string main_menu_script(std::string_view year) {
  std::string folder = picture_folder(year);
  std::string s = help_script(year, "gatehouse.htm", "qanswer.htm");
  s +=
      "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
      "function Warning() {\r\n"
      "  alert(\"YOUR LAST VISIT FINISHED IMPROPERLY!\\n\" +\r\n"
      "        \"Every visit should finish by 'Logging Off',\\n\" +\r\n"
      "        \"to assure proper closing of your files.\");\r\n"
      "}\r\n"
      "var arrowOff = new Array(), arrowOn = new Array();\r\n"
      "for (var i = 1; i <= 6; i++) {\r\n"
      "  arrowOff[i] = new Image(); arrowOff[i].src = '" +
      js_string(folder) +
      "arrow' + i + '_0.gif';\r\n"
      "  arrowOn[i] = new Image(); arrowOn[i].src = '" +
      js_string(folder) +
      "arrow' + i + '_1.gif';\r\n"
      "}\r\n"
      "function ArrowOver(n) { if (document.images['arrow' + n]) document.images['arrow' + n].src = arrowOn[n].src; }\r\n"
      "function ArrowOut(n) { if (document.images['arrow' + n]) document.images['arrow' + n].src = arrowOff[n].src; }\r\n"
      "</SCRIPT>\r\n";
  return s;
}

void MAKE_JAVA_SCRIPT() { write(main_menu_script(page_year())); }

}  // namespace common
