// The end-to-end tests' fixture of the payroll programs: a data folder generated once
// for the suite (year 26), copied into a fresh installation for every test.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "payroll/paycheck.h"
#include "tests/harness/cgi_harness.h"
#include "tests/payroll/grid_site.h"
#include "tools/datatool/folder.h"

namespace payroll::test {

class GridE2e : public ::testing::Test {
 protected:
  explicit GridE2e(const std::string& name) : root_(name) {}

  // The generated data folder every test of the suite starts from.
  static void make_master(const std::string& name) {
    master_ = new harness::TempDir(name);
    datatool::Options o;
    o.year = "26";
    datatool::create_folder(master_->file("DATA26"), o);
  }
  static void drop_master() {
    delete master_;
    master_ = nullptr;
  }

  void SetUp() override {
    if (!common::page_index_driver()) GTEST_SKIP() << "the table engine has no index driver yet";
    std::filesystem::copy(master_->path(), root_.file("data"), std::filesystem::copy_options::recursive);
    exes_ = lay_out_site(root_, data(), "Test 1");
  }

  std::string data() const { return root_.file("data/DATA26"); }

  static proof::PageStateFields state(const std::string& user, const std::string& code = "ABC") {
    return signed_in(user, code, std::time(nullptr) - 5);
  }
  // A link to the grid with this query.
  static harness::CgiRequest get(const std::string& q) {
    harness::CgiRequest r;
    r.query = q;
    r.executable_path = "/exes/dlls26/wagesheet.dll";
    return r;
  }
  static bool has(const harness::CgiResult& r, const std::string& s) {
    return r.body.find(s) != std::string::npos;
  }
  // The grid of pay date 01/22/26 in the layout of `method`.
  static harness::CgiRequest grid_get(const proof::PageStateFields& f, const std::string& method) {
    return get(common::page_state_query(f, {"F", "01/22/26", "01/18/26", "01/12/26", "A", "F", method}));
  }
  // A post of the grid's hidden fields (the grid, its totals form and the confirmation
  // carry the same), then `more`.
  static harness::CgiRequest post(const proof::PageStateFields& f, const std::string& program,
                                  const std::string& method, std::vector<harness::Field> more) {
    harness::CgiRequest r;
    r.method = "POST";
    r.executable_path = "/exes/dlls26/" + program + ".dll";
    r.form = {{"xxUname", f.xxUname},     {"xxUpass", f.xxUpass},    {"hregister", "1"},
              {"haddendum", f.haddendum}, {"hcompany", f.hcompany},  {"hrecords", "6"},
              {"hfilter", "A"},           {"hworkdate", "01/22/26"}, {"henddate", "01/18/26"},
              {"hstartdate", "01/12/26"}, {"cMethod", method},       {"hwchar", ""}};
    r.form.insert(r.form.end(), more.begin(), more.end());
    return r;
  }

  // Another program's hold on the payroll while the holder lives: the first paycheck of
  // `emp`, or (empty) the whole table.
  std::unique_ptr<PayrollHolder> hold(const std::string& emp) {
    auto h = std::make_unique<PayrollHolder>(data(), emp);
    EXPECT_TRUE(h->held);
    return h;
  }

  static inline harness::TempDir* master_ = nullptr;
  harness::TempDir root_;
  std::string exes_;
};

}  // namespace payroll::test
