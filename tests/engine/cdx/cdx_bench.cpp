// Benchmarks of the CDX layer on a pay-history-like index: 50,000 records, 15 tags (dates,
// employee numbers, names, amounts and their combinations, as the payroll tables use them).
//
//   build-x/bench/cdx_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/cdx/build.h"
#include "engine/cdx/cdx.h"

namespace cdx = engine::cdx;

namespace {

// Times warm and cold seeks, ordered scans, inserts and full rebuilds against one synthetic index.
// The shapes table describes the tags and record_keys makes the matching key strings, tied
// together only by position, so a tag added to one must be added at the same place in the other.
// The first call of data() generates the keys and builds the shared index, and later calls return
// the same object. Reading benchmarks open that index, while the insert and rebuild ones write
// their own files in the same folder, so the shared index stays as built. Fixed random seeds make
// runs comparable.
constexpr uint32_t RECORDS = 50000;

struct TagShape {
  const char* name;
  const char* expr;
  int len;
  cdx::KeyType type;
};

// Row t describes element t of the vector record_keys returns, and len must equal that string's
// byte length. For "dates" this is 8 date + 4 department + 30 name + 4 record digits = 46. The
// expressions are handed over as text with the tag; the keys added here come from record_keys.
// Numeric and date keys are 8 bytes.
const TagShape shapes[] = {
    {"dates", "DTOS(CTOD(DATE))+STR(DEPT,4)+UPPER(NAME)+STR(RECNO(),4)", 46, cdx::KeyType::Character},
    {"emp_no", "EMP_NO", 4, cdx::KeyType::Character},
    {"names", "UPPER(NAME)", 30, cdx::KeyType::Character},
    {"emp_no_dat", "EMP_NO+DTOS(CTOD(DATE))", 12, cdx::KeyType::Character},
    {"ckdate", "DTOS(CTOD(DATE))", 8, cdx::KeyType::Character},
    {"dept_name", "STR(DEPT,4)+UPPER(NAME)", 34, cdx::KeyType::Character},
    {"gross", "GROSS", 8, cdx::KeyType::Numeric},
    {"net", "NET", 8, cdx::KeyType::Numeric},
    {"checkno", "STR(CHECKNO,6)", 6, cdx::KeyType::Character},
    {"wcid_date", "STR(WCID,4)+DTOS(CTOD(DATE))+EMP_NO", 16, cdx::KeyType::Character},
    {"name_date", "UPPER(NAME)+DTOS(CTOD(DATE))", 38, cdx::KeyType::Character},
    {"serial", "SERIAL+EMP_NO+DTOS(CTOD(DATE))", 18, cdx::KeyType::Character},
    {"hired", "HIRED", 8, cdx::KeyType::Date},
    {"emp_region", "EMP_NO+REGIONLEVY", 14, cdx::KeyType::Character},
    {"dept_date", "STR(DEPT,4)+DATE", 12, cdx::KeyType::Character},
};
constexpr size_t TAGS = std::size(shapes);

// Fills with blanks on the right, and also cuts a string longer than n, so the result is exactly n
// bytes.
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Right-aligns like STR but never cuts: num(7, 4) gives three blanks and 7, while num(12345, 4)
// stays five characters. Callers keep the value within the width, or the key would outgrow its
// tag's length.
std::string num(long v, int width) {
  std::string s = std::to_string(v);
  return s.size() >= size_t(width) ? s : std::string(size_t(width) - s.size(), ' ') + s;
}

std::string dtos(int32_t jd) {
  // Civil date of a Julian day number, as YYYYMMDD.
  long a = jd + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
  // Years are counted from March, so the leap day falls at the end of a year and m = 10 means
  // January. For day 2458852: b = 68, c = 7247, d = 19, e = 308, m = 10, which gives day 3, month
  // 1, year 2020 and the result 20200103.
  long d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
  long day = e - (153 * m + 2) / 5 + 1, month = m + 3 - 12 * (m / 10);
  long year = 100 * b + d - 4800 + m / 10;
  return std::to_string(year * 10000 + month * 100 + day);
}

// The 15 keys of pay-history record r: weekly pay dates over two years, 500 employees.
std::vector<std::string> record_keys(uint32_t r, std::mt19937& rng) {
  // Record numbers start at 1; r = 0 would wrap in the unsigned r - 1 below. Records 1 to 480
  // share the first pay date and record 481 starts the next week, while employees repeat every 500
  // records, so the group paid shifts from week to week.
  int emp = int(r % 500) + 1;
  int32_t jd = cdx::julian_day(2020, 1, 3) + int32_t((r - 1) / 480) * 7;
  std::string date = dtos(jd);
  std::string empno = num(emp, 4);
  std::replace(empno.begin(), empno.end(), ' ', '0');
  // The multiplier scatters the names so that name order differs from employee order: employee 1
  // becomes "EMPLOYEE 919 0001" and employee 2 "EMPLOYEE 838 0002".
  std::string name = pad("EMPLOYEE " + std::to_string(emp * 7919 % 1000) + " " + empno, 30);
  std::string dept = num(100 + emp % 12, 4);
  double gross = double(rng() % 500000) / 100;
  // The order must follow the shapes table. Net is negative when gross is 25.64 or less, so that
  // tag holds keys on both sides of zero. The hire day stays within 1 to 28, which is valid in
  // every month.
  return {
      date + dept + name + num(r % 10000, 4),
      empno,
      name,
      empno + date,
      date,
      dept + name,
      cdx::numeric_key(gross),
      cdx::numeric_key(gross * 0.78 - 20),
      num(long(r) + 100000, 6),
      num(emp % 40, 4) + date + empno,
      name + date,
      pad(std::to_string(r % 997), 6) + empno + date,
      cdx::date_key(cdx::julian_day(1995 + emp % 25, 1 + emp % 12, 1 + emp % 28)),
      empno + pad("REGION" + std::to_string(emp % 9), 10),
      dept + date,
  };
}

struct Data {
  std::string dir;
  std::string path;
  std::vector<std::vector<std::string>> keys;  // per record, per tag
  // Makes fresh key lists on each call, in record order, so a caller may shuffle its copy without
  // touching keys. Record r is stored at keys[r - 1].
  std::vector<cdx::BuildTag> tags() const {
    std::vector<cdx::BuildTag> out;
    for (const TagShape& s : shapes)
      out.emplace_back(engine::TagSpec{s.name, s.expr, "", false, false}, s.len, s.type);
    for (uint32_t r = 1; r <= RECORDS; r++)
      for (size_t t = 0; t < TAGS; t++) out[t].add(keys[r - 1][t], r);
    return out;
  }
};

// Callback that gives an opened tag its key type. The table's names are raised to upper case
// before they are compared with the tag's name; a tag not in the table counts as Character.
cdx::KeyType shape_type(const cdx::TagInfo& t) {
  for (const TagShape& s : shapes) {
    std::string n = s.name;
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (n == t.name) return s.type;
  }
  return cdx::KeyType::Character;
}

cdx::OpenOptions options() {
  cdx::OpenOptions o;
  o.key_type = shape_type;
  return o;
}

// Callers fetch this before their timed loop, so the cost of the first build is not measured.
Data& data() {
  static Data d = [] {
    Data x;
    // mkdtemp replaces the six X characters in place, so it needs a writable string that ends with
    // them.
    std::string t = (std::filesystem::temp_directory_path() / "cdxbench.XXXXXX").string();
    x.dir = mkdtemp(t.data());
    x.path = x.dir + "/PAYHIST.CDX";
    std::mt19937 rng(1);
    for (uint32_t r = 1; r <= RECORDS; r++) x.keys.push_back(record_keys(r, rng));
    auto tags = x.tags();
    cdx::build_cdx(x.path, tags, {.leaf_fill = 1.0, .sync = false, .max_recno = RECORDS});
    std::atexit([] { std::filesystem::remove_all(data().dir); });
    return x;
  }();
  return d;
}

void BM_SeekWarm(benchmark::State& state) {
  Data& d = data();
  auto f = cdx::Cdx::open(d.path, options());
  cdx::Tag* t = f->find_tag("dates");
  auto c = t->cursor();
  // One full pass visits the tag's leaves beforehand, so the timed seeks measure the search and
  // not the first reads.
  for (bool ok = c.first(); ok; ok = c.next()) {
  }
  std::mt19937 rng(2);
  std::vector<const std::string*> probes;
  for (int i = 0; i < 4096; i++) probes.push_back(&d.keys[rng() % RECORDS][0]);
  size_t i = 0, found = 0;
  // The mask wraps the index because 4096 is a power of two. Every probe is a stored key, so found
  // must equal the number of iterations.
  for (auto _ : state) found += c.seek(*probes[i++ & 4095]);
  if (found != size_t(state.iterations())) state.SkipWithError("seek missed");
}
BENCHMARK(BM_SeekWarm);

// A seek right after the index is opened, as a page program does it once.
void BM_OpenAndSeek(benchmark::State& state) {
  Data& d = data();
  std::mt19937 rng(3);
  uint64_t pages = 0;
  for (auto _ : state) {
    auto f = cdx::Cdx::open(d.path, options());
    benchmark::DoNotOptimize(f->find_tag("emp_no")->cursor().seek(d.keys[rng() % RECORDS][1]));
    // The index object is new in each iteration, so its counter covers the opening and this one
    // seek; the total is averaged over the iterations below.
    pages += f->stats().pages_read;
  }
  state.counters["pages_read"] = double(pages) / double(state.iterations());
}
BENCHMARK(BM_OpenAndSeek)->Unit(benchmark::kMicrosecond);

void BM_OrderedScan(benchmark::State& state) {
  Data& d = data();
  auto f = cdx::Cdx::open(d.path, options());
  auto c = f->find_tag("dates")->cursor();
  size_t n = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports the keys of one scan and not the sum of them all.
    n = 0;
    for (bool ok = c.first(); ok; ok = c.next()) n++;
  }
  state.counters["keys"] = double(n);
}
BENCHMARK(BM_OrderedScan)->Unit(benchmark::kMillisecond);

