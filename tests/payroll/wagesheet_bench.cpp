// Whole requests of the payroll grid on the 1,000-employee company: the line layout's
// page with 250 paychecks, and its save. Each iteration is one run of the program, from
// its start to its exit, as the web server runs it; the figures are wall time and the
// program's peak resident memory.
//
//   build-*/bench/wagesheet_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "tests/harness/cgi_harness.h"
#include "tests/payroll/grid_site.h"

namespace {

constexpr int kPaychecks = 250;

struct Installation {
  harness::TempDir root{"wagesheet-bench"};
  std::string exes, data, settings;
  proof::PageStateFields state;
  std::vector<std::string> emp_nos;  // the employees with a paycheck

  Installation() {
    data = payroll::test::generate_large_abc(root);
    exes = payroll::test::lay_out_site(root, data, "Bench");
    settings = root.file("portal.conf");
    state = payroll::test::signed_in("ADMIN", "ABC", std::time(nullptr));

    // 250 paychecks from the employee selection: the first active employees by number.
    emp_nos = payroll::test::active_employees(data);
    if (emp_nos.size() > static_cast<size_t>(kPaychecks)) emp_nos.resize(kPaychecks);
    harness::CgiRequest select = post({{"hwchar", "w"}});
    for (const std::string& e : emp_nos) select.form.push_back({"Emp" + e, "on"});
    run_once(select);
  }

  harness::CgiRequest post(std::vector<harness::Field> more) const {
    harness::CgiRequest r;
    r.method = "POST";
    r.executable_path = "/exes/dlls26/wagesheet.dll";
    r.form = {{"xxUname", state.xxUname},
              {"xxUpass", state.xxUpass},
              {"hregister", "1"},
              {"haddendum", "ABC"},
              {"hcompany", state.hcompany},
              {"hrecords", std::to_string(kPaychecks)},
              {"hfilter", "A"},
              {"hworkdate", "01/22/26"},
              {"henddate", "01/18/26"},
              {"hstartdate", "01/12/26"},
              {"cMethod", "B"}};
    r.form.insert(r.form.end(), more.begin(), more.end());
    return r;
  }

  void run_once(const harness::CgiRequest& req) const {
    payroll::test::run_in_site(root, WAGESHEET_PROGRAM, req);
  }

  // The keys of the paychecks (employee number and serial), from the table.
  std::vector<std::string> keys() const { return payroll::test::paycheck_keys(data); }
};

Installation& installation() {
  static Installation* i = new Installation;
  return *i;
}

// One run of the program on a request written once; returns its peak memory in KiB.
long run_program(const std::string& dataFile, const Installation& in) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(in.exes.c_str()) != 0) _exit(127);
    setenv("PORTAL_SETTINGS", in.settings.c_str(), 1);
    execl(WAGESHEET_PROGRAM, WAGESHEET_PROGRAM, dataFile.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss;
}

void whole_request(benchmark::State& st, const harness::CgiRequest& req,
                   const harness::CgiRequest* alternate) {
  const Installation& in = installation();
  harness::TempDir folder("wagesheet-request");
  harness::TempDir folder2("wagesheet-request");
  const harness::WrittenRequest written = harness::write_request(req, folder.path());
  const std::string& file = written.data_file;
  std::string file2 = alternate ? harness::write_request(*alternate, folder2.path()).data_file : file;
  long peak = 0;
  bool flip = false;
  for (auto _ : st) {
    peak = std::max(peak, run_program(flip ? file2 : file, in));
    flip = !flip;
  }
  st.counters["peak_KiB"] = static_cast<double>(peak);
  // The figures only count when the program wrote the grid.
  std::ifstream out(written.output_file, std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  if (page.find("Velnor Payroll Data Entry") == std::string::npos || page.find("Hours") == std::string::npos)
    st.SkipWithError("the program did not write the grid");
}

void BM_LinePage250(benchmark::State& st) { whole_request(st, installation().post({}), nullptr); }

void BM_LineSave250(benchmark::State& st) {
  // Two posts that store different hours, so that every save writes every row.
  std::vector<harness::Field> a{{"refresh.x", "1"}}, b{{"refresh.x", "1"}};
  for (const std::string& k : installation().keys()) {
    for (auto [list, hours] : {std::pair{&a, "38"}, std::pair{&b, "39.5"}}) {
      list->push_back({"Hours" + k, hours});
      list->push_back({"HrsOT" + k, "1.25"});
      list->push_back({"Salary" + k, "1,234.50"});
      list->push_back({"Cash_Tips" + k, "10"});
      list->push_back({"Chrg_Tips" + k, "5"});
      list->push_back({"Tips" + k, "15"});
    }
  }
  harness::CgiRequest ra = installation().post(a), rb = installation().post(b);
  whole_request(st, ra, &rb);
}

}  // namespace

BENCHMARK(BM_LinePage250)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LineSave250)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
  if (!common::page_index_driver()) {
    std::fprintf(stderr, "wagesheet_bench: the table engine has no index driver yet\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
