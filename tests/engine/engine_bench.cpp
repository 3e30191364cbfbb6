// Table engine speed: a full scan summing one field of a 50,000-record table of
// 600-byte records (against the floor of a bare read() loop parsing the field by
// hand, and against python3-dbf on the same file), random field reads, appends.
//
//   build-*/bench/engine_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "engine/workspace.h"

namespace {

constexpr uint32_t kRecords = 50000;

// The widths add up to 599 (30+4+4+10+254+254+43), and with the deletion byte in front a record
// takes 600 bytes. The bare read loop hard-codes that 600, so a change to one width has to be made
// up in a filler.
const engine::Layout kLayout = {
    {"NAME", 'C', 30, 0},   {"EMP_NO", 'C', 4, 0},  {"DEPT", 'N', 4, 0},   {"GROSS", 'N', 10, 2},
    {"FILL1", 'C', 254, 0}, {"FILL2", 'C', 254, 0}, {"FILL3", 'C', 43, 0},
};

// Builds the table once, for the scans and random reads to share, and keeps the true total in
// cents for them to check against. The destructor removes the whole directory, including the
// tables the append benchmarks create there.
struct Fixture {
  std::string dir;
  std::string path;
  uint32_t gross_offset = 0;
  uint32_t header_len = 0;
  long long expected_cents = 0;

