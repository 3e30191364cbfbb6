// The portal entry's decisions that need no tables: the classes of the login hub's
// requests, the sign-in kind of the sign-in page, the year choice, the menu's entries per
// rights code and its department rule, the log-off action and Home link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "portal/gates.h"
#include "portal/hub.h"
#include "portal/installation.h"
#include "portal/logoff.h"
#include "portal/menu.h"
#include "tests/harness/cgi_harness.h"

namespace {

// A field left out of the list is absent, which the hub tells apart from one posted empty, such as
// pass "".
framework::FieldList fields(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  framework::FieldList f;
  for (auto [n, v] : pairs) f.add(n, v);
  return f;
}

// Posts that fit several classes pin the order: an employee post also carries xyz "XYZ", which
// would otherwise make it an employer sign-in, so the employee flag has to be looked at first.
TEST(HubClasses, FirstMatchWins) {
  using portal::HubRequest;
  struct Case {
    framework::FieldList post;
    HubRequest want;
  };
  // The two staff classes differ in fromhtm and pass: "T" without pass asks for the password page,
  // "F" with pass is the check. "NIL" in employee and xyz ends as a Return, just like an empty
  // post.
  std::vector<Case> cases = {
      // The employee form also sends xyz "XYZ".
      {fields({{"employee", "T"}, {"xyz", "XYZ"}, {"UserIDE", "ABC0101"}}), HubRequest::Employee},
      // The staff sign-in page.
      {fields({{"xyz", "XYZ"}, {"hlocal", "T"}, {"fromhtm", "T"}, {"justbegin", "T"}}),
       HubRequest::StaffPasswordPage},
      // The hub's own password page: an empty password is still a password post.
      {fields({{"fromhtm", "F"}, {"hlocal", "T"}, {"xyz", "XYZ"}, {"pass", ""}}),
       HubRequest::StaffPasswordCheck},
      {fields({{"fromhtm", "F"}, {"hlocal", "T"}, {"xyz", "XYZ"}, {"pass", "secret"}}),
       HubRequest::StaffPasswordCheck},
      // hlocal "T" from the staff page with a password added falls through to the employer sign-in.
      {fields({{"hlocal", "T"}, {"fromhtm", "T"}, {"pass", "x"}, {"xyz", "XYZ"}}),
       HubRequest::EmployerSignin},
      {fields({{"xyz", "XYZ"}, {"UserID", "ANN"}, {"employee", "F"}}), HubRequest::EmployerSignin},
      {fields({{"xyz", "ZYX"}, {"UserID", "DEMO"}}), HubRequest::DemoSignin},
      {fields({{"hlocal", "W"}, {"haddendum", "ABC"}}), HubRequest::StaffClientCode},
      {fields({{"tempid", "T"}, {"username", "NEW"}}), HubRequest::TemporaryDemo},
      {fields({{"xxUname", "X"}, {"haddendum", "ABC"}}), HubRequest::Return},
      {fields({{"employee", "NIL"}, {"xyz", "NIL"}}), HubRequest::Return},
      {fields({}), HubRequest::Return},
  };
  for (const Case& c : cases) {
    std::string got = portal::request_name(portal::classify(c.post));
    EXPECT_EQ(got, portal::request_name(c.want));
  }
}

// Only the whole value NIL stands for a missing field; Nilsson merely begins with it. clean_title
// turns quotes and the opening bracket into blanks but keeps the closing bracket. Blanks in front
// stay, those at the end go.
TEST(HubCredentials, TypedValuesAreTrimmedAndUpperCasedAndOnlyNilIsMissing) {
  framework::FieldList f = fields({{"a", "  ann1 "}, {"b", "NIL"}, {"c", "Nilsson"}});
  EXPECT_EQ(portal::typed_credential(f, "a"), "ANN1");
  EXPECT_EQ(portal::typed_credential(f, "b"), "");
  EXPECT_EQ(portal::typed_credential(f, "c"), "NILSSON");
  EXPECT_EQ(portal::typed_credential(f, "missing"), "");
  EXPECT_TRUE(portal::same_secret("ABC~~~~~~~", "ABC~~~~~~~"));
  EXPECT_FALSE(portal::same_secret("ABC~~~~~~~", "ABD~~~~~~~"));
  EXPECT_FALSE(portal::same_secret("ABC", "ABC~"));
  EXPECT_EQ(portal::clean_title(" O'Neil [West] \"Co\" "), "O Neil  West]  Co");
}

// An image button posts its click position as name.x and name.y. An .x other than "0" picks the
// kind; two zeros pick none, and fields that spell out a kind are ignored.
TEST(SigninPage, KindComesOnlyFromTheImageButtons) {
  EXPECT_EQ(portal::login_kind(fields({{"lemployer.x", "12"}, {"lemployer.y", "3"}})), "Regular");
  EXPECT_EQ(portal::login_kind(fields({{"lemployee.x", "1"}})), "Employee");
  EXPECT_EQ(portal::login_kind(fields({{"lemployer.x", "0"}, {"lemployee.x", "0"}})), "");
  EXPECT_EQ(portal::login_kind(fields({{"LoginType9", "Regular"}})), "");
  EXPECT_EQ(portal::login_kind(fields({{"cLoginType9", "Employee"}})), "");
}

// The base is what stands before the folder whose name ends in www, in any case. A settings file
// path, when given, wins with its own folder. With neither, as for /x/web, the parent folder
// serves.
TEST(Installation, BaseAndYears) {
  EXPECT_EQ(portal::base_before_www("/srv/portal/www").value_or("?"), "/srv/portal");
  EXPECT_EQ(portal::base_before_www("/srv/portal/Site_WWW/sub").value_or("?"), "/srv/portal");
  EXPECT_FALSE(portal::base_before_www("/srv/portal/web"));
  EXPECT_EQ(portal::installation_base("/x/www", "/srv/inst/portal.conf"), "/srv/inst");
  EXPECT_EQ(portal::installation_base("/x/www", nullptr), "/x");
  EXPECT_EQ(portal::installation_base("/x/web", ""), "/x");

  harness::TempDir t("years");
  for (const char* d : {"exes", "exes/dlls27", "exes/DLLS26", "exes/dlls23", "exes/dlls04"})
    ASSERT_EQ(::mkdir(t.file(d).c_str(), 0700), 0);
  std::ofstream(t.file("exes/dlls25")) << "a file, not a folder";
  // Folder names match in any case and the newest year comes first. The plain file dlls25 is no
  // installation, and dlls04 is left out too, so three of the five names remain.
  std::vector<portal::YearFolder> years = portal::installed_years(t.path(), 26);
  ASSERT_EQ(years.size(), 3u);
  EXPECT_EQ(years[0].year, "27");
  EXPECT_EQ(years[1].year, "26");
  EXPECT_EQ(years[1].path, t.file("exes/DLLS26"));
  EXPECT_EQ(years[2].year, "23");
  // Next year and this year installed: this year is preselected.
  EXPECT_EQ(portal::preselected_year(years, 26), "26");
  // Only older installations: none is marked.
  EXPECT_EQ(portal::preselected_year(years, 28), "");
  // Neither 24 nor 25 is installed; 26 is the nearest installed year that is not before 24, so it
  // wins over 23.
  EXPECT_EQ(portal::preselected_year(years, 24), "26");
  EXPECT_EQ(portal::year_options(years, "26"),
            "<OPTION VALUE=\"27\">2027</OPTION><OPTION VALUE=\"26\" SELECTED>2026</OPTION>"
            "<OPTION VALUE=\"23\">2023</OPTION>");
}

// Only the rights code is set and the rest of the input keeps its defaults, so the lists depend on
// the code alone. Menu order is compared too.
std::vector<std::string> forms_of(const std::string& rights) {
  portal::MenuInput in;
  in.rights = rights;
  std::vector<std::string> out;
  for (const portal::MenuEntry& e : portal::menu_entries(in)) out.push_back(e.form);
  return out;
}

// Of the codes tried here only 9 and 0 show prchecks and wageleaf_admin. Code 7 and an empty code
// give no entries instead of a default set.
TEST(MainMenu, EntriesPerRightsCode) {
  using V = std::vector<std::string>;
  V all = {"newe", "chge", "choice", "catalogdesk", "prchecks", "wageleaf_admin"};
  EXPECT_EQ(forms_of("1"), V({"catalogdesk"}));
  EXPECT_EQ(forms_of("2"), V({"chge", "catalogdesk"}));
  EXPECT_EQ(forms_of("3"), V({"newe", "chge", "catalogdesk"}));
  EXPECT_EQ(forms_of("4"), V({"choice"}));
  EXPECT_EQ(forms_of("5"), V({"choice", "catalogdesk"}));
  EXPECT_EQ(forms_of("6"), V({"newe", "chge"}));
  EXPECT_EQ(forms_of("9"), all);
  EXPECT_EQ(forms_of("0"), all);
  EXPECT_EQ(forms_of("7"), V());
  EXPECT_EQ(forms_of(""), V());
}

TEST(MainMenu, EntryFieldsAndDepartmentRule) {
  portal::MenuInput in;
  in.rights = "9";
  in.year = "26";
  in.server_stage = "W";
  in.state.haddendum = "ABC";
  std::vector<portal::MenuEntry> e = portal::menu_entries(in);
  // Stop here on a wrong size, since the lines below index up to e[5]. The positions are those of
  // the full menu: 1 is chge, 2 choice, 4 prchecks, 5 wageleaf_admin.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[1].fields,
            (std::vector<std::pair<std::string, std::string>>{{"hssn", "000000000"}, {"Emp_no", "0000"}}));
  EXPECT_EQ(e[2].target, "Choice.dll");
  EXPECT_EQ(e[4].fields[1], (std::pair<std::string, std::string>{"xxServer", "W"}));
  EXPECT_EQ(e[5].target, "statementview.exe");
  EXPECT_EQ(e[5].window, "_statementview");
  EXPECT_EQ(e[5].fields.back(), (std::pair<std::string, std::string>{"UserIDE", "ABC"}));
  EXPECT_FALSE(e[5].department_rule);

