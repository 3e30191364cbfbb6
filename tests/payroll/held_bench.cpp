// Whole requests on a payroll of 334 paychecks that the desktop product holds: its file lock
// on the payroll table, or its lock of one paycheck. A request waits for what it meets held
// once, so each figure is about one three-second wait plus the request's own work, however
// many paychecks. Each iteration is one run of the program through the CGI harness, as the
// web server runs it; the figure is its wall time.
//
//   build-*/bench/held_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/workspace.h"
#include "tests/harness/cgi_harness.h"
#include "tests/payroll/grid_site.h"

namespace {

constexpr size_t kPaychecks = 334;

class Site {
 public:
  Site() {
    data_ = payroll::test::generate_large_abc(root_);
    payroll::test::lay_out_site(root_, data_, "Bench");
    user_ = payroll::test::signed_in("ADMIN", "ABC", std::time(nullptr));
    payroll::test::select_paychecks(root_, data_, WAGESHEET_PROGRAM, user_, kPaychecks);
    if (keys().size() != kPaychecks) std::fprintf(stderr, "held_bench: %zu paychecks\n", keys().size());
  }

  harness::CgiRequest post(const std::string& program, std::vector<harness::Field> more) const {
    return payroll::test::grid_post(user_, program, kPaychecks, std::move(more));
  }
  harness::CgiResult run(const char* program, const harness::CgiRequest& req) const {
    return payroll::test::run_in_site(root_, program, req);
  }
  std::vector<std::string> keys() const { return payroll::test::paycheck_keys(data_); }
  const std::string& data() const { return data_; }

 private:
  harness::TempDir root_{"held-bench"};
  std::string data_;
  proof::PageStateFields user_;
};

const Site& site() {
  static Site* s = new Site;
  return *s;
}

enum class Hold { Payroll, OnePaycheck };

// Runs `program` on `req` while this process holds the payroll table or its first paycheck,
// as the desktop product would. The figures count only when the last page holds `expected`.
void held(benchmark::State& st, const char* program, const harness::CgiRequest& req, Hold hold,
          const std::string& expected) {
  engine::Workspace ws;
  payroll::test::use_data(ws, site().data());
  engine::Table& t = ws[ws.open("ABC_TEXT")];
  t.go_top();
  if (!(hold == Hold::Payroll ? t.lock_file() : t.lock_record())) {
    st.SkipWithError("the payroll could not be held");
    return;
  }
  std::string page;
  for (auto _ : st) {
    auto start = std::chrono::steady_clock::now();
    page = site().run(program, req).body;
    st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (page.find(expected) == std::string::npos)
    st.SkipWithError(("the page does not say " + expected).c_str());
}

harness::CgiRequest save_two() {
  std::vector<std::string> k = site().keys();
  return site().post("wagesheet", {{"refresh.x", "1"}, {"Hours" + k.at(0), "21"}, {"Hours" + k.at(1), "22"}});
}
harness::CgiRequest totals() {
  return site().post("tallyview", {{"Department", "000 --All Departments--"}, {"refresh.x", "3"}});
}

void BM_HeldPayroll_GridPage(benchmark::State& st) {
  held(st, WAGESHEET_PROGRAM, site().post("wagesheet", {}), Hold::Payroll, "The payroll is in use");
}
void BM_HeldPayroll_Save2(benchmark::State& st) {
  held(st, WAGESHEET_PROGRAM, save_two(), Hold::Payroll, "Not saved: ");
}
void BM_HeldPayroll_Totals(benchmark::State& st) {
  held(st, TALLYVIEW_PROGRAM, totals(), Hold::Payroll, "The payroll is in use");
}
void BM_HeldPayroll_Submit(benchmark::State& st) {
  held(st, BATCHSEND_PROGRAM, site().post("batchsend", {{"AllSave.x", "12"}}), Hold::Payroll,
       "The payroll is in use");
}
void BM_HeldPaycheck_GridPage(benchmark::State& st) {
  held(st, WAGESHEET_PROGRAM, site().post("wagesheet", {}), Hold::OnePaycheck, "Velnor Payroll Data Entry");
}
void BM_HeldPaycheck_Save2(benchmark::State& st) {
  held(st, WAGESHEET_PROGRAM, save_two(), Hold::OnePaycheck, "Another user is working on: ");
}
void BM_HeldPaycheck_Totals(benchmark::State& st) {
  held(st, TALLYVIEW_PROGRAM, totals(), Hold::OnePaycheck, "In use by another user");
}

}  // namespace

BENCHMARK(BM_HeldPayroll_GridPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeldPayroll_Save2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeldPayroll_Totals)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeldPayroll_Submit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeldPaycheck_GridPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeldPaycheck_Save2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_HeldPaycheck_Totals)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
  if (!common::page_index_driver()) {
    std::fprintf(stderr, "held_bench: the table engine has no index driver yet\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