// All records of one month in the date tag: a scope from "202103" to "202103".
void month_scope(benchmark::State& state, bool fresh) {
  Data& d = data();
  auto f = cdx::Cdx::open(d.path, options());
  size_t n = 0;
  for (auto _ : state) {
    if (fresh) f = cdx::Cdx::open(d.path, options());
    auto c = f->find_tag("dates")->cursor();
    n = 0;
    // The partial key lands on the first entry of the month and the loop stops at the first other
    // prefix. March 2021 has four pay dates (5, 12, 19 and 26) of 480 records each, so 1920 keys
    // are visited.
    for (bool ok = c.seek("202103"); ok && c.key().substr(0, 6) == "202103"; ok = c.next()) n++;
  }
  state.counters["keys"] = double(n);
}
void BM_MonthScopeWarm(benchmark::State& state) { month_scope(state, false); }
void BM_MonthScopeAfterOpen(benchmark::State& state) { month_scope(state, true); }
BENCHMARK(BM_MonthScopeWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MonthScopeAfterOpen)->Unit(benchmark::kMicrosecond);

// One appended record: its 15 keys inserted in one transaction under the index lock.
void BM_InsertAll15Tags(benchmark::State& state) {
  Data& d = data();
  std::string path = d.dir + "/INSERT.CDX";
  auto build = d.tags();
  // The benchmark argument is a percentage: 100 gives a leaf fill of 1.0 and 90 gives 0.9.
  cdx::build_cdx(path, build,
                 {.leaf_fill = double(state.range(0)) / 100, .sync = false, .max_recno = RECORDS});
  auto f = cdx::Cdx::open(path, options());
  std::vector<cdx::Tag*> tags;
  for (const TagShape& s : shapes) tags.push_back(f->find_tag(s.name));
  std::mt19937 rng(4);
  uint32_t r = RECORDS;
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    // Numbers go on from 50001, so no entry exists already. Keys that begin with the date land
    // near the end of their tag, while those led by employee or name spread over it. Making the
    // keys is kept out of the timing.
    std::vector<std::string> keys = record_keys(++r, rng);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    cdx::WriteTxn w(*f);
    for (size_t t = 0; t < TAGS; t++) tags[t]->insert(keys[t], r);
    w.commit();
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  // Needs sorted times. With 5000 iterations these are elements 2500 and 4500.
  state.counters["median_us"] = times[times.size() / 2];
  state.counters["p90_us"] = times[times.size() * 9 / 10];
  state.counters["pages_written"] = double(f->stats().pages_written) / double(times.size());
}
// Leaves built full, and with a tenth of each left free.
BENCHMARK(BM_InsertAll15Tags)->Arg(100)->Arg(90)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The whole 15-tag index made again from unsorted key lists (sorting included).
void BM_Rebuild15Tags(benchmark::State& state) {
  Data& d = data();
  std::string path = d.dir + "/REBUILD.CDX";
  for (auto _ : state) {
    state.PauseTiming();
    auto tags = d.tags();
    std::mt19937 rng(5);
    for (auto& t : tags) {  // records in no key order
      // Shuffles from the end, swapping entry i with a random j <= i. Keys lie back to back,
      // key_len bytes each, so the byte range and the record number must move together or keys
      // would point at the wrong records. The fixed seed gives every iteration the same order to
      // sort.
      for (size_t i = t.size() - 1; i > 0; i--) {
        size_t j = rng() % (i + 1);
        std::swap_ranges(t.keys.begin() + i * t.key_len, t.keys.begin() + (i + 1) * t.key_len,
                         t.keys.begin() + j * t.key_len);
        std::swap(t.recnos[i], t.recnos[j]);
      }
    }
    state.ResumeTiming();
    // Leaf fill and sync are left at their defaults here, unlike in the other builds, so this time
    // is not directly comparable with theirs.
    cdx::build_cdx(path, tags, {.max_recno = RECORDS});
  }
  state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_Rebuild15Tags)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