  // The rule refuses only when four things meet: register flag "1", usedepts on, no departments,
  // and not staff. The steps below lift one at a time and put it back, so each is shown to be
  // enough by itself.
  in.state.hregister = "1";
  in.usedepts = true;
  EXPECT_FALSE(portal::departments_allow(in));
  in.has_departments = true;
  EXPECT_TRUE(portal::departments_allow(in));
  in.has_departments = false;
  in.staff = true;
  EXPECT_TRUE(portal::departments_allow(in));
  in.staff = false;
  in.state.hregister = "0";
  EXPECT_TRUE(portal::departments_allow(in));
  in.state.hregister = "1";
  in.usedepts = false;
  EXPECT_TRUE(portal::departments_allow(in));
}

// The first argument says which of the other two decides. When true, the second counts: Q and Quit
// give Q, the rest here L. When false, the third counts: 7 gives Q, while 0 and NIL give L.
TEST(Logoff, ActionAndHomeLink) {
  EXPECT_EQ(portal::logoff_action(true, "L", ""), "L");
  EXPECT_EQ(portal::logoff_action(true, "Q", ""), "Q");
  EXPECT_EQ(portal::logoff_action(true, "Quit", ""), "Q");
  // Five fields only: the sixth holds the company name.
  EXPECT_EQ(portal::logoff_action(true, "ACME_TOOLS", ""), "L");
  EXPECT_EQ(portal::logoff_action(true, "", ""), "L");
  EXPECT_EQ(portal::logoff_action(false, "", "7"), "Q");
  EXPECT_EQ(portal::logoff_action(false, "", "0"), "L");
  EXPECT_EQ(portal::logoff_action(false, "", "NIL"), "L");

  // Port 443 selects https and is dropped from the link, as 80 is for http; 8080 stays. Without a
  // usable host the link is a path from the server root.
  EXPECT_EQ(portal::home_link("payroll.example.com", "443", "velnor.htm"),
            "https://payroll.example.com/velnor.htm");
  EXPECT_EQ(portal::home_link("payroll.example.com", "80", "local.htm"),
            "http://payroll.example.com/local.htm");
  EXPECT_EQ(portal::home_link("127.0.0.1", "8080", "velnord.htm"), "http://127.0.0.1:8080/velnord.htm");
  // A Host header that is not a host name does not make the link.
  EXPECT_EQ(portal::home_link("evil.example/\"><script>", "80", "velnor.htm"), "/velnor.htm");
  EXPECT_EQ(portal::home_link("NIL", "NIL", "velnor.htm"), "/velnor.htm");

  EXPECT_EQ(portal::logoff_page_for(true, "1").title, "Wagora WEB - Loging Off C");
  EXPECT_EQ(portal::logoff_page_for(false, "0").home, "/velnord.htm");
  EXPECT_EQ(portal::logoff_page_for(false, "1").title, "Wagora WEB - Loging Off B");
}

}  // namespace
