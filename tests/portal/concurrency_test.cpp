// Many users of one company at the same moment, through the web server: fifty sign-ins
// and fifty saves of the payroll grid at once all get their page, every row holds the hours
// of a save that stored it (a save refused a row's lock says so), and every tag of the
// tables they wrote is right afterwards.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/pagestate.h"
#include "engine/cdx_index.h"
#include "engine/workspace.h"
#include "server/http_server.h"
#include "server/settings.h"
#include "tests/portal/served_site.h"

namespace portal_test {
namespace {

class AtOnce : public ServedSiteTest {
 protected:
  // `n` clients send their request at the same moment; the pages they got back ("" for a
  // request that failed).
  std::vector<std::string> at_once(int n, const std::function<httplib::Result(httplib::Client&, int)>& send) {
    std::vector<std::string> pages(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        httplib::Client c = client();
        ++ready;
        while (ready.load() < n) std::this_thread::yield();
        httplib::Result res = send(c, i);
        if (res && res->status == 200) pages[static_cast<size_t>(i)] = res->body;
      });
    for (auto& t : threads) t.join();
    return pages;
  }

  void expect_every_tag_right(const std::string& table) {
    engine::Settings es;
    es.default_folder = site->data();
    engine::Workspace ws(es);
    std::string path = ws.find_table(table);
    ASSERT_FALSE(path.empty()) << table;
    engine::IndexAudit audit = engine::audit_index(path, es, true);
    EXPECT_TRUE(audit.ok()) << table << ":\n" << audit.text();
  }
};

TEST_F(AtOnce, FiftySignInsOfOneCompany) {
  const std::string body = form_encode({{"UserID", "ADMIN"},
                                        {"UserPassword", "ADMIN1"},
                                        {"getYear", site->yy},
                                        {"logbutton.x", "4"},
                                        {"xyz", "XYZ"},
                                        {"justbegin", "T"},
                                        {"employee", "F"}});
  std::vector<std::string> pages = at_once(50, [&](httplib::Client& c, int) {
    return c.Post(program("gatehouse"), body, "application/x-www-form-urlencoded");
  });
  for (size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(title_of(pages[i]), kMenu) << i << ": " << pages[i].substr(0, 1500);
  for (const char* t : {"weblog", "ABC_TEXT", "ABC_MAST", "PAYARCUS"}) expect_every_tag_right(t);
}

// The hidden fields of form `form` as a browser posts them, and its text inputs.
std::vector<std::pair<std::string, std::string>> inputs_of(const std::string& page, const std::string& form) {
  std::vector<std::pair<std::string, std::string>> out = hidden_fields(page, form);
  static const std::regex text(R"re(<INPUT TYPE="text" NAME="([^"]*)" VALUE="([^"]*)")re");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), text); it != std::sregex_iterator(); ++it)
    out.emplace_back((*it)[1], (*it)[2]);
  return out;
}

TEST_F(AtOnce, FiftySavesOfOneCompanysGrid) {
  harness::CgiResult menu = signin("ADMIN", "ADMIN1");
  ASSERT_EQ(title_of(menu.body), kMenu);
  // The payroll entry: the chooser, a weekly pay date in the line layout, whose grid makes
  // the paychecks.
  harness::CgiResult chooser = site->run("choice", post(hidden_fields(menu.body, "choice")));
  auto choice = inputs_of(chooser.body, "choice");
  for (const auto& pick : std::vector<std::pair<std::string, std::string>>{
           {"payperiod", "W"}, {"cMethod", "A"}, {"choose.x", "4"}, {"choose.y", "4"}})
    choice.push_back(pick);
  chooser = site->run("choice", post(choice));
  std::string target = link_target(chooser.body, "wagesheet.dll?");
  ASSERT_FALSE(target.empty()) << chooser.body;
  std::string query = target.substr(target.find('?') + 1);
  query.back() = 'B';  // the line layout
  harness::CgiResult grid = site->run("wagesheet", link(query));
  ASSERT_EQ(grid.exit_status, 0) << grid.stderr_text;
  const std::string title = title_of(grid.body);
  const auto form = hidden_fields(grid.body, "payroll");
  ASSERT_FALSE(form.empty()) << grid.body.substr(0, 2000);
  std::vector<std::string> keys;  // the hourly rows' keys, as the grid names their inputs
  static const std::regex hours(R"re(NAME="Hours([0-9A-Za-z]+)")re");
  for (auto it = std::sregex_iterator(grid.body.begin(), grid.body.end(), hours);
       it != std::sregex_iterator(); ++it)
    keys.push_back((*it)[1]);
  ASSERT_GE(keys.size(), 2u);

  std::vector<std::string> pages = at_once(50, [&](httplib::Client& c, int i) {
    auto fields = form;
    fields.emplace_back("refresh.x", "4");
    fields.emplace_back("refresh.y", "4");
    for (const std::string& k : keys) fields.emplace_back("Hours" + k, std::to_string(10 + i));
    return c.Post(program("wagesheet"), form_encode(fields), "application/x-www-form-urlencoded");
  });
  // A row whose lock does not come within its three seconds (six tries, half a second
  // apart) is refused to that save: its page names the row, and the row keeps what it held.
  // Whether that happens depends on how the fifty programs fall in time.
  std::vector<std::string> refused(pages.size());  // the sentence that names them
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(title_of(pages[i]), title) << i;
    EXPECT_FALSE(has(pages[i], "PROBLEM WITH DATABASE"))
        << i << ": " << pages[i].substr(std::min(pages[i].size(), pages[i].find("PROBLEM WITH")), 300);
    size_t at = pages[i].find("Another user is working on");
    if (at != std::string::npos) refused[i] = pages[i].substr(at, pages[i].find("NOT saved", at) - at);
  }
  // Every row holds the hours of a save that stored it; with no row refused, the last save
  // wins whole: every row carries the hours of one and the same post.
  bool any_refused = false;
  for (const std::string& r : refused) any_refused = any_refused || !r.empty();
  std::set<std::string> seen;
  for (const Row& r : rows(site->data(), "ABC_TEXT")) {
    std::string row_key = r.at("EMP_NO") + r.at("MYSERIAL");
    row_key.erase(row_key.find_last_not_of(' ') + 1);  // as the grid names the row
    if (std::find(keys.begin(), keys.end(), row_key) == keys.end()) continue;  // not hourly
    std::string h = r.at("HOURS");
    h = h.substr(0, h.find('.'));
    seen.insert(h);
    int post = std::stoi(h) - 10;
    ASSERT_TRUE(post >= 0 && post < 50) << row_key << " holds " << h << ", which no save posted";
    EXPECT_EQ(refused[static_cast<size_t>(post)].find("(" + row_key + ")"), std::string::npos)
        << row_key << " holds the hours of a save that was refused it: " << refused[static_cast<size_t>(post)];
  }
  ASSERT_FALSE(seen.empty());
  if (!any_refused) {
    EXPECT_EQ(seen.size(), 1u);
  }
  expect_every_tag_right("ABC_TEXT");
}

}  // namespace
}  // namespace portal_test
