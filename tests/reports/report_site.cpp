#include "tests/reports/report_site.h"

#include <regex>
#include <set>

#include "common/pagestate.h"
#include "common/scramble.h"
#include "common/webusers.h"
#include "framework/files.h"
#include "framework/settings.h"
#include "framework/text.h"
#include "tests/docout/tools.h"
#include "tests/docout/xlsx_reader.h"

namespace reports_test {

namespace {

Fields fields_of(const proof::PageStateFields& f) {
  Fields v = {{"xxUname", f.xxUname},
              {"xxUpass", f.xxUpass},
              {"hregister", f.hregister},
              {"haddendum", f.haddendum},
              {"hcompany", f.hcompany}};
  if (f.employee == "T")
    v.insert(v.end(), {{"employee", "T"}, {"UserIDE", f.UserIDE}, {"UserPasswordE", f.UserPasswordE}});
  return v;
}

std::string decode(std::string s) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
      s.replace(at, std::string_view(from).size(), to);
  return s;
}

}  // namespace

std::string ReportSite::issue(const proof::PageStateFields& f, proof::SigninKind kind) const {
  framework::Settings settings = framework::Settings::load(site->root() + "/portal.conf");
  std::optional<proof::ProofKey> key = proof::ProofKey::from_hex(settings.get("secret"));
  if (!key) throw std::runtime_error("the installation has no secret");
  return proof::issue_proof(*key, proof::claims_of(f, kind, proof::ProofStage::Full, site->yy,
                                                   proof::Moment::from_seconds(std::time(nullptr) - 5)));
}

Fields ReportSite::employer(const std::string& user, const std::string& code) const {
  proof::PageStateFields f;
  f.xxUname = common::WEBENCRYPT(user);
  f.hregister = "1";
  f.haddendum = code;
  f.hcompany = code == "ABC" ? "Acme_Bakery_Company" : "Xylo_Yard_Works";
  f.xxUpass = issue(f, proof::SigninKind::Employer);
  return fields_of(f);
}

Fields ReportSite::staff(const std::string& code) const {
  proof::PageStateFields f;
  f.xxUname = common::staff_subject("STAFF");
  f.hregister = "1";
  f.haddendum = code;
  f.hcompany = std::string(code == "ABC" ? "Acme_Bakery_Company" : "Xylo_Yard_Works") + "*";
  f.xxUpass = issue(f, proof::SigninKind::Staff);
  return fields_of(f);
}

Fields ReportSite::employee(const std::string& number, const std::string& code) const {
  proof::PageStateFields f;
  f.employee = "T";
  f.hregister = "1";
  f.haddendum = code;
  f.UserIDE = code + number;
  f.hcompany = code == "ABC" ? "Acme_Bakery_Company" : "Xylo_Yard_Works";
  f.UserPasswordE = issue(f, proof::SigninKind::Employee);
  return fields_of(f);
}

Fields ReportSite::with_company(Fields state, const std::string& code) {
  for (auto& [n, v] : state)
    if (n == "haddendum") v = code;
  return state;
}

harness::CgiResult ReportSite::post(const std::string& program, const Fields& state, const Fields& more,
                                    const harness::RunOptions& options) const {
  harness::CgiRequest r;
  r.method = "POST";
  for (const auto& [n, v] : state) r.form.push_back({n, v});
  for (const auto& [n, v] : more) r.form.push_back({n, v});
  r.executable_path = "/exes/dlls" + site->yy + "/" + program + ".dll";
  harness::RunOptions o = options;
  o.working_dir = exes();
  o.env.push_back({"PORTAL_SETTINGS", site->root() + "/portal.conf"});
  return harness::run_cgi(exes() + "/" + program, r, o);
}

std::string ReportSite::query_of(const std::string& href) {
  size_t q = href.find('?');
  return q == std::string::npos ? std::string() : href.substr(q + 1);
}

std::vector<engine::Date> ReportSite::pay_dates() const {
  std::set<engine::Date> s;
  for (const auto& r : portal_test::rows(site->data(), "ABC_DET"))
    s.insert(engine::Date::ctod(r.at("DATE"), 1990));
  return {s.begin(), s.end()};
}

std::string ReportSite::latest_pay_date() const {
  std::vector<engine::Date> d = pay_dates();
  return d.empty() ? std::string() : d.back().dtos();
}

bool ReportSite::exists(const std::string& name) const {
  return framework::find_file_nocase(exes(), name).has_value();
}

std::vector<std::string> links(const std::string& page) {
  std::vector<std::string> v;
  static const std::regex href(R"re(HREF="([^"]*)")re", std::regex::icase);
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it)
    v.push_back(decode((*it)[1]));
  return v;
}

std::string link_to(const std::string& page, const std::string& suffix) {
  for (const std::string& l : links(page)) {
    std::string path = l.substr(0, l.find('?'));
    if (path.size() >= suffix.size() &&
        framework::iequals(std::string_view(path).substr(path.size() - suffix.size()), suffix))
      return l;
  }
  return {};
}

bool pdf_checks(const std::string& path) {
  docout_test::Run r = docout_test::run("qpdf --check " + docout_test::quote(path));
  return r.status == 0 && r.out.find("No syntax or stream encoding errors") != std::string::npos;
}

std::string pdf_info(const std::string& path) {
  return docout_test::run("pdfinfo " + docout_test::quote(path)).out;
}

std::string pdf_text(const std::string& path) {
  return docout_test::run("pdftotext -layout " + docout_test::quote(path) + " -").out;
}

std::map<std::string, std::string> workbook_cells(const std::string& path) {
  nlohmann::json sheet = docout_test::read_sheet(path);
  std::map<std::string, std::string> cells;
  if (!sheet.contains("cells")) return cells;
  for (auto it = sheet["cells"].begin(); it != sheet["cells"].end(); ++it) {
    const nlohmann::json& v = it.value()["value"];
    if (v.is_null()) continue;
    cells[it.key()] = v.is_string() ? v.get<std::string>() : v.dump();
  }
  return cells;
}

}  // namespace reports_test