  Fixture() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/enginebench.XXXXXX";
    dir = ::mkdtemp(tmpl);
    engine::Workspace ws;
    ws.settings.default_folder = dir;
    path = ws.create("BENCH", kLayout);
    engine::Table& t = ws[ws.open("bench", "", engine::OpenMode::Exclusive)];
    // A fixed seed gives the same amounts on each run, which keeps timings comparable.
    std::mt19937 rng(7);
    for (uint32_t i = 0; i < kRecords; ++i) {
      t.append_blank();
      t.put(0, engine::Value("Employee " + std::to_string(i)));
      t.put(2, engine::Value(static_cast<int>(i % 40)));
      // 0 to 499999 cents, so at most 4999.99, which fits N(10,2). The total can reach about 25
      // billion, too much for 32 bits.
      long long cents = static_cast<long long>(rng() % 500000);
      expected_cents += cents;
      t.put(3, engine::Value(engine::Decimal::from_units(cents, 2)));
      t.put(4, engine::Value("filler"));
    }
    gross_offset = t.fields()[3].offset;
    // A 32-byte file header, 32 bytes for each field and one terminator byte: 32 + 32 * 7 + 1 =
    // 257, where the first record starts.
    header_len = static_cast<uint32_t>(32 + 32 * kLayout.size() + 1);
    if (t.record_len() != 600) std::abort();
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

// The table is built on the first call, outside the timed loops, and lives until the program
// exits.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ScanSum_Engine(benchmark::State& state) {
  Fixture& f = fixture();
  engine::Workspace ws;
  engine::Table& t = ws[ws.open(f.path, "", engine::OpenMode::Shared)];
  // Looked up once before timing, so the loop pays for reading the field but not for finding it by
  // name.
  size_t gross = static_cast<size_t>(t.field_index("GROSS"));
  for (auto _ : state) {
    engine::Decimal sum;
    for (t.go_top(); !t.eof(); t.skip()) sum += t.get_number(gross);
    if (sum.rounded(2).units() != f.expected_cents) state.SkipWithError("wrong sum");
    benchmark::DoNotOptimize(sum);
  }
  // An item is a record here, so the reported rate is records per second.
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ScanSum_Engine)->Unit(benchmark::kMillisecond);

// The same scan as BM_ScanSum_Engine but with the name passed on each read; the difference between
// the two is the cost of the lookup.
void BM_ScanSum_EngineByName(benchmark::State& state) {
  Fixture& f = fixture();
  engine::Workspace ws;
  engine::Table& t = ws[ws.open(f.path, "", engine::OpenMode::Shared)];
  for (auto _ : state) {
    engine::Decimal sum;
    for (t.go_top(); !t.eof(); t.skip()) sum += t.get_number("GROSS");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ScanSum_EngineByName)->Unit(benchmark::kMillisecond);

// The floor: read() the file in large blocks and parse the one field by hand.
void BM_ScanSum_BareRead(benchmark::State& state) {
  Fixture& f = fixture();
  // Holds 256 whole records, so no record is split between two blocks.
  std::vector<char> buf(600 * 256);
  for (auto _ : state) {
    int fd = ::open(f.path.c_str(), O_RDONLY);
    ::lseek(fd, f.header_len, SEEK_SET);
    long long cents = 0;
    uint32_t left = kRecords;
    while (left > 0) {
      // 50,000 is 195 blocks of 256 and a rest of 80, which the last round reads.
      uint32_t n = left < 256 ? left : 256;
      size_t want = size_t(n) * 600, got = 0;
      // read() may return less than was asked for, so it is repeated until the block is full.
      while (got < want) {
        ssize_t r = ::read(fd, buf.data() + got, want - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      for (uint32_t i = 0; i < n; ++i) {
        // Offsets count from the deletion byte at the start of the record, which puts GROSS at 39.
        const char* p = buf.data() + size_t(i) * 600 + f.gross_offset;
        long long v = 0;
        bool neg = false;
        // Blanks and the decimal point are passed over, so "   1234.56" comes out as 123456,
        // already in cents.
        for (int k = 0; k < 10; ++k) {
          char c = p[k];
          if (c >= '0' && c <= '9')
            v = v * 10 + (c - '0');
          else if (c == '-')
            neg = true;
        }
        cents += neg ? -v : v;
      }
      left -= n;
    }
    ::close(fd);
    if (cents != f.expected_cents) state.SkipWithError("wrong sum");
    benchmark::DoNotOptimize(cents);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ScanSum_BareRead)->Unit(benchmark::kMillisecond);

// The same scan in python3-dbf (one run; it takes seconds).
void BM_ScanSum_PythonDbf(benchmark::State& state) {
  Fixture& f = fixture();
  if (::access("/usr/bin/python3", X_OK) != 0) {
    state.SkipWithError("no /usr/bin/python3");
    return;
  }
  // The \n escapes become real line breaks inside the shell's double quotes, so Python sees
  // separate statements. The sum is scaled by 100 and rounded to compare with expected_cents.
  std::string cmd = "/usr/bin/python3 -c \"import dbf\nt = dbf.Table('" + f.path +
                    "')\nt.open()\ns = sum(r.gross for r in t)\nprint(round(s * 100))\" 2>&1";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    FILE* p = ::popen(cmd.c_str(), "r");
    // One byte is left unread so that the text stays terminated when it is passed on as a message.
    char out[128] = {0};
    size_t n = std::fread(out, 1, sizeof out - 1, p);
    ::pclose(p);
    auto end = std::chrono::steady_clock::now();
    if (std::stoll(std::string(out, n)) != f.expected_cents) state.SkipWithError(out);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
// Manual time makes the benchmark use the wall time measured around the child process, interpreter
// start and import included.
BENCHMARK(BM_ScanSum_PythonDbf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void random_reads(benchmark::State& state, engine::OpenMode mode) {
  Fixture& f = fixture();
  engine::Workspace ws;
  engine::Table& t = ws[ws.open(f.path, "", mode)];
  size_t gross = static_cast<size_t>(t.field_index("GROSS"));
  // The same seed for both open modes, so both read the same sequence of records.
  std::mt19937 rng(11);
  // Warm the page cache.
  for (t.go_top(); !t.eof(); t.skip()) {
  }
  for (auto _ : state) {
    // Record numbers start at 1, so this draws from 1 to 50,000.
    t.go_to(1 + rng() % kRecords);
    benchmark::DoNotOptimize(t.get_number(gross));
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_RandomFieldRead_Shared(benchmark::State& state) { random_reads(state, engine::OpenMode::Shared); }
void BM_RandomFieldRead_Exclusive(benchmark::State& state) {
  random_reads(state, engine::OpenMode::Exclusive);
}
BENCHMARK(BM_RandomFieldRead_Shared);
BENCHMARK(BM_RandomFieldRead_Exclusive);

void appends(benchmark::State& state, engine::OpenMode mode) {
  Fixture& f = fixture();
  engine::Workspace ws;
  ws.settings.default_folder = f.dir;
  // A name for each mode keeps the two append benchmarks on separate tables, away from the one the
  // scans read.
  std::string name = mode == engine::OpenMode::Shared ? "app_sh" : "app_ex";
  ws.create(name, kLayout);
  engine::Area a = ws.open(name, "", mode);
  engine::Table& t = ws[a];
  long long i = 0;
  for (auto _ : state) {
    if (!t.append_blank()) state.SkipWithError("append refused");
    t.put(1, engine::Value("0042"));
    t.put(3, engine::Value(++i));
    t.unlock_all();
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_Append_Shared(benchmark::State& state) { appends(state, engine::OpenMode::Shared); }
void BM_Append_Exclusive(benchmark::State& state) { appends(state, engine::OpenMode::Exclusive); }
BENCHMARK(BM_Append_Shared);
BENCHMARK(BM_Append_Exclusive);

}  // namespace

BENCHMARK_MAIN();
