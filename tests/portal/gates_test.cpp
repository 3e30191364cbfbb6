// The three sign-in programs at the server root, run on an installation as the web
// server runs them: the forms and where they post, the year choice, and the pages of a
// broken installation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "portal/installation.h"
#include "tests/portal/site.h"

namespace {

using namespace portal_test;
namespace fs = std::filesystem;

// Each test builds its own Site, runs a gate program on it with an empty or a posted request, and
// checks the returned HTML by title, form names, form target and fields. The forms are read but
// not submitted; only the address they would post to is compared. Years are counted from the
// current one, so the expectations move with the calendar: in a year 25, offset 1 stands for 26
// and offset -1 for 24. The last test damages a single installation step by step, so the order of
// its steps matters.
std::string yy_of(int offset) { return portal::two_digits(portal::this_two_digit_year() + offset); }

TEST(PortalGate, FirstTheChoiceOfKindThenTheFormOfThatKind) {
  Site site({yy_of(1), yy_of(0)});
  harness::CgiResult r = site.gate("portalgate", {});
  ASSERT_EQ(r.header_value("Content-type"), "text/html");
  EXPECT_EQ(title_of(r.body), "Wagora Web - Login");
  // The whole list is compared, so a missing, extra or reordered form fails too.
  EXPECT_EQ(form_names(r.body), (std::vector<std::string>{"trigger1", "trigger2"}));
  EXPECT_EQ(form_action(r.body, "trigger1"), "portalgate.dll");
  EXPECT_EQ(field(hidden_fields(r.body, "trigger1"), "cLoginType9"), "Regular");
  EXPECT_EQ(field(hidden_fields(r.body, "trigger2"), "cLoginType9"), "Employee");
  // The bureau's name from its settings table, apostrophe written as "_".
  EXPECT_TRUE(has(r.body, "O_Neil Payroll Services"));

  // The trigger's own hidden field does not choose the kind; the image button does.
  EXPECT_EQ(form_names(site.gate("portalgate", post({{"cLoginType9", "Regular"}})).body).size(), 2u);

  // A browser posts an image button as the click's coordinates, name.x and name.y, so it is the
  // presence of these fields that tells which button was pressed.
  r = site.gate("portalgate",
                post({{"lemployer.x", "14"}, {"lemployer.y", "9"}, {"cLoginType9", "Regular"}}));
  EXPECT_EQ(form_names(r.body), (std::vector<std::string>{"testform"}));
  // Next year first; this year preselected; the form posts to this year's hub.
  EXPECT_EQ(form_action(r.body, "testform"), "/exes/dlls" + yy_of(0) + "/gatehouse.dll");
  // One string covers order, labels and the mark together: in a year 25 the list offers 2026, then
  // 2025, and only 2025 is selected. Matching it between the opening and closing SELECT also rules
  // out a further year.
  std::string options = "<OPTION VALUE=\"" + yy_of(1) + "\">20" + yy_of(1) + "</OPTION><OPTION VALUE=\"" +
                        yy_of(0) + "\" SELECTED>20" + yy_of(0) + "</OPTION>";
  EXPECT_TRUE(has(r.body, "<SELECT NAME=\"getYear\">" + options + "</SELECT>"));
  auto f = hidden_fields(r.body, "testform");
  EXPECT_EQ(field(f, "xyz"), "XYZ");
  EXPECT_EQ(field(f, "justbegin"), "T");
  EXPECT_EQ(field(f, "employee"), "F");
  EXPECT_TRUE(has(r.body, "NAME=\"UserID\" SIZE=12 MAXLENGTH=10"));
  EXPECT_TRUE(has(r.body, "TYPE=\"password\" NAME=\"UserPassword\" SIZE=12 MAXLENGTH=10"));
  EXPECT_TRUE(has(r.body, "labeloperlogin.jpg"));
  EXPECT_TRUE(has(r.body, "sexyalertbox.packed.js"));

  // No cLoginType9 is posted here, so the employee form must follow from the button alone.
  r = site.gate("portalgate", post({{"lemployee.x", "3"}, {"lemployee.y", "3"}}));
  EXPECT_EQ(form_names(r.body), (std::vector<std::string>{"testform1"}));
  f = hidden_fields(r.body, "testform1");
  EXPECT_EQ(field(f, "employee"), "T");
  EXPECT_EQ(field(f, "Client"), "O_Neil Payroll Services");
  EXPECT_TRUE(has(r.body, "NAME=\"getYearE\""));
  EXPECT_TRUE(has(r.body, "NAME=\"UserPasswordE\""));
  EXPECT_TRUE(has(r.body, "labelemployeelogin.jpg"));
}

// With neither folder of the current year, no option is marked and the form falls back to the
// newest: in a year 25, folders 24 and 22 give a post to dlls24.
TEST(PortalGate, OnlyOlderInstallationsShowTheNewestUnmarked) {
  Site site({yy_of(-1), yy_of(-3)});
  harness::CgiResult r = site.gate("portalgate", post({{"lemployer.x", "1"}}));
  EXPECT_FALSE(has(r.body, "SELECTED"));
  EXPECT_EQ(form_action(r.body, "testform"), "/exes/dlls" + yy_of(-1) + "/gatehouse.dll");
  // Position in the page stands for order in the list, newest first.
  EXPECT_LT(r.body.find("VALUE=\"" + yy_of(-1) + "\""), r.body.find("VALUE=\"" + yy_of(-3) + "\""));
}

TEST(StaffGate, PostsTheStaffStageToTheHub) {
  Site site;
  harness::CgiResult r = site.gate("staffgate", {});
  EXPECT_EQ(title_of(r.body), "Wagora Web - Login");
  // The hub tests post these same four values as the first staff stage and get the password page
  // back, so a change here has to match the hub.
  auto f = hidden_fields(r.body, "testform");
  EXPECT_EQ(field(f, "xyz"), "XYZ");
  EXPECT_EQ(field(f, "hlocal"), "T");
  EXPECT_EQ(field(f, "fromhtm"), "T");
  EXPECT_EQ(field(f, "justbegin"), "T");
  // No name and no password on this page.
  EXPECT_FALSE(has(r.body, "TYPE=\"password\""));
  EXPECT_FALSE(has(r.body, "NAME=\"UserID\""));
  EXPECT_EQ(form_action(r.body, "testform"), "/exes/dlls" + site.yy + "/gatehouse.dll");
}

TEST(DemoGate, PostsToTheNewestInstallationWithoutAYearChoice) {
  Site site({yy_of(1), yy_of(0)});
  harness::CgiResult r = site.gate("demogate", {});
  EXPECT_EQ(title_of(r.body), "Wagora WEB - DEMO Login");
  // The demo gate takes next year's folder although this year's exists; the portal gate, given the
  // same two folders, posts to this year's.
  EXPECT_EQ(form_action(r.body, "testform"), "/exes/dlls" + yy_of(1) + "/gatehouse.dll");
  // The demo sign-in of the hub tests posts ZYX, where the employer and staff forms carry XYZ.
  EXPECT_EQ(field(hidden_fields(r.body, "testform"), "xyz"), "ZYX");
  EXPECT_FALSE(has(r.body, "<SELECT"));
  EXPECT_TRUE(has(r.body, "DEMO VERSION!"));
}

// Both gates meet the same damage but report it under different numbers, and each page links back
// to the gate that was run.
TEST(SigninPrograms, ABrokenInstallationGetsItsNumberedPage) {
  Site site;
  std::string data = site.data();
  // No user table: 237 and 281.
  fs::rename(data + "/webusers.dbf", data + "/webusers.old");
  harness::CgiResult r = site.gate("portalgate", {});
  EXPECT_EQ(title_of(r.body), "Wagora Web - INFORMATION");
  EXPECT_TRUE(has(r.body, "Error: 237 - DATABASE PROBLEM!"));
  EXPECT_TRUE(has(r.body, "Web Login system files are missing or not accessible"));
  EXPECT_TRUE(has(r.body, "MISSING DATABASES"));
  EXPECT_TRUE(has(r.body, "HREF=\"/portalgate.dll\""));
  r = site.gate("staffgate", {});
  EXPECT_TRUE(has(r.body, "Error: 281 - DATABASE PROBLEM!"));
  EXPECT_TRUE(has(r.body, "wyear " + site.yy));
  EXPECT_TRUE(has(r.body, "HREF=\"/staffgate.dll\""));
  // The table is put back before the next one is moved, so that each error number answers to one
  // missing file.
  fs::rename(data + "/webusers.old", data + "/webusers.dbf");
  // No bureau settings: 262 and 313.
  fs::rename(data + "/PRTAX.dbf", data + "/PRTAX.old");
  EXPECT_TRUE(has(site.gate("portalgate", {}).body, "Error: 262 - DATABASE PROBLEM!"));
  EXPECT_TRUE(has(site.gate("staffgate", {}).body, "Error: 313 - DATABASE PROBLEM!"));
  fs::rename(data + "/PRTAX.old", data + "/PRTAX.dbf");
  // A PATH.INI without its section: the data folder is blank and the checks fail.
  {
    // The inner block closes the stream, so the text is on disk before the gate runs as a separate
    // program. Opening it this way also discards the file's former content.
    std::ofstream ini(site.year_dir() + "/PATH.INI");
    ini << "dbfpath=" << data << "\r\n";
  }
  EXPECT_TRUE(has(site.gate("portalgate", {}).body, "Error: 237 - DATABASE PROBLEM!"));
  // No year folder at all.
  fs::rename(site.year_dir(), site.root() + "/exes/old");
  // This step comes last because the renamed folder takes PATH.INI with it and nothing is restored
  // afterwards.
  r = site.gate("portalgate", {});
  EXPECT_EQ(title_of(r.body), "Wagora WEB - Warning!");
  EXPECT_TRUE(has(r.body, "No Velnor installations found! CBASEDIR: "));
  r = site.gate("demogate", {});
  EXPECT_TRUE(has(r.body, "No Wagora Web current year directory "));
}

}  // namespace
