// Helpers shared by the index tests: scratch folders, the reference fixture, and a sorted
// in-memory model of a tag.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/cdx/cdx.h"
#include "engine/cdx/check.h"
#include "engine/error.h"

namespace cdxtest {

namespace fs = std::filesystem;
using Entry = std::pair<std::string, uint32_t>;
using Model = std::set<Entry>;

// A folder removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "cdxtest.XXXXXX").string();
    path_ = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

inline std::string fixture(const std::string& name) { return std::string(CDX_FIXTURE_DIR) + "/" + name; }

// Copies a read-only fixture into dir; returns the copy's path.
inline std::string copy_fixture(const TempDir& dir, const std::string& name) {
  std::string to = dir.file(name);
  fs::copy_file(fixture(name), to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
  return to;
}

// Tag orders listed by the reference engine: tag name -> record numbers top to bottom.
inline std::map<std::string, std::vector<uint32_t>> read_orders(const std::string& path) {
  std::map<std::string, std::vector<uint32_t>> out;
  std::ifstream in(path);
  std::string line, cur;
  while (std::getline(in, line)) {
    if (line.rfind("tag ", 0) == 0) {
      cur = line.substr(4, line.find(' ', 4) - 4);
      out[cur];
    } else if (!cur.empty() && !line.empty()) {
      out[cur].push_back(uint32_t(std::stoul(line)));
    }
  }
  return out;
}

// The key type of each tag of the reference file.
inline engine::cdx::KeyType fixture_type(const engine::cdx::TagInfo& t) {
  if (t.name == "GROSS") return engine::cdx::KeyType::Numeric;
  if (t.name == "HIRED") return engine::cdx::KeyType::Date;
  return engine::cdx::KeyType::Character;
}

inline engine::cdx::OpenOptions fixture_options(bool read_only = false) {
  engine::cdx::OpenOptions o;
  o.key_type = fixture_type;
  o.read_only = read_only;
  return o;
}

inline std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every entry of a tag in stored (ascending) order.
inline std::vector<Entry> scan(engine::cdx::Tag& t) {
  std::vector<Entry> out;
  auto c = t.cursor();
  bool desc = t.info().descending;
  for (bool ok = desc ? c.last() : c.first(); ok; ok = desc ? c.prev() : c.next())
    out.emplace_back(std::string(c.key()), c.recno());
  return out;
}

inline std::vector<Entry> model_vector(const Model& m) { return {m.begin(), m.end()}; }

inline void expect_consistent(engine::cdx::Cdx& cdx, bool strict = true) {
  engine::cdx::CheckOptions o;
  o.strict = strict;
  auto rep = engine::cdx::check_cdx(cdx, o);
  EXPECT_TRUE(rep.ok()) << rep.text();
}

}  // namespace cdxtest
