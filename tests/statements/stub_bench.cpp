// Pay stubs on a generated company of 300 employees with a year of weekly pay history
// (portal-data), on the pay date with the most paychecks (270): the texts of one stub, one stub PDF from the
// tables (template file loaded, work table made and removed, PDF written, as the viewer does per employee),
// and the stubs of 250 employees of one pay date in one process. The last runs in a
// child process per iteration so that its peak resident memory is its own; the figures
// are wall time, stubs per run and that peak ("peak_MiB").
//
//   build-*/bench/stub_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/workspace.h"
#include "statements/stub_template.h"
#include "statements/wageleaf.h"

namespace {

namespace fs = std::filesystem;
using statements::StubTables;

constexpr int kStubs = 250;

class Company {
 public:
  Company() {
    char tmpl[] = "/tmp/stub-bench-XXXXXX";
    root_ = mkdtemp(tmpl);
    data_ = root_ + "/DATA26";
    std::string cmd = std::string(PORTAL_DATA) + " create --dir " + data_ +
                      " --company ABC --employees 300 --paydates 52 >/dev/null";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "stub_bench: portal-data failed\n");
    statements::write_stub_template_file(root_);
  }
  ~Company() { fs::remove_all(root_); }

  const std::string& data() const { return data_; }
  std::string template_file() const { return root_ + "/" + statements::kStubTemplateFile; }
  std::string out() const { return root_ + "/out"; }

 private:
  std::string root_, data_;
};

Company& company() {
  static Company c;
  return c;
}

// The tables a stub is read from, open as the viewer opens them.
struct Open {
  engine::Workspace ws;
  std::unique_ptr<StubTables> tables;
  engine::Date pay_date;               // the date with the most paychecks
  std::vector<std::string> employees;  // with a paycheck on pay_date, in number order

  explicit Open(const std::string& data) {
    ws.settings.default_folder = data;
    for (const char* t : {"ABC_DET", "ABC_MAST", "ABC_CO", "ABC_STCO", "PRTAX"}) ws.open(t);
    tables = std::make_unique<StubTables>(StubTables{ws[ws.area_of("ABC_DET")], ws[ws.area_of("ABC_MAST")],
                                                     ws[ws.area_of("ABC_CO")], ws[ws.area_of("ABC_STCO")],
                                                     ws[ws.area_of("PRTAX")]});
    engine::Table& det = tables->det;
    std::map<engine::Date, int> checks;
    for (det.go_top(); !det.eof(); det.skip()) checks[engine::Date::ctod(det.get_string("DATE"), 1990)]++;
    int most = 0;
    for (const auto& [d, n] : checks)
      if (n > most) most = n, pay_date = d;
    engine::Table& mast = tables->mast;
    mast.set_order("emp_no");
    for (mast.go_top(); !mast.eof(); mast.skip()) {
      std::string no = mast.get_string("EMP_NO");
      if (!statements::paychecks_of(det, no, pay_date, 1990).empty()) employees.push_back(no);
    }
  }

  // One employee's stubs of the date, the template loaded from its file first.
  int stubs_of(const std::string& emp, const std::string& templateFile, const std::string& out) {
    statements::Report report;
    if (statements::FR3_LOAD(report, templateFile)) return 0;
    statements::WageleafOptions o;
    o.data_folder = ws.settings.default_folder;
    o.batch = true;
    auto r = statements::MAKE_WAGELEAF(
        ws, *tables, emp, pay_date,
        [&](engine::Table& stub, int n) {
          std::string path = out + "/WAGELEAF_" + emp + "_" + std::to_string(n) + ".pdf";
          statements::export_stub_pdf(report, stub, path);
          return path;
        },
        o);
    return static_cast<int>(r.links.size());
  }
};

void BM_StubTexts(benchmark::State& state) {
  Open open(company().data());
  const std::string emp = open.employees.front();
  for (auto _ : state) benchmark::DoNotOptimize(statements::EMP1_LONG_STUB(*open.tables, emp, open.pay_date));
}
BENCHMARK(BM_StubTexts)->Unit(benchmark::kMillisecond);

void BM_OneStubPdf(benchmark::State& state) {
  Open open(company().data());
  fs::create_directories(company().out());
  const std::string emp = open.employees.front();
  for (auto _ : state) open.stubs_of(emp, company().template_file(), company().out());
}
BENCHMARK(BM_OneStubPdf)->Unit(benchmark::kMillisecond);

// The stubs of 250 employees of the last pay date, in a process of their own.
void BM_PayDateOf250(benchmark::State& state) {
  company();
  fs::create_directories(company().out());
  long peakKiB = 0;
  int stubs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int pipefd[2];
    if (pipe(pipefd) != 0) return state.SkipWithError("no pipe");
    pid_t pid = fork();
    if (pid == 0) {
      close(pipefd[0]);
      Open open(company().data());
      int made = 0;
      for (size_t i = 0; i < open.employees.size() && made < kStubs; ++i)
        made += open.stubs_of(open.employees[i], company().template_file(), company().out());
      if (write(pipefd[1], &made, sizeof made) != sizeof made) _exit(2);
      _exit(0);
    }
    close(pipefd[1]);
    struct rusage ru {};
    int status = 0;
    wait4(pid, &status, 0, &ru);
    if (read(pipefd[0], &stubs, sizeof stubs) != sizeof stubs) stubs = -1;
    close(pipefd[0]);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peakKiB = std::max(peakKiB, ru.ru_maxrss);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("the child failed");
  }
  state.counters["stubs"] = stubs;
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}
BENCHMARK(BM_PayDateOf250)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
