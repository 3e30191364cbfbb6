#include "tests/portal/site.h"

#include "common/scramble.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "common/skeleton.h"
#include "engine/table.h"
#include "engine/workspace.h"
#include "framework/files.h"
#include "tests/harness/crash_loop.h"
#include "tools/install/layout.h"

namespace portal_test {

const std::string kMenu = "Wagora Web - Main Menu";
const std::string kWrong = "Orlenta, Inc - WRONG IDENTIFICATION / DEMO REGISTRATION";
const std::string kEmployeeMenu = "Wagora Web - EMPLOYEE Main Screen";
const std::string kInfo = "Wagora Web - INFORMATION";

Site::Site(std::vector<std::string> years) : dir_("portal") {
  install::Options o;
  o.root = dir_.path();
  o.bin_dir = PORTAL_BIN_DIR;
  o.web_dir = install::default_web_dir();
  o.years = years;
  o.pictures = false;
  std::ostringstream log;
  install::install(o, log);
  yy = years.empty() ? std::string() : years.front();
  if (yy.empty()) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", (tm.tm_year + 1900) % 100);
    yy = buf;
  }
}

std::string Site::year_dir(const std::string& y) const {
  return root() + "/exes/dlls" + (y.empty() ? yy : y);
}
std::string Site::data(const std::string& y) const { return root() + "/data/DATA" + (y.empty() ? yy : y); }
std::string Site::demo(const std::string& y) const { return root() + "/data/DEMO" + (y.empty() ? yy : y); }

harness::CgiResult Site::run(
    const std::string& program, harness::CgiRequest req, const std::string& y,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env) const {
  std::string folder = year_dir(y);
  req.executable_path = "/exes/dlls" + (y.empty() ? yy : y) + "/" + program + ".dll";
  harness::RunOptions o;
  o.working_dir = folder;
  o.env = {{"PORTAL_SETTINGS", root() + "/portal.conf"}};
  o.env.insert(o.env.end(), env.begin(), env.end());
  return harness::run_cgi(folder + "/" + program, req, o);
}

harness::CgiResult Site::gate(const std::string& program, harness::CgiRequest req) const {
  req.executable_path = "/" + program + ".dll";
  harness::RunOptions o;
  o.working_dir = root() + "/www";
  o.env = {{"PORTAL_SETTINGS", root() + "/portal.conf"}};
  return harness::run_cgi(root() + "/exes/" + program, req, o);
}

harness::CgiRequest post(std::vector<std::pair<std::string, std::string>> fields) {
  harness::CgiRequest r;
  r.method = "POST";
  for (auto& [n, v] : fields) r.form.push_back({n, v});
  return r;
}

harness::CgiRequest link(const std::string& query) {
  harness::CgiRequest r;
  r.query = query;
  return r;
}

namespace {

// The text of the form named `form`, from its tag to its end.
// The text of the form named `form`, however the page spells its tag.
std::string form_text(const std::string& page, const std::string& form) {
  static const std::regex tag(R"re(<FORM\b[^>]*>)re", std::regex::icase);
  const std::regex name("NAME=\"" + form + "\"", std::regex::icase);
  for (auto it = std::sregex_iterator(page.begin(), page.end(), tag); it != std::sregex_iterator(); ++it) {
    if (!std::regex_search(it->str(), name)) continue;
    size_t at = static_cast<size_t>(it->position());
    size_t end = page.find("</FORM>", at);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return {};
}

}  // namespace

std::string decode_entities(std::string s) {
  static const std::vector<std::pair<std::string, std::string>> entities = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  return s;
}

std::string title_of(const std::string& page) {
  size_t a = page.find("<TITLE>");
  size_t b = page.find("</TITLE>");
  if (a == std::string::npos || b == std::string::npos || b < a) return {};
  return page.substr(a + 7, b - a - 7);
}

bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

std::vector<std::pair<std::string, std::string>> hidden_fields(const std::string& page,
                                                               const std::string& form) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string text = form_text(page, form);
  static const std::regex input(R"re(<INPUT TYPE="hidden" NAME="([^"]*)" VALUE="([^"]*)")re",
                                std::regex::icase);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), input); it != std::sregex_iterator(); ++it)
    out.emplace_back(decode_entities((*it)[1]), decode_entities((*it)[2]));
  return out;
}

std::string field(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name) {
  for (const auto& [n, v] : fields)
    if (n == name) return v;
  return "<absent>";
}

proof::PageStateFields state_struct(const std::vector<std::pair<std::string, std::string>>& fields) {
  using S = proof::PageStateFields;
  proof::PageStateFields s;
  for (auto [member, name] : {std::pair{&S::xxUname, "xxUname"},
                              {&S::xxUpass, "xxUpass"},
                              {&S::hregister, "hregister"},
                              {&S::haddendum, "haddendum"},
                              {&S::hcompany, "hcompany"}})
    s.*member = field(fields, name);
  return s;
}

