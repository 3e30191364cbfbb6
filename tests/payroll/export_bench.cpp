// Whole requests of the payroll's review and submission on the 1,000-employee company
// with 250 paychecks: the totals page (tallyview), the submit confirmation (wagesheet's
// submit button), and the export (batchsend) into a new file and into an existing export
// of the same pay date. Each iteration is one run of the program, from fork to wait4, as
// the web server runs it; the figures are wall time and the program's peak resident
// memory. The export empties the payroll, so before each of its runs the payroll table is
// put back as it was (outside the measured time).
//
//   build-*/bench/export_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/pagestate.h"
#include "common/skeleton.h"
#include "tests/harness/cgi_harness.h"
#include "tests/payroll/grid_site.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPaychecks = 250;
const char* const kExport = "ABC_0122.RDY";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Run {
  double seconds = 0;
  long peak_kib = 0;
};

// A data folder with 250 paychecks of pay date 01/22/26, hours saved on every line, and a
// copy of the payroll table's files to put back.
class Payroll {
 public:
  Payroll() {
    data_ = payroll::test::generate_large_abc(root_);
    exes_ = payroll::test::lay_out_site(root_, data_, "Bench");
    settings_ = root_.file("portal.conf");
    user_ = payroll::test::signed_in("ADMIN", "ABC", std::time(nullptr));

    // The paychecks: the first active employees by number, through the selection, then
    // hours and tips on every line.
    payroll::test::select_paychecks(root_, data_, WAGESHEET_PROGRAM, user_, kPaychecks);
    std::vector<harness::Field> hours{{"refresh.x", "1"}};
    for (const std::string& k : keys()) {
      hours.push_back({"Hours" + k, "38.5"});
      hours.push_back({"HrsOT" + k, "1.25"});
      hours.push_back({"Cash_Tips" + k, "10"});
      hours.push_back({"Chrg_Tips" + k, "5"});
    }
    run_cgi(WAGESHEET_PROGRAM, post("wagesheet", hours));
    if (keys().size() != kPaychecks) std::fprintf(stderr, "export_bench: %zu paychecks\n", keys().size());

    for (const auto& e : fs::directory_iterator(data_)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("ABC_TEXT.", 0) == 0) saved_.push_back({e.path().string(), read_all(e.path().string())});
    }
  }

  harness::CgiRequest post(const std::string& program, std::vector<harness::Field> more) const {
    return payroll::test::grid_post(user_, program, kPaychecks, std::move(more));
  }

  // One run of `program` on a request written beforehand, through the launcher below.
  Run run(const char* program, const std::string& dataFile) const {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      execl("/proc/self/exe", "export_bench", "--launch", program, dataFile.c_str(), exes_.c_str(),
            settings_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string report;
    char buf[128];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Run r;
    std::sscanf(report.c_str(), "%lf %ld", &r.seconds, &r.peak_kib);
    return r;
  }

  // The payroll table as it was after the save.
  void put_back() const {
    for (const auto& [path, bytes] : saved_) std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  void remove_export() const { fs::remove(data_ + "/" + kExport); }
  bool export_exists() const { return fs::exists(data_ + "/" + kExport); }

 private:
  void run_cgi(const char* program, const harness::CgiRequest& req) const {
    payroll::test::run_in_site(root_, program, req);
  }

  // The paychecks' keys (employee number and serial) as the grid names its fields.
  std::vector<std::string> keys() const { return payroll::test::paycheck_keys(data_); }

  harness::TempDir root_{"export-bench"};
  std::string data_, exes_, settings_;
  proof::PageStateFields user_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

Payroll& payroll() {
  static Payroll* p = new Payroll;
  return *p;
}

// Runs `program` on the request once per iteration; `before` runs outside the measured
// time. The figures count only when the last page holds `expected`.
void whole_request(benchmark::State& st, const char* program, const harness::CgiRequest& req,
                   const std::function<void()>& before, const std::string& expected) {
  const Payroll& p = payroll();
  harness::TempDir folder("export-bench-request");
  const harness::WrittenRequest written = harness::write_request(req, folder.path());
  long peak = 0;
  for (auto _ : st) {
    if (before) before();
    Run r = p.run(program, written.data_file);
    st.SetIterationTime(r.seconds);
    peak = std::max(peak, r.peak_kib);
  }
  st.counters["peak_KiB"] = static_cast<double>(peak);
  if (read_all(written.output_file).find(expected) == std::string::npos)
    st.SkipWithError(("the program did not write " + expected).c_str());
}

void BM_Totals250(benchmark::State& st) {
  payroll().put_back();
  whole_request(st, TALLYVIEW_PROGRAM,
                payroll().post("tallyview", {{"Department", "000 --All Departments--"}, {"refresh.x", "3"}}),
                nullptr, "Wagora WEB - Payroll Totals");
}

void BM_SubmitConfirmation250(benchmark::State& st) {
  payroll().put_back();
  payroll().remove_export();
  whole_request(st, WAGESHEET_PROGRAM,
                payroll().post("wagesheet", {{"batchsend.x", "7"}, {"batchsend.y", "3"}}), nullptr,
                "Submitting file: ABC_0122.RDY");
}

void BM_ExportNew250(benchmark::State& st) {
  const Payroll& p = payroll();
  whole_request(
      st, BATCHSEND_PROGRAM, p.post("batchsend", {{"AllSave.x", "12"}, {"AllSave.y", "8"}}),
      [&p] {
        p.put_back();
        p.remove_export();
      },
      "Wagora WEB - Submitted Payroll Totals");
}

// The same pay date submitted again: every paycheck merged into the export of the first.
void BM_ExportMerge250(benchmark::State& st) {
  const Payroll& p = payroll();
  const harness::CgiRequest req = p.post("batchsend", {{"AllSave.x", "12"}, {"AllSave.y", "8"}});
  p.put_back();
  p.remove_export();
  harness::TempDir first("export-bench-first");
  p.run(BATCHSEND_PROGRAM, harness::write_request(req, first.path()).data_file);
  if (!p.export_exists()) st.SkipWithError("no first export");
  whole_request(
      st, BATCHSEND_PROGRAM, req, [&p] { p.put_back(); }, "Wagora WEB - Submitted Payroll Totals");
}

}  // namespace

BENCHMARK(BM_Totals250)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_SubmitConfirmation250)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ExportNew250)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ExportMerge250)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The launcher: a fresh small process that runs the program once and prints its wall
// time and peak memory. A forked child starts with its parent's peak resident memory as
// its own, and keeps it across exec; the program's own child of this small process
// shows the program's own peak.
int launch(const char* program, const char* dataFile, const char* cwd, const char* settings) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    if (chdir(cwd) != 0) _exit(127);
    setenv("PORTAL_SETTINGS", settings, 1);
    execl(program, program, dataFile, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %ld\n", seconds, static_cast<long>(usage.ru_maxrss));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--launch") return launch(argv[2], argv[3], argv[4], argv[5]);
  if (!common::page_index_driver()) {
    std::fprintf(stderr, "export_bench: the table engine has no index driver yet\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
