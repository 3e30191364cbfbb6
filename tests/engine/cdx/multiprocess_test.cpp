// Several processes change one index at once under the index lock; afterwards the file is
// consistent and holds exactly what all of them left.
#include <sys/wait.h>

#include <random>

#include "cdx_test_util.h"
#include "engine/cdx/build.h"

namespace cdx = engine::cdx;
using namespace cdxtest;

namespace {

constexpr int WORKERS = 4;
constexpr int OPS = 1000;

cdx::OpenOptions options(bool mapped = true) {
  cdx::OpenOptions o;
  o.use_mmap = mapped;
  o.key_type = [](const cdx::TagInfo& t) {
    return t.name == "AMOUNT" ? cdx::KeyType::Numeric : cdx::KeyType::Character;
  };
  return o;
}

// The work of one process, as a record write would do it: each step changes both tags of one
// record in one transaction.  With `f` null it only computes the models.
bool run_worker(int id, cdx::Cdx* f, Model& names, Model& amounts) {
  std::mt19937 rng(1000 + id);
  std::vector<uint32_t> live;
  std::map<uint32_t, std::pair<std::string, std::string>> keys;
  uint32_t next = uint32_t(id) * 100000 + 1;
  for (int op = 0; op < OPS; op++) {
    bool insert = live.empty() || rng() % 3 != 0;
    uint32_t rec;
    std::string name, amount;
    if (insert) {
      rec = next++;
      name = cdx::char_key("N" + std::to_string(rng() % 500), 30);  // shared with the others
      amount = cdx::numeric_key(double(int(rng() % 10000) - 5000));
    } else {
      size_t i = rng() % live.size();
      rec = live[i];
      live.erase(live.begin() + long(i));
      std::tie(name, amount) = keys[rec];
    }
    if (f) {
      cdx::WriteTxn w(*f);
      cdx::Tag* a = f->find_tag("NAME");
      cdx::Tag* b = f->find_tag("AMOUNT");
      bool ok = insert ? a->insert(name, rec) && b->insert(amount, rec)
                       : a->remove(name, rec) && b->remove(amount, rec);
      if (!ok) return false;
      w.commit();
      if (!f->find_tag("NAME")->contains(name, rec) == insert) return false;
    }
    if (insert) {
      live.push_back(rec);
      keys[rec] = {name, amount};
      names.emplace(name, rec);
      amounts.emplace(amount, rec);
    } else {
      names.erase({name, rec});
      amounts.erase({amount, rec});
    }
  }
  return true;
}

// A reader walking a tag while the writers work: every walk is in order and no change in
// progress is ever taken for damage.  Returns the number of walks, or -1.
int run_reader(const std::string& path, const std::string& stop_file, bool mapped) {
  auto f = cdx::Cdx::open(path, options(mapped));
  cdx::Tag* t = f->find_tag(mapped ? "NAME" : "AMOUNT");
  int walks = 0;
  while (walks < 2 || !fs::exists(stop_file)) {
    auto c = t->cursor();
    std::string last_key;
    uint32_t last_rec = 0;
    for (bool ok = c.first(); ok; ok = c.next()) {
      std::string k(c.key());
      if (!last_key.empty() && (k < last_key || (k == last_key && c.recno() <= last_rec))) return -1;
      last_key = k;
      last_rec = c.recno();
    }
    // A seek lands on an entry at or after its key.
    if (c.seek(last_key.substr(0, 3)) && std::string(c.key()).compare(0, 3, last_key, 0, 3) != 0) return -1;
    walks++;
  }
  return walks;
}

TEST(CdxProcesses, ConcurrentWritersUnderTheIndexLock) {
  TempDir dir;
  std::string path = dir.file("SHARED.CDX");
  std::vector<cdx::BuildTag> tags;
  tags.emplace_back(engine::TagSpec{"NAME", "UPPER(NAME)", "", false, false}, 30, cdx::KeyType::Character);
  tags.emplace_back(engine::TagSpec{"AMOUNT", "AMOUNT", "", false, false}, 8, cdx::KeyType::Numeric);
  Model names, amounts;
  for (uint32_t r = 1; r <= 3000; r++) {  // an existing index to work in
    std::string n = cdx::char_key("N" + std::to_string(r % 500), 30);
    std::string a = cdx::numeric_key(double(r % 777));
    tags[0].add(n, r);
    tags[1].add(a, r);
    names.emplace(n, r);
    amounts.emplace(a, r);
  }
  cdx::build_cdx(path, tags, {.leaf_fill = 1.0, .sync = false});

  std::vector<pid_t> pids;
  for (int id = 1; id <= WORKERS; id++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 1;
      try {
        auto f = cdx::Cdx::open(path, options(id % 2 == 0));  // both ways of writing at once
        Model n, a;
        code = run_worker(id, f.get(), n, a) ? 0 : 2;
      } catch (const std::exception& e) {
        fprintf(stderr, "worker %d: %s\n", id, e.what());
        code = 3;
      }
      _exit(code);
    }
    pids.push_back(pid);
  }
  std::string stop = dir.file("STOP");
  std::vector<pid_t> readers;
  for (int id = 0; id < 2; id++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 1;
      try {
        code = run_reader(path, stop, id == 0) > 0 ? 0 : 2;
      } catch (const std::exception& e) {
        fprintf(stderr, "reader %d: %s\n", id, e.what());
        code = 3;
      }
      _exit(code);
    }
    readers.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  std::ofstream(stop).put('x');
  for (pid_t pid : readers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reader status " << status;
  }
  for (int id = 1; id <= WORKERS; id++) {
    Model n, a;
    run_worker(id, nullptr, n, a);
    names.insert(n.begin(), n.end());
    amounts.insert(a.begin(), a.end());
  }
  auto f = cdx::Cdx::open(path, options());
  expect_consistent(*f);
  EXPECT_EQ(scan(*f->find_tag("NAME")), model_vector(names));
  EXPECT_EQ(scan(*f->find_tag("AMOUNT")), model_vector(amounts));
  EXPECT_EQ(f->version(), uint32_t(WORKERS * OPS));
}

}  // namespace
