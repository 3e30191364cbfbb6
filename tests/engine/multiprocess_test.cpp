// Several processes on one table: record locks, appends, share modes, a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <set>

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
      // Eight processes in a tight loop keep the append lock busy nearly all the
      // time, so a half-second poll can lose several rounds in a row; what this
      // checks is that nothing is lost or doubled, so a process keeps trying.
      auto persist = [](auto attempt) {
        for (int round = 0; round < 20; ++round)
          if (attempt()) return true;
        return false;
      };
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
      auto persist = [](auto attempt) {
        for (int round = 0; round < 20; ++round)
          if (attempt()) return true;
        return false;
      };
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
