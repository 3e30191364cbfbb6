// Benchmarks of tables with their compound index, through the table layer: the pay history
// (<code>_DET) of a generated data folder, about 50,000 records with the portal's 13 tags,
// the desktop product's tag and one more (15 tags). Seeks, an ordered walk, one month's
// scope, appends with every tag maintained, the rebuild of all tags, and how much of the
// index a fresh open reads.
//
//   build-x/bench/cdx_table_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/workspace.h"
#include "tools/datatool/folder.h"

namespace {

struct Folder {
  std::string dir;
  uint32_t records = 0;
  std::vector<std::string> emp_dates;  // EMP_NO + DTOS of existing paychecks
  Folder() {
    char tmpl[] = "/tmp/cdxtablebench.XXXXXX";
    dir = ::mkdtemp(tmpl);
    datatool::Options o;
    o.companies = {"ABC"};
    o.employees = 1540;  // 52 weekly pay dates: about 50,000 paychecks
    o.pay_dates = 52;
    datatool::create_folder(dir, o);
    engine::Workspace ws;
    ws.settings.default_folder = dir;
    engine::Area a = ws.open("ABC_DET", "", engine::OpenMode::Exclusive);
    engine::Table& t = ws[a];
    t.create_tag({"gross", "GROSS", "!DELETED()", false, false});
    records = t.reccount();
    engine::Expr k = t.compile("EMP_NO+DTOS(CTOD(DATE))");
    for (t.go_top(); !t.eof(); t.skip()) emp_dates.push_back(t.eval(k).str());
  }
  ~Folder() { std::filesystem::remove_all(dir); }
};

Folder& folder() {
  static Folder f;
  return f;
}

struct Open {
  engine::Workspace ws;
  engine::Area a;
  explicit Open(engine::OpenMode mode = engine::OpenMode::Shared) {
    ws.settings.default_folder = folder().dir;
    a = ws.open("ABC_DET", "", mode);
  }
  engine::Table& t() { return ws[a]; }
  engine::cdx::IoStats io() { return static_cast<engine::CdxIndexFile*>(t().index_file())->stats(); }
};

void BM_TableSeekWarm(benchmark::State& state) {
  Folder& f = folder();
  Open o;
  o.t().set_order("EMP_NO_DAT");
  std::mt19937 rng(1);
  size_t found = 0;
  for (auto _ : state) found += o.t().seek(engine::Value(f.emp_dates[rng() % f.emp_dates.size()]));
  if (found != size_t(state.iterations())) state.SkipWithError("a seek missed");
  state.counters["tags"] = double(o.t().tag_count());
  state.counters["records"] = double(f.records);
}
BENCHMARK(BM_TableSeekWarm);

// What a page program does once: open the table with its index, select a tag, seek.
void BM_TableOpenAndSeek(benchmark::State& state) {
  Folder& f = folder();
  std::mt19937 rng(2);
  uint64_t pages = 0, bytes = 0;
  for (auto _ : state) {
    Open o;
    o.t().set_order("EMP_NO_DAT");
    benchmark::DoNotOptimize(o.t().seek(engine::Value(f.emp_dates[rng() % f.emp_dates.size()])));
    pages += o.io().pages_read;
    bytes += o.io().bytes_read;
  }
  state.counters["index_pages_read"] = double(pages) / double(state.iterations());
  state.counters["index_bytes_read"] = double(bytes) / double(state.iterations());
  state.counters["index_file_bytes"] = double(std::filesystem::file_size(folder().dir + "/ABC_DET.cdx"));
}
BENCHMARK(BM_TableOpenAndSeek)->Unit(benchmark::kMicrosecond);

// Every record in the order of the dates tag (by name within a pay date: the records of a
// pay date in no particular order), or of WCID (the records of a pay date by employee
// number within a class: close together in the file), each record read; range 2 walks in
// record order, what the other two are measured against.
void BM_TableOrderedWalk(benchmark::State& state) {
  Open o;
  const char* order[] = {"dates", "WCID", ""};
  o.t().set_order(order[state.range(0)]);
  size_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (o.t().go_top(); !o.t().eof(); o.t().skip()) ++n;
  }
  state.counters["records"] = double(n);
}
BENCHMARK(BM_TableOrderedWalk)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One month of pay dates: a scope on the dates tag ("202603" to "202603"), and one
// employee's month on EMP_NO_DAT, walked record by record.
void BM_TableMonthScope(benchmark::State& state) {
  Folder& f = folder();
  Open o;
  bool one_employee = state.range(0) == 1;
  o.t().set_order(one_employee ? "EMP_NO_DAT" : "dates");
  std::mt19937 rng(3);
  size_t n = 0, walks = 0;
  for (auto _ : state) {
    std::string emp = one_employee ? f.emp_dates[rng() % f.emp_dates.size()].substr(0, 4) : "";
    o.t().set_scope(engine::Value(emp + "202603"), engine::Value(emp + "202603"));
    for (o.t().go_top(); !o.t().eof(); o.t().skip()) ++n;
    ++walks;
  }
  state.counters["records"] = double(n) / double(walks);
}
BENCHMARK(BM_TableMonthScope)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

std::vector<double> timings;
void report(benchmark::State& state) {
  std::sort(timings.begin(), timings.end());
  state.counters["median_us"] = timings[timings.size() / 2];
  state.counters["p90_us"] = timings[timings.size() * 9 / 10];
  timings.clear();
}

// An append in a shared table: the blank record's 15 keys under the index lock. With
// range 1 the paycheck's fields are filled in as well (each write moves the keys of the
// tags that read the field).
void BM_TableAppend(benchmark::State& state) {
  Open o;
  engine::Table& t = o.t();
  std::mt19937 rng(4);
  bool fill = state.range(0) == 1;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!o.ws.append_blank(o.a)) state.SkipWithError("append refused");
    if (fill) {
      t.put("DATE", engine::Value("03/2" + std::to_string(rng() % 8) + "/26"));
      t.put("EMP_NO", engine::Value(std::to_string(1000 + rng() % 1540)));
      t.put("NAME", engine::Value("BENCH, APPEND"));
      t.put("DEPT", engine::Value(static_cast<int>(rng() % 4)));
      t.put("SERIAL", engine::Value("B" + std::to_string(rng() % 9999)));
      t.put("CHECK", engine::Value(std::to_string(rng() % 999999)));
      t.put("GROSS", engine::Value(static_cast<int>(rng() % 5000)));
    }
    t.unlock_all();
    timings.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  report(state);
}
BENCHMARK(BM_TableAppend)->Arg(0)->Arg(1)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Every tag built again from the records into a new file (what pack does, here with
// nothing to remove).
void BM_TableRebuildAllTags(benchmark::State& state) {
  uint64_t n = 0;
  for (auto _ : state) {
    Open o(engine::OpenMode::Exclusive);
    o.t().pack();
    n = o.t().reccount();
  }
  state.counters["records"] = double(n);
}
BENCHMARK(BM_TableRebuildAllTags)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
