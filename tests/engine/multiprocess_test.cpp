// Several processes on one table: record locks, appends, share modes, a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "common/locking.h"
#include "engine/cdx_index.h"
#include "engine/error.h"
#include "engine/locks.h"
#include "engine/workspace.h"
#include "tests/engine/temp_dir.h"

using engine::Area;
using engine::OpenMode;
using engine::Value;

namespace {

// A one-way pipe for "go on" messages between parent and child.
class Channel {
 public:
  Channel() { EXPECT_EQ(::pipe(fd_), 0); }
  ~Channel() {
    ::close(fd_[0]);
    ::close(fd_[1]);
  }
  void send(char c = '.') { EXPECT_EQ(::write(fd_[1], &c, 1), 1); }
  char receive() {
    char c = 0;
    return ::read(fd_[0], &c, 1) == 1 ? c : 0;
  }

 private:
  int fd_[2];
};

// Runs `body` in a child process; its return value is the exit code.
pid_t spawn(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int rc = 0;
    try {
      rc = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "process %d: %s\n", static_cast<int>(::getpid()), e.what());
      rc = 99;
    } catch (...) {
      rc = 99;
    }
    ::_exit(rc);
  }
  return pid;
}

int exit_code(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Processes in a tight loop keep the locks busy nearly all the time, and on a loaded
// machine a holder can stall for seconds; what the tests that use this check is that
// nothing is lost or doubled, so a process keeps trying, for up to a minute. (The library
// routines wait three seconds once per handle: after a wait for a record that was not
// won, they make one attempt per call, so the retrying is done here.)
bool persist(const std::function<bool()>& attempt) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!attempt()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

const engine::Layout kLayout = {{"PROC", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"TOTAL", 'N', 8, 0}};

class MultiProcessTest : public ::testing::Test {
 protected:
  MultiProcessTest() {
    settings.default_folder = dir.path();
    engine::Workspace ws(settings);
    ws.create("shared", kLayout);
  }

  // A fresh workspace for one process.
  std::unique_ptr<engine::Workspace> workspace() { return std::make_unique<engine::Workspace>(settings); }

  enginetest::TempDir dir;
  engine::Settings settings;
};

TEST_F(MultiProcessTest, ARecordLockIsWonOnALaterRetryOrLostAfterThreeSeconds) {
  {
    auto ws = workspace();
    Area a = ws->open("shared");
    ASSERT_TRUE(ws->append_blank(a));
  }
  Channel locked, release;
  pid_t child = spawn([&] {
    auto ws = workspace();
    Area a = ws->open("shared");
    (*ws)[a].go_top();
    if (!(*ws)[a].lock_record()) return 1;
    locked.send();
    release.receive();  // holds the lock until told
    return 0;
  });
  ASSERT_EQ(locked.receive(), '.');

  auto ws = workspace();
  Area a = ws->open("shared");
  (*ws)[a].go_top();
  int sleeps = 0;
  // The other process lets go during the second wait: the third attempt wins.
  bool ok = common::lock_record(*ws, 3, a, [&](double s) {
    if (++sleeps == 2) {
      release.send();
      exit_code(child);
    }
    common::sleep_seconds(s);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(sleeps, 2);
  ws->close_all();

  // Held for longer than three seconds: six attempts, half a second apart, then false.
  child = spawn([&] {
    auto cws = workspace();
    Area ca = cws->open("shared");
    (*cws)[ca].go_top();
    if (!(*cws)[ca].lock_record()) return 1;
    locked.send();
    release.receive();
    return 0;
  });
  ASSERT_EQ(locked.receive(), '.');
  a = ws->open("shared");
  (*ws)[a].go_top();
  sleeps = 0;
  double waited = 0;
  ok = common::lock_record(*ws, 3, a, [&](double s) {
    ++sleeps;
    waited += s;
    common::sleep_seconds(s);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(sleeps, 6);
  EXPECT_DOUBLE_EQ(waited, 3.0);
  release.send();
  EXPECT_EQ(exit_code(child), 0);
  EXPECT_TRUE((*ws)[a].lock_record());
}

TEST_F(MultiProcessTest, AnAppendWaitsForAnotherProcesssAppendLock) {
  Channel held, release;
  pid_t child = spawn([&] {
    int fd = ::open((dir / "shared.dbf").c_str(), O_RDWR);
    if (!engine::try_lock(fd, engine::append_lock(settings.locks), true, "shared")) return 1;
    held.send();
    release.receive();
    return 0;
  });
  ASSERT_EQ(held.receive(), '.');
  auto ws = workspace();
  Area a = ws->open("shared");
  int sleeps = 0;
  bool ok = common::record_add(*ws, 3, a, [&](double s) {
    EXPECT_TRUE(ws->neterr());  // each refusal shows as the network-error flag
    if (++sleeps == 1) {
      release.send();
      exit_code(child);
    }
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(sleeps, 1);
  EXPECT_FALSE(ws->neterr());
  EXPECT_EQ((*ws)[a].recno(), 1u);
  EXPECT_TRUE((*ws)[a].is_locked(1));
}

TEST_F(MultiProcessTest, EightProcessesAppendAndUpdateAndEveryRecordArrivesOnce) {
  {
    auto ws = workspace();
    Area a = ws->open("shared");
    ASSERT_TRUE(ws->append_blank(a));  // record 1 holds the running total
    (*ws)[a].put("TOTAL", Value(0));
  }
  constexpr int kProcs = 8, kEach = 300;
  std::vector<pid_t> kids;
  for (int p = 1; p <= kProcs; ++p) {
    kids.push_back(spawn([&, p] {
      auto ws = workspace();
      Area a = ws->open("shared");
      engine::Table& t = (*ws)[a];
      for (int i = 0; i < kEach; ++i) {
        if (!persist([&] { return common::record_add(*ws, 3, a); })) return 2;
        t.put("PROC", Value(p));
        t.put("SEQ", Value(i));
        t.unlock_all();
        // Every append also bumps the shared total under its record lock; the lock
        // rereads the record, so no increment is lost.
        t.go_to(1);
        if (!persist([&] { return common::lock_record(*ws, 3, a); })) return 3;
        t.put("TOTAL", Value(t.get_number("TOTAL") + engine::Decimal(1)));
        t.unlock_all();
      }
      return 0;
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(exit_code(k), 0);

  auto ws = workspace();
  engine::Table& t = (*ws)[ws->open("shared")];
  EXPECT_EQ(t.reccount(), 1u + kProcs * kEach);
  t.go_to(1);
  EXPECT_EQ(t.get_number("TOTAL"), engine::Decimal(kProcs * kEach));
  std::set<std::pair<long long, long long>> seen;
  for (t.go_to(2); !t.eof(); t.skip())
    EXPECT_TRUE(seen.insert({t.get_number("PROC").to_int(), t.get_number("SEQ").to_int()}).second)
        << "record " << t.recno() << " twice";
  EXPECT_EQ(seen.size(), static_cast<size_t>(kProcs * kEach));
}

TEST_F(MultiProcessTest, AProcessKilledWhileAppendingLeavesAReadableTable) {
  uint32_t checked = 0;  // records checked in earlier rounds
  for (int round = 0; round < 4; ++round) {
    Channel started;
    pid_t child = spawn([&] {
      auto ws = workspace();
      Area a = ws->open("shared");
      engine::Table& t = (*ws)[a];
      started.send();
      while (true) {
        if (!ws->append_blank(a)) continue;
        t.put("SEQ", Value(static_cast<long long>(t.recno())));
        t.unlock_all();
      }
      return 0;
    });
    ASSERT_EQ(started.receive(), '.');
    ::usleep(20000 + round * 15000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    auto ws = workspace();
    Area a = ws->open("shared");
    engine::Table& t = (*ws)[a];
    uint32_t n = t.reccount();
    EXPECT_GT(n, 0u);
    std::string bytes = enginetest::read_file(t.path());
    EXPECT_GE(bytes.size(), 32 + 32 * 3 + 1 + size_t(n) * t.record_len() + 1);
    uint32_t seen = 0;
    for (t.go_top(); !t.eof(); t.skip()) {
      ++seen;
      long long seq = t.get_number("SEQ").to_int();
      // The last record may have been appended but not yet written.
      if (t.recno() > checked)
        EXPECT_TRUE(seq == t.recno() || (seq == 0 && t.recno() == n))
            << "record " << t.recno() << " holds " << seq;
    }
    EXPECT_EQ(seen, n);
    ASSERT_TRUE(ws->append_blank(a));
    EXPECT_EQ(t.recno(), n + 1);
    t.put("SEQ", Value(static_cast<long long>(n + 1)));
    checked = n + 1;
  }
}

TEST_F(MultiProcessTest, ExclusiveAndSharedOpensRefuseEachOtherAcrossProcesses) {
  for (OpenMode theirs : {OpenMode::Shared, OpenMode::Exclusive}) {
    Channel opened, release;
    pid_t child = spawn([&] {
      auto ws = workspace();
      if (!ws->open("shared", "", theirs)) return 1;
      opened.send();
      release.receive();
      return 0;
    });
    ASSERT_EQ(opened.receive(), '.');
    auto ws = workspace();
    OpenMode mine = theirs == OpenMode::Shared ? OpenMode::Exclusive : OpenMode::Shared;
    EXPECT_FALSE(ws->open("shared", "", mine));
    EXPECT_TRUE(ws->neterr());
    release.send();
    EXPECT_EQ(exit_code(child), 0);
    EXPECT_TRUE(ws->open("shared", "", mine));
    EXPECT_FALSE(ws->neterr());
  }
}

// Several processes append to and rewrite one table with its compound index at once (keys
// move, records are deleted and recalled); afterwards every tag holds what a rebuild from the
// records would, and an independent reader reads the table.
TEST_F(MultiProcessTest, ProcessesWritingOneIndexedTableLeaveEveryTagRight) {
  const engine::Layout layout = {
      {"PROC", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"NAME", 'C', 24, 0}, {"AMT", 'N', 8, 2}};
  {
    engine::Workspace ws(settings);
    ws.create("indexed", layout);
    Area a = ws.open("indexed", "", OpenMode::Exclusive);
    engine::Table& t = ws[a];
    t.create_tag({"names", "UPPER(NAME)", "", false, false});
    t.create_tag({"proc_seq", "STR(PROC,2)+STR(SEQ,6)", "!DELETED()", false, false});
    t.create_tag({"amt", "AMT", "", true, false});
    t.create_tag({"uniq", "LEFT(NAME,3)", "", false, true});
    t.create_tag({"long", "NAME+NAME+NAME+STR(SEQ,6)", "AMT > 0", false, false});
  }
  constexpr int kProcs = 6, kEach = 120;
  std::vector<pid_t> kids;
  for (int p = 1; p <= kProcs; ++p) {
    kids.push_back(spawn([&, p] {
      std::mt19937 rng(static_cast<unsigned>(p));
      auto ws = workspace();
      Area a = ws->open("indexed");
      if (!a) return 1;
      engine::Table& t = (*ws)[a];
      auto name = [&] {
        return std::string("N") + std::to_string(rng() % 40) + "-" + std::to_string(rng() % 1000);
      };
      for (int i = 0; i < kEach; ++i) {
        if (!persist([&] { return common::record_add(*ws, 3, a); })) return 2;
        t.put("PROC", Value(p));
        t.put("SEQ", Value(i));
        t.put("NAME", Value(name()));
        t.put("AMT", Value(engine::Decimal::from_units(static_cast<long long>(rng() % 2000) - 500, 2)));
        t.unlock_all();
        // Another record, perhaps another process's, gets a new name or amount, or is
        // deleted or recalled.
        t.go_to(1 + static_cast<uint32_t>(rng() % t.reccount()));
        if (!persist([&] { return common::lock_record(*ws, 3, a); })) return 3;
        switch (rng() % 4) {
          case 0:
            t.put("NAME", Value(name()));
            break;
          case 1:
            t.put("AMT", Value(engine::Decimal::from_units(static_cast<long long>(rng() % 2000) - 500, 2)));
            break;
          case 2:
            t.delete_record();
            break;
          default:
            t.recall();
            break;
        }
        t.unlock_all();
      }
      return 0;
    }));
  }
  for (pid_t k : kids) EXPECT_EQ(exit_code(k), 0);

  std::string path = std::string(dir.path()) + "/indexed.dbf";
  engine::IndexAudit audit = engine::audit_index(path, settings, true);
  EXPECT_TRUE(audit.ok()) << audit.text();
  ASSERT_EQ(audit.tags.size(), 5u);
  for (const auto& tag : audit.tags) EXPECT_EQ(tag.keys, tag.expected) << tag.info.name;

  engine::Settings all = settings;
  all.deleted_hidden = false;
  engine::Workspace ws(all);
  engine::Table& t = ws[ws.open("indexed")];
  EXPECT_EQ(t.reccount(), static_cast<uint32_t>(kProcs * kEach));
  ASSERT_TRUE(t.set_order("proc_seq"));
  std::set<std::pair<long long, long long>> seen;
  for (t.go_top(); !t.eof(); t.skip()) {
    EXPECT_FALSE(t.deleted());
    seen.insert({t.get_number("PROC").to_int(), t.get_number("SEQ").to_int()});
  }
  EXPECT_EQ(seen.size(), audit.tags[1].keys);

  if (::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0) {
    std::string cmd =
        "/usr/bin/python3 -c \"import dbfread,sys; t=dbfread.DBF(sys.argv[1], load=True, "
        "ignore_missing_memofile=True); print(len(t.records)+len(t.deleted))\" " +
        path;
    FILE* f = ::popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[64] = {0};
    ASSERT_NE(::fgets(buf, sizeof buf, f), nullptr);
    ::pclose(f);
    EXPECT_EQ(std::stoul(buf), static_cast<unsigned long>(kProcs * kEach));
  }
}

}  // namespace

// The desktop side's engine, in the FoxPro-compatible scheme, locks record n of a table
// without a structural index at 0x40000000 + header length + (n - 1) x record length, and of
// a table with one at 0x7FFFFFFE - n. Its locks are stood in for by classic POSIX locks
// taken at those offsets, computed here from the file's own header, in another process:
// each side must be refused the record the other holds, and only that record.
class DesktopLocks : public MultiProcessTest {
 protected:
  // A table of three records, with a structural index or without.
  std::string make_table(bool indexed) {
    const std::string name = indexed ? "withcdx" : "plain";
    engine::Workspace ws(settings);
    ws.create(name, kLayout);
    Area a = ws.open(name, "", OpenMode::Exclusive);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ws.append_blank(a));
    if (indexed) ws[a].create_tag({"seq", "SEQ", "", false, false});
    return dir / (name + ".dbf");
  }

  // Where the desktop side locks record n of this file.
  static uint64_t desktop_offset(const std::string& path, bool indexed, uint32_t n) {
    std::string h = enginetest::read_file(path).substr(0, 12);
    uint64_t header = uint8_t(h[8]) | uint8_t(h[9]) << 8, record = uint8_t(h[10]) | uint8_t(h[11]) << 8;
    return indexed ? 0x7FFFFFFEu - n : 0x40000000u + header + (n - 1) * record;
  }

  // One attempt at a classic lock (or unlock) of `len` bytes at `at`, as another program
  // takes it.
  static bool desktop_lock(int fd, uint64_t at, uint64_t len = 1, short type = F_WRLCK) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(at);
    fl.l_len = static_cast<off_t>(len);
    return ::fcntl(fd, F_SETLK, &fl) == 0;
  }
  // Which of records 1..3 the desktop side could lock now (another process asks).
  std::vector<bool> desktop_could_lock(const std::string& path, bool indexed) {
    Channel answer;
    pid_t child = spawn([&] {
      int fd = ::open(path.c_str(), O_RDWR);
      for (uint32_t n = 1; n <= 3; ++n) {
        bool ok = desktop_lock(fd, desktop_offset(path, indexed, n));
        if (ok) desktop_lock(fd, desktop_offset(path, indexed, n), 1, F_UNLCK);
        answer.send(ok ? 'y' : 'n');
      }
      return 0;
    });
    std::vector<bool> r;
    for (int n = 1; n <= 3; ++n) r.push_back(answer.receive() == 'y');
    EXPECT_EQ(exit_code(child), 0);
    return r;
  }

  // Another process that takes a lock with `take` and holds it until let_go().
  pid_t holder(const std::function<bool()>& take) {
    pid_t pid = spawn([&] {
      if (!take()) return 1;
      held_.send();
      release_.receive();
      return 0;
    });
    EXPECT_EQ(held_.receive(), '.');
    return pid;
  }
  void let_go(pid_t pid) {
    release_.send();
    EXPECT_EQ(exit_code(pid), 0);
  }
  // The portal's lock in another process.
  pid_t portal_holder(const std::string& path, const std::function<bool(engine::Table&)>& take) {
    return holder([&] {
      engine::Workspace* ws = workspace().release();  // open until the process ends
      return take((*ws)[ws->open(path)]);
    });
  }
  // The desktop side's lock of `len` bytes at `at` in another process.
  pid_t desktop_holder(const std::string& path, uint64_t at, uint64_t len = 1) {
    return holder([&] { return desktop_lock(::open(path.c_str(), O_RDWR), at, len); });
  }

  Channel held_, release_;
};

TEST_F(DesktopLocks, ARecordHeldOnEitherSideIsRefusedToTheOther) {
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "with a structural index" : "without an index");
    const std::string path = make_table(indexed);

    // The desktop side holds record 2: the portal is refused it, and only it.
    pid_t desktop = desktop_holder(path, desktop_offset(path, indexed, 2));
    {
      auto ws = workspace();
      engine::Table& t = (*ws)[ws->open(path)];
      EXPECT_FALSE(t.lock_record(2));
      EXPECT_TRUE(t.met_held_record(2));
      EXPECT_FALSE(t.met_held_table());  // one record, not the table
      EXPECT_TRUE(t.lock_record(1));
      EXPECT_TRUE(t.lock_record(3));
    }
    let_go(desktop);

    // The portal holds record 2: the desktop side is refused it, and only it.
    pid_t portal = portal_holder(path, [](engine::Table& t) { return t.lock_record(2); });
    EXPECT_EQ(desktop_could_lock(path, indexed), (std::vector<bool>{true, false, true}));
    let_go(portal);
    EXPECT_EQ(desktop_could_lock(path, indexed), (std::vector<bool>{true, true, true}));
  }
}

// The system reports the locks of one program that lie side by side as one range: in an
// indexed table records n and n + 1 lock neighbouring bytes, and record 1's byte lies beside
// the append lock. Another program that holds such a run holds those records, not the
// table: a request that meets it waits for the record, as for any held record (not one
// attempt, as for a table held as a whole), and gets the others.
TEST_F(DesktopLocks, ARunOfRecordsHeldSideBySideIsThoseRecordsNotTheTable) {
  const std::string path = make_table(true);
  // Records 1 and 2, and the append lock of a batch that appends (beside record 1).
  pid_t portal = portal_holder(path, [](engine::Table& t) {
    if (!t.lock_record(1) || !t.lock_record(2)) return false;
    new engine::Table::Batch(t);  // open until the process ends
    return t.append_blank();
  });
  {
    auto ws = workspace();
    engine::Table& t = (*ws)[ws->open(path)];
    for (uint32_t n : {2u, 1u}) {
      EXPECT_FALSE(t.lock_record(n)) << n;
      EXPECT_TRUE(t.met_held_record(n)) << n;
      EXPECT_FALSE(t.met_held_table()) << n;
    }
    EXPECT_TRUE(t.lock_record(3));
    EXPECT_FALSE(t.lock_file());
    EXPECT_FALSE(t.met_held_table());
  }
  let_go(portal);
}

TEST_F(DesktopLocks, AFileLockRefusesEveryRecordLock) {
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "with a structural index" : "without an index");
    const std::string path = make_table(indexed);

    // The portal's file lock: the desktop side gets no record, nor the append lock (the
    // header byte at 0x7FFFFFFE), nor the lock of a record the table may still grow to.
    pid_t portal = portal_holder(path, [](engine::Table& t) { return t.lock_file(); });
    EXPECT_EQ(desktop_could_lock(path, indexed), (std::vector<bool>{false, false, false}));
    {
      int fd = ::open(path.c_str(), O_RDWR);
      EXPECT_FALSE(desktop_lock(fd, 0x7FFFFFFE));
      EXPECT_FALSE(desktop_lock(fd, desktop_offset(path, indexed, 100000)));
      ::close(fd);
    }
    // ... and a second portal process none either, which it tells from one held record.
    {
      auto ws = workspace();
      engine::Table& t = (*ws)[ws->open(path)];
      for (uint32_t n = 1; n <= 3; ++n) EXPECT_FALSE(t.lock_record(n)) << n;
      EXPECT_TRUE(t.met_held_table());
      EXPECT_FALSE(ws->append_blank(ws->selected()));
    }
    let_go(portal);

    // The desktop side's file lock, over the whole range its record locks use: the portal
    // gets no record and knows the table is held as a whole.
    const uint64_t from = indexed ? desktop_offset(path, true, 100000) : 0x40000000u;
    const uint64_t to = indexed ? 0x7FFFFFFFu : desktop_offset(path, false, 100000) + 1;
    pid_t desktop = desktop_holder(path, from, to - from);
    {
      auto ws = workspace();
      engine::Table& t = (*ws)[ws->open(path)];
      for (uint32_t n = 1; n <= 3; ++n) EXPECT_FALSE(t.lock_record(n)) << n;
      EXPECT_TRUE(t.met_held_table());
      EXPECT_FALSE(t.met_held_record(1));
    }
    let_go(desktop);
  }
}
