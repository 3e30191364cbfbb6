// The banner of every inner page and the standard pages that end a request.
//
//   WRITE_BANNER(P().LREGISTER, 1);                    // banner with the client bar
//   DBFPROBLEM(problem);                               // a table problem; ends
//   USER_ERROR();                                      // the sign-in did not verify; ends
//   WARNSOMETHINGWRONG({"WARNING", " ", "___ No data"}, company);   // ends
//
// Pages are absolutely positioned layers inside a centred container 1,000 pixels wide;
// pictures come from /htms/htms<yy>/ of the payroll year (WYEAR, or this year when it is
// not set). Every value from a table or the request is escaped for its place.
//
// The page-ending routines write the rest of the page, close the tables and end the
// program (framework::EndRequest); they never return.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "proof/proof.h"

namespace framework {
class OutputPage;
}

namespace common {

// ---- pieces shared by the pages ----

// The payroll year of the pictures: WYEAR, or this year's last two digits.
std::string page_year();
// "/htms/htms<yy>/".
std::string picture_folder(std::string_view year);
// The centred container; its top margin is -20 px for Firefox ("FF"), -4 px otherwise.
std::string container_open(std::string_view user_agent);
inline constexpr std::string_view kContainerClose = "</DIV>\r\n";
// An absolutely positioned layer.
std::string layer(std::string_view id, int left, int top, std::string_view html, int z = 1);
// An image button of a picture of this payroll year's folder (page_year()): pressed, it
// posts <name>.x and <name>.y.
std::string image_button(std::string_view name, std::string_view picture, std::string_view alt);
// The form "mainmenu": the five page-state fields posted to the login hub by the picture
// mainmenu.gif, the main-menu button of the inner pages.
std::string main_menu_form(const proof::PageStateFields& ps);
// The help pop-ups Help1() and Help2() (and closeWarn()) on two pages of the year
// folder, 500 and 550 pixels wide, 450 high; a second one does not open over the first.
std::string help_script(std::string_view year, std::string_view page1, std::string_view page2);

// ---- the banner ----

struct BannerInput {
  std::string register_flag;  // "0": the demo site
  int client_bar = 0;         // 1: the client bar picture
  std::string year;           // two digits
  std::string program_name;   // the bureau's name (PRTAX PGMNAME), trimmed
  std::string version;        // VERSION.INI
  bool logo = false;          // the bureau's logo userlogo.gif is installed
};
void write_banner(framework::OutputPage& page, const BannerInput& in);

// What the banner shows in this process: the program name from PRTAX of the registered
// data folder (empty when it cannot be read), the version, the logo.
BannerInput banner_input(std::string_view register_flag, int client_bar, bool with_program_name = true);

// The inner-page banner. The third argument has no effect.
void WRITE_BANNER(std::string_view register_flag, int client_bar = 0, int unused = 0);
// The form of the banner that shows no program name (the paycheck-removal program).
void WRITE_BANNER_NO_NAME(std::string_view register_flag, int client_bar = 0);

// ---- the pages that end a request ----

// The database-problem page. `local_flag` "W" or "T" is a bureau staff sign-in (its
// Home button leads to the staff start page).
[[noreturn]] void DBFPROBLEM(std::string_view message, std::string_view local_flag = "L");

// The wrong-identification page (registered site), the demo registration page (demo
// site) or, for any other site value, the something-wrong page.
[[noreturn]] void USER_ERROR(std::string_view origin = "000");
// The same, with the user name typed at a failed demo sign-in for the registration form.
[[noreturn]] void USER_ERROR(std::string_view origin, std::string_view typed_user_name);

enum class WarnStyle {
  Inner,   // every inner page
  SignIn,  // the staff and employer sign-in programs
};
struct WarnOptions {
  bool back = false;            // the back button to the reports menu instead of Home
  bool employee_fields = true;  // the back form carries the employee sign-in fields
  WarnStyle style = WarnStyle::Inner;
};
// The something-wrong page: a few lines in a warning frame.
[[noreturn]] void warn_something_wrong(const std::vector<std::string>& lines, std::string_view company_text,
                                       const WarnOptions& options);
[[noreturn]] void WARNSOMETHINGWRONG(const std::vector<std::string>& lines, std::string_view company_text);
// With a third argument (any value): the back button to the reports menu.
[[noreturn]] void WARNSOMETHINGWRONG(const std::vector<std::string>& lines, std::string_view company_text,
                                     bool back);

// The includes of the alert-box library (our own small script offering Sexy.alert,
// Sexy.info, Sexy.error, Sexy.confirm and Sexy.prompt) and the object Sexy made on load.
void SPECIAL_ALERT();
std::string special_alert_text();

// The main menu's scripts: the warning and help pop-ups and the arrows' roll-overs.
void MAKE_JAVA_SCRIPT();
std::string main_menu_script(std::string_view year);

}  // namespace common
