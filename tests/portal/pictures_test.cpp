// Every picture, help page, script and style sheet that the portal's pages name is part
// of an installation: the pages of a walk from the sign-in pages through the menu, the
// payroll entry, its dialogs and its totals to log-off, run on a generated installation. A name is
// found when the installation tool copied the file, or when the picture list makes it
// (the site here is laid out without running the picture maker).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/portal/site.h"
#include "tools/install/layout.h"

namespace {

using namespace portal_test;
namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Folder (below the root, "{yy}" for the year) -> the lower-case names the list makes.
std::map<std::string, std::set<std::string>> listed_pictures() {
  std::map<std::string, std::set<std::string>> out;
  std::ifstream list(fs::path(install::default_web_dir()) / "pictures/pictures.list");
  for (std::string line; std::getline(list, line);) {
    std::istringstream in(line);
    std::string folder, name;
    if (!(in >> folder >> name) || folder[0] == '#') continue;
    out[folder].insert(lower(name));
  }
  return out;
}

// Paths below the server root that a page names: pictures, links, style sheets and
// scripts, and the help pages its scripts open. Programs are left out.
std::set<std::string> named_files(const std::string& page) {
  static const std::regex attr(R"re((?:SRC|HREF|BACKGROUND)\s*=\s*"(/[^"?#]*))re", std::regex::icase);
  static const std::regex opened(R"re(window\.open\('(/[^'?#]*))re");
  std::set<std::string> out;
  for (const std::regex* re : {&attr, &opened})
    for (auto it = std::sregex_iterator(page.begin(), page.end(), *re); it != std::sregex_iterator(); ++it) {
      std::string path = (*it)[1];
      std::string ext =
          lower(path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.')));
      if (ext == ".dll" || ext == ".exe" || path.find('.') == std::string::npos) continue;
      out.insert(path);
    }
  return out;
}

// The hidden fields of the form named `form`, however the page spells its tags.
Fields form_fields(const std::string& page, const std::string& form) {
  static const std::regex form_tag(R"re(<FORM\b[^>]*>)re", std::regex::icase);
  static const std::regex hidden(R"re(<INPUT TYPE="hidden" NAME="([^"]*)" VALUE="([^"]*)")re",
                                 std::regex::icase);
  Fields out;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), form_tag); it != std::sregex_iterator();
       ++it) {
    if (lower(it->str()).find("name=\"" + lower(form) + "\"") == std::string::npos) continue;
    size_t from = it->position() + it->length();
    std::string text = page.substr(from, lower(page).find("</form>", from) - from);
    for (auto h = std::sregex_iterator(text.begin(), text.end(), hidden); h != std::sregex_iterator(); ++h)
      out.emplace_back((*h)[1], (*h)[2]);
    break;
  }
  return out;
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!index_driver_ready()) GTEST_SKIP() << "the table engine has no index driver yet";
    site = std::make_unique<Site>();
    listed = listed_pictures();
  }

  // True when the installation holds `path` (case-blind, as the server looks it up).
  bool installed(const std::string& path) const {
    if (path == "/exes/userlogo.gif" || path == "/exes/userlogod.gif") return true;  // the bureau's own
    fs::path rel = fs::path(path).relative_path();
    fs::path on_disk =
        *rel.begin() == "exes" ? fs::path(site->root()) / rel : fs::path(site->root()) / "www" / rel;
    if (fs::is_directory(on_disk.parent_path()))
      for (const auto& e : fs::directory_iterator(on_disk.parent_path()))
        if (lower(e.path().filename().string()) == lower(on_disk.filename().string())) return true;
    std::string folder = fs::relative(on_disk.parent_path(), site->root()).string();
    std::string year_folder = std::regex_replace(folder, std::regex(site->yy + "$"), "{yy}");
    for (const std::string& f : {folder, year_folder}) {
      auto it = listed.find(f);
      if (it != listed.end() && it->second.count(lower(on_disk.filename().string()))) return true;
    }
    return false;
  }

  void check(const std::string& what, const harness::CgiResult& r) {
    ASSERT_FALSE(title_of(r.body).empty()) << what << ": " << r.body.substr(0, 400);
    std::set<std::string> files = named_files(r.body);
    for (const std::string& f : files) EXPECT_TRUE(installed(f)) << what << " names " << f;
    ++pages;
  }

  harness::CgiResult hub(const Fields& f) const { return site->run("gatehouse", post(f)); }

  std::unique_ptr<Site> site;
  std::map<std::string, std::set<std::string>> listed;
  int pages = 0;
};

