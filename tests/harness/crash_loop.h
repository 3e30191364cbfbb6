// Crash tests of a page program. The request runs killed after each of its writes in turn
// (the engine's fault point: PORTAL_FAULT=kill, PORTAL_FAULT_AFTER=N, N = 0, 1, ... until
// the request gets through), then with the disk full from each of those writes on
// (PORTAL_FAULT=nospace). After each, `portal-dbf check --strict` passes on the table, which
// holds the records it held before the request or the records the request leaves, never
// something between; and the same request then goes through, nobody having deleted or
// mended anything.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/workspace.h"
#include "tests/harness/cgi_harness.h"

namespace harness {

using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A table as a request left it: whether it exists, and every record (deletion flag first).
struct TableState {
  bool exists = false;
  std::vector<std::string> records;
  bool operator==(const TableState&) const = default;
};

inline std::string describe(const TableState& s) {
  if (!s.exists) return "no table";
  std::string out = std::to_string(s.records.size()) + " records";
  for (const std::string& r : s.records) out += "\n  [" + r.substr(0, 60) + "]";
  return out;
}

// The table `path` (empty: there is none) checked by the independent checker `checker`
// (which, like every reader, first rolls back what a killed program left), then read
// record by record with `ws`: the deletion flag and the `fields` (the ones the change under
// test writes; the whole record when none are named: a request may make other changes of
// its own, such as the grid's gross of each row).
inline TableState table_state(engine::Workspace& ws, const std::string& path,
                              const std::vector<std::string>& fields, const std::string& checker) {
  TableState s;
  if (path.empty()) return s;
  s.exists = true;
  ProcessResult check = run_program(checker, {"check", path, "--strict"});
  EXPECT_EQ(check.exit_status, 0) << path << ":\n" << check.stdout_text << check.stderr_text;
  ws.settings.deleted_hidden = false;
  engine::Table& t = ws[ws.open(path)];
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    t.go_to(r);
    if (fields.empty()) {
      s.records.emplace_back(t.record());
      continue;
    }
    std::string rec(1, t.deleted() ? '*' : ' ');
    for (const std::string& f : fields) rec += t.get_string(f) + "|";
    s.records.push_back(rec);
  }
  return s;
}

struct CrashCase {
  std::string name;                                 // for the figures printed at the end
  std::function<void()> restore;                    // the data as it was before the request
  std::function<CgiResult(const EnvChanges&)> run;  // the request, with these environment changes
  std::function<TableState()> state;                // the table the request changes, as it stands
};

// See the top of the file. A table that did not exist before may also be left empty.
inline void crash_everywhere(const CrashCase& c) {
  auto before_or_empty = [](const TableState& s, const TableState& before) {
    return s == before || (!before.exists && s.exists && s.records.empty());
  };
  c.restore();
  const TableState before = c.state();
  CgiResult clean = c.run({});
  ASSERT_EQ(clean.exit_status, 0) << clean.stderr_text;
  const TableState after = c.state();
  ASSERT_NE(before, after) << "the request changes nothing";

  long writes = 0;
  for (;; ++writes) {
    ASSERT_LT(writes, 5000);
    c.restore();
    CgiResult r = c.run({{"PORTAL_FAULT", "kill"}, {"PORTAL_FAULT_AFTER", std::to_string(writes)}});
    if (r.term_signal == 0) {
      ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
      break;  // it got through: it makes fewer writes than that
    }
    TableState s = c.state();
    ASSERT_TRUE(before_or_empty(s, before) || s == after)
        << "killed at write " << writes + 1 << ":\n"
        << describe(s) << "\nbefore: " << describe(before) << "\nafter: " << describe(after);
    CgiResult again = c.run({});
    ASSERT_EQ(again.exit_status, 0) << again.stderr_text;
    ASSERT_EQ(c.state(), after) << "the request after a kill at write " << writes + 1;
  }
  ASSERT_GT(writes, 0);

  for (long k = 0; k < writes; ++k) {
    c.restore();
    CgiResult r = c.run({{"PORTAL_FAULT", "nospace"}, {"PORTAL_FAULT_AFTER", std::to_string(k)}});
    ASSERT_EQ(r.exit_status, 0) << "the disk full from write " << k + 1 << ": " << r.stderr_text;
    TableState s = c.state();
    ASSERT_TRUE(before_or_empty(s, before) || s == after) << "the disk full from write " << k + 1 << ":\n"
                                                          << describe(s);
    // Space again: the same request goes through.
    CgiResult again = c.run({});
    ASSERT_EQ(again.exit_status, 0) << again.stderr_text;
    ASSERT_EQ(c.state(), after) << "the request after the disk was full from write " << k + 1;
  }
  std::printf("%s: killed and out of space at each of %ld writes\n", c.name.c_str(), writes);
}

}  // namespace harness