std::string form_action(const std::string& page, const std::string& form) {
  std::string text = form_text(page, form);
  static const std::regex action(R"re(Action="([^"]*)")re");
  std::smatch m;
  return std::regex_search(text, m, action) ? decode_entities(m[1]) : std::string();
}

std::vector<std::string> form_names(const std::string& page) {
  std::vector<std::string> out;
  static const std::regex name(R"re(<FORM Name="([^"]*)")re");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), name); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

std::string link_target(const std::string& page, const std::string& prefix) {
  size_t at = page.find("HREF=\"" + prefix);
  if (at == std::string::npos) return {};
  at += 6;
  return decode_entities(page.substr(at, page.find('"', at) - at));
}

namespace {

std::string text_of(const engine::Table& t, size_t i) {
  engine::Value v = t.get(i);
  if (v.is_logical()) return v.logical() ? "T" : "F";
  if (v.is_date()) return v.date().dtos();
  std::string s(t.raw(i));
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::unique_ptr<engine::Table> open_table(const std::string& folder, const std::string& table,
                                          engine::Workspace& ws) {
  std::optional<std::string> path = framework::find_file_nocase(folder, table + ".dbf");
  if (!path) return nullptr;
  return engine::Table::open(*path, engine::OpenMode::Shared, ws.settings, common::page_index_driver());
}

Row row_of(const engine::Table& t) {
  Row r;
  for (size_t i = 0; i < t.fields().size(); ++i) r[t.fields()[i].name] = text_of(t, i);
  return r;
}

}  // namespace

std::vector<Row> rows(const std::string& folder, const std::string& table) {
  engine::Workspace ws;
  ws.settings.deleted_hidden = true;
  std::unique_ptr<engine::Table> t = open_table(folder, table, ws);
  std::vector<Row> out;
  if (!t) return out;
  for (t->go_top(); !t->eof(); t->skip()) out.push_back(row_of(*t));
  return out;
}

int update(const std::string& folder, const std::string& table, const std::function<bool(const Row&)>& match,
           const std::string& field, const std::string& value) {
  engine::Workspace ws;
  ws.settings.deleted_hidden = true;
  std::unique_ptr<engine::Table> t = open_table(folder, table, ws);
  if (!t) throw std::runtime_error("no table " + table + " in " + folder);
  int n = 0;
  for (t->go_top(); !t->eof(); t->skip()) {
    if (!match(row_of(*t))) continue;
    if (!t->lock_record()) throw std::runtime_error("record lock refused");
    int i = t->field_index(field);
    const engine::DbfField& f = t->fields().at(static_cast<size_t>(i));
    if (f.type == 'L')
      t->put(field, engine::Value(value == "T"));
    else if (f.type == 'N')
      t->put(field, engine::Value(engine::Decimal::val(value)));
    else
      t->put(field, engine::Value(value));
    t->commit();
    t->unlock_record(t->recno());
    ++n;
  }
  return n;
}

bool index_driver_ready() { return common::page_index_driver() != nullptr; }

uint32_t user_record(const std::string& folder, const std::string& company, const std::string& name) {
  std::vector<Row> all = rows(folder, "webusers");
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].at("PAYID") == company && all[i].at("WEB_ID") == common::WEBENCRYPT(name))
      return static_cast<uint32_t>(i + 1);
  return 0;
}

void SiteTest::SetUp() {
  if (!index_driver_ready()) GTEST_SKIP() << "the table engine has no index driver yet";
  site = std::make_unique<Site>();
}

harness::CgiResult SiteTest::signin(const std::string& user, const std::string& password) const {
  return site->run("gatehouse", post({{"UserID", user},
                                      {"UserPassword", password},
                                      {"getYear", site->yy},
                                      {"logbutton.x", "4"},
                                      {"xyz", "XYZ"},
                                      {"justbegin", "T"},
                                      {"employee", "F"}}));
}

std::string SiteTest::file(const std::string& name) const {
  std::optional<std::string> p = framework::find_file_nocase(site->data(), name);
  return p ? *p : site->data() + "/" + name;
}

void SiteTest::crash_everywhere(const std::string& program,
                                const std::vector<std::pair<std::string, std::string>>& form,
                                const std::string& table, const std::vector<std::string>& fields,
                                const std::string& checker) const {
  namespace fs = std::filesystem;
  const std::string base = site->root() + "/crash-base";
  fs::remove_all(base);
  fs::copy(site->data(), base, fs::copy_options::recursive);
  harness::crash_everywhere(
      {program + " of " + table,
       [&] {
         fs::remove_all(site->data());
         fs::copy(base, site->data(), fs::copy_options::recursive);
       },
       [&](const harness::EnvChanges& env) { return site->run(program, post(form), {}, env); },
       [&] {
         engine::Workspace ws;
         common::set_engine_defaults(ws);
         return harness::table_state(ws, file(table + ".dbf"), fields, checker);
       }});
}

}  // namespace portal_test
