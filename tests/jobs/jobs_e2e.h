// The end-to-end tests' fixture of job cost: the payroll tests' installation (a data
// folder generated once for the suite, year 26, copied for every test; company ABC pays
// by job) with laborsplit run through the CGI harness, the posts its pages make, and the
// job-cost lines read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "engine/workspace.h"
#include "jobs/lines.h"
#include "tests/payroll/grid_e2e.h"

namespace jobs::test {

using Fields = std::vector<harness::Field>;

inline constexpr const char* kPayDate = "01/22/26";

class JobCost : public payroll::test::GridE2e {
 protected:
  explicit JobCost(const std::string& name = "jobcost") : GridE2e(name) {}
  static void SetUpTestSuite() { make_master("jobcost-data"); }
  static void TearDownTestSuite() { drop_master(); }

  harness::CgiResult run(const harness::CgiRequest& req) const {
    harness::RunOptions o;
    o.time_limit = std::chrono::seconds(60);  // a line held elsewhere costs a wait of 3 seconds
    harness::CgiResult r = payroll::test::run_in_site(root_, LABORSPLIT_PROGRAM, req, o);
    EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
    return r;
  }
  // The chooser's link into job cost.
  harness::CgiResult open(const proof::PageStateFields& f) const {
    harness::CgiRequest r;
    r.query = common::page_state_query(f, {"F", kPayDate, "01/18/26", "01/12/26", "A", "F", "A"});
    r.executable_path = "/exes/dlls26/laborsplit.dll";
    return run(r);
  }
  // A post of the job-cost pages' hidden fields, then `more` (a field of `more` takes
  // the place of the hidden field of its name).
  static harness::CgiRequest post(const proof::PageStateFields& f, Fields more) {
    harness::CgiRequest r;
    r.method = "POST";
    r.executable_path = "/exes/dlls26/laborsplit.dll";
    r.form = {{"xxUname", f.xxUname},     {"xxUpass", f.xxUpass},     {"hregister", "1"},
              {"haddendum", f.haddendum}, {"hcompany", f.hcompany},   {"cPayDate", kPayDate},
              {"cEndDate", "01/18/26"},   {"cStartDate", "01/12/26"}, {"payperiod", "A"}};
    for (harness::Field& m : more) {
      bool replaced = false;
      for (harness::Field& f0 : r.form)
        if (f0.name == m.name) f0.value = m.value, replaced = true;
      if (!replaced) r.form.push_back(m);
    }
    return r;
  }
  harness::CgiResult press(const proof::PageStateFields& f, const std::string& button,
                           Fields more = {}) const {
    more.push_back({button + ".x", "6"});
    more.push_back({button + ".y", "4"});
    return run(post(f, std::move(more)));
  }

  // The fields of the entry page's post of an employee's lines.
  static Fields line_fields(const std::string& entry, const std::vector<std::vector<std::string>>& lines) {
    Fields more = {{"getSSN", entry}, {"lines", std::to_string(lines.size())}};
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      for (size_t c = 0; c < 5; ++c) more.push_back({"nCol" + std::to_string(c + 1) + "_" + n, lines[i][c]});
    }
    return more;
  }
  // The entry page's post of one employee's lines with `button`.
  harness::CgiResult save(const proof::PageStateFields& f, const std::string& emp_no,
                          const std::vector<std::vector<std::string>>& lines,
                          const std::string& button = "jobcwrite") {
    return press(f, button, line_fields(entry_of(open(f).body, emp_no), lines));
  }
  static std::vector<std::string> line(const char* kind, const char* units, const char* rate,
                                       const char* gross, const char* job = "(0001) Main Street Store") {
    return {kind, units, rate, gross, job};
  }
  std::vector<payroll::Paycheck> rows() const { return payroll::test::read_paychecks(data(), "ABC", true); }

  // The entry of an employee in a page's employee list.
  static std::string entry_of(const std::string& page, const std::string& emp_no) {
    std::regex re("<OPTION VALUE=\"(Dep-[^\"]*\\(" + emp_no + "\\) Prd-[^\"]*)\"");
    std::smatch m;
    return std::regex_search(page, m, re) ? m[1].str() : std::string();
  }
  // The lines and the current payroll of ABC as the tables hold them.
  std::vector<JobLine> lines() const {
    engine::Workspace ws;
    payroll::test::use_data(ws, data());
    std::vector<JobLine> out;
    if (ws.find_table("ABC_JTMP").empty()) return out;
    engine::Table& t = ws[ws.open("ABC_JTMP")];
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(read_line(t));
    return out;
  }
  std::vector<JobLine> lines_of(const std::string& emp_no) const {
    std::vector<JobLine> out;
    for (const JobLine& l : lines())
      if (l.emp_no == emp_no) out.push_back(l);
    return out;
  }
};

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text of the page's alert box call ("" when none).
inline std::string notice_of(const std::string& page) {
  size_t at = page.find("window.addEventListener('load', function() { ");
  if (at == std::string::npos) return {};
  size_t end = page.find(" });", at);
  return page.substr(at, end - at);
}

}  // namespace jobs::test