std::string query_of(const std::string& page, const std::string& prefix) {
  std::string target = link_target(page, prefix);
  return target.substr(target.find('?') + 1);
}

TEST_F(Pictures, EveryFileAPageNamesIsInstalled) {
  check("employer sign-in choice", site->gate("portalgate", {}));
  check("employer sign-in", site->gate("portalgate", post({{"lemployer.x", "3"}, {"lemployer.y", "3"}})));
  check("employee sign-in", site->gate("portalgate", post({{"lemployee.x", "3"}, {"lemployee.y", "3"}})));
  check("staff sign-in", site->gate("staffgate", {}));
  check("demo sign-in", site->gate("demogate", {}));

  const Fields employer = {{"UserID", "ADMIN"}, {"UserPassword", "ADMIN1"}, {"getYear", site->yy},
                           {"xyz", "XYZ"},      {"justbegin", "T"},         {"employee", "F"}};
  harness::CgiResult menu = hub(employer);
  check("main menu", menu);
  Fields wrong = employer;
  wrong[1].second = "WRONG";
  check("wrong identification", hub(wrong));
  check("demo registration", hub({{"UserID", "NEWBIE"}, {"UserPassword", "PW"}, {"xyz", "ZYX"}}));
  check("demo menu", hub({{"UserID", "DEMO"}, {"UserPassword", "DEMO"}, {"xyz", "ZYX"}}));
  check("staff password page", hub({{"xyz", "XYZ"}, {"hlocal", "T"}, {"fromhtm", "T"}}));
  harness::CgiResult code_page = hub({{"fromhtm", "F"}, {"hlocal", "T"}, {"xyz", "XYZ"}, {"pass", "STAFF1"}});
  check("client code page", code_page);
  check("staff refused", hub({{"fromhtm", "F"}, {"hlocal", "T"}, {"xyz", "XYZ"}, {"pass", "WRONG"}}));
  check("register stand-in", site->run("register", post({{"company", "New Co"}})));

  // The payroll entry from the menu: the chooser, the grid in its three layouts, totals.
  harness::CgiResult chooser = site->run("choice", post(hidden_fields(menu.body, "choice")));
  check("payroll chooser", chooser);
  Fields choice = form_fields(chooser.body, "choice");
  static const std::regex text_input(R"re(<INPUT TYPE="text" NAME="([^"]*)" VALUE="([^"]*)")re");
  for (auto it = std::sregex_iterator(chooser.body.begin(), chooser.body.end(), text_input);
       it != std::sregex_iterator(); ++it)
    choice.emplace_back((*it)[1], (*it)[2]);
  for (const auto& pick : Fields{{"payperiod", "W"}, {"cMethod", "A"}, {"choose.x", "4"}, {"choose.y", "4"}})
    choice.push_back(pick);
  chooser = site->run("choice", post(choice));
  check("payroll chooser's answer", chooser);
  for (const char* method : {"A", "B", "C"}) {
    std::string query = query_of(chooser.body, "wagesheet.dll?");
    ASSERT_FALSE(query.empty()) << title_of(chooser.body);
    query.back() = *method;
    harness::CgiResult grid = site->run("wagesheet", link(query));
    check(std::string("payroll grid ") + method, grid);
    if (*method == 'A')
      check("payroll totals", site->run("tallyview", post(form_fields(grid.body, "tallyview"))));
  }
  // The line layout's dialogs: a paycheck's deductions, other pay and removal, adding a
  // check, clearing, the payroll list and the missing employees.
  std::string line_query = query_of(chooser.body, "wagesheet.dll?");
  line_query.back() = 'B';
  harness::CgiResult line = site->run("wagesheet", link(line_query));
  std::smatch key;
  ASSERT_TRUE(std::regex_search(line.body, key, std::regex("NAME=\"ButDed([0-9A-Za-z]+)\"")));
  for (const std::string& button :
       {"ButDed" + key[1].str(), "ButOth" + key[1].str(), "ButDel" + key[1].str(), std::string("addempl"),
        std::string("clearall"), std::string("printre"), std::string("leftover")}) {
    Fields f = form_fields(line.body, "payroll");
    f.push_back({button + ".x", "3"});
    check("grid dialog " + button, site->run("wagesheet", post(f)));
  }
  check("log-off", site->run("portalexit", link(query_of(menu.body, "portalexit.dll?"))));
  EXPECT_EQ(pages, 27);
}

}  // namespace
