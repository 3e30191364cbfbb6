// An index driver that keeps its tags in memory, for testing the table's side of
// the index contract (engine/index.h) without any file format. Entries are kept
// sorted in tag order; the "file" lives as long as the driver, keyed by table path.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/index.h"

namespace enginetest {

using engine::IndexEntry;
using engine::Key;
using engine::TagInfo;

// A sorted list of entries that a test can inspect directly. The two counters show how many single
// changes the table has made.
class MemoryTag : public engine::Tag {
 public:
  explicit MemoryTag(TagInfo info) : info_(std::move(info)) {}
  const TagInfo& info() const override { return info_; }

  // Tag order: by key, then by record number; a descending tag reverses both.
  bool before(const Key& a, uint32_t ra, const Key& b, uint32_t rb) const {
    int c = engine::compare_keys(a, b, false);
    // Equal keys are ordered by record number, so each entry has one definite place even among
    // duplicates.
    if (c == 0) c = ra < rb ? -1 : ra > rb ? 1 : 0;
    // Turning the sign around after the tie-break reverses both parts: in a descending tag, record
    // 9 comes before record 4 under the same key.
    return info_.descending ? c > 0 : c < 0;
  }
  // Negative when the key lies before the bound in tag order. In a descending tag 5 comes before
  // 3, so the comparison's positive result is negated.
  int ord(const Key& key, const Key& bound) const {
    int c = engine::compare_keys(key, bound, true);
    return info_.descending ? -c : c;
  }

  void insert(const Key& key, uint32_t recno) override {
    // Character keys must arrive at the tag's full length; throwing here exposes a table that
    // forgets to pad or cut them.
    if (key.type == engine::Type::Char && static_cast<int>(key.chars.size()) != info_.key_len)
      throw std::logic_error("key of the wrong length handed to the index");
    // The binary search relies on the entries being sorted by this same before(), so insert and
    // replace must not differ in their order.
    auto it = std::lower_bound(
        entries.begin(), entries.end(), IndexEntry{key, recno},
        [&](const IndexEntry& a, const IndexEntry& b) { return before(a.key, a.recno, b.key, b.recno); });
    entries.insert(it, IndexEntry{key, recno});
    ++inserts;
  }
  // Both the key and the record number must match. A table that passes a wrong old key after a
  // change gets an exception instead of a stale entry left behind.
  void remove(const Key& key, uint32_t recno) override {
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->recno == recno && engine::compare_keys(it->key, key, false) == 0) {
        // Erasing invalidates the iterator, so the function returns without going round the loop
        // again.
        entries.erase(it);
        ++removes;
        return;
      }
    throw std::logic_error("removing an entry the index does not hold");
  }
  // Takes entries in any order and sorts them in one go. The counters are left alone, so a rebuild
  // does not look like single inserts.
  void replace(std::vector<IndexEntry> all) {
    std::stable_sort(all.begin(), all.end(), [&](const IndexEntry& a, const IndexEntry& b) {
      return before(a.key, a.recno, b.key, b.recno);
    });
    entries = std::move(all);
  }
  // Defined below, because it needs the complete MemoryCursor.
  std::unique_ptr<engine::OrderCursor> cursor() override;

  std::vector<IndexEntry> entries;
  int inserts = 0, removes = 0;

 private:
  TagInfo info_;
};

// Holds a position in the tag's live list, not a copy: an insert or remove before that position
// shifts which entry it stands on. The tag must outlive the cursor.
class MemoryCursor : public engine::OrderCursor {
 public:
  explicit MemoryCursor(MemoryTag& t) : t_(t) {}
  bool first() override { return at(0); }
  // In an empty tag this asks for position -1, and at() answers false.
  bool last() override { return at(static_cast<long>(t_.entries.size()) - 1); }
  bool next() override { return at(pos_ + 1); }
  bool prev() override { return at(pos_ - 1); }
  // Stops at the first entry that is not before the key. With keys 10, 20, 20, 30, seeking 20
  // gives position 1 and seeking 25 gives position 3.
  bool seek(const Key& k) override {
    for (size_t i = 0; i < t_.entries.size(); ++i)
      if (t_.ord(t_.entries[i].key, k) >= 0) return at(static_cast<long>(i));
    return at(-1);
  }
  // The counterpart from the other end: the last entry not after the key. With the same keys, 20
  // gives position 2, and so does 25.
  bool seek_last(const Key& k) override {
    for (long i = static_cast<long>(t_.entries.size()) - 1; i >= 0; --i)
      if (t_.ord(t_.entries[i].key, k) <= 0) return at(i);
    return at(-1);
  }
  bool find(const Key& k, uint32_t recno) override {
    for (size_t i = 0; i < t_.entries.size(); ++i)
      if (t_.entries[i].recno == recno && engine::compare_keys(t_.entries[i].key, k, false) == 0)
        return at(static_cast<long>(i));
    return at(-1);
  }
  // The checked access throws when the cursor is not on an entry, since -1 becomes a huge index.
  const Key& key() const override { return t_.entries.at(pos_).key; }
  uint32_t recno() const override { return t_.entries.at(pos_).recno; }

 private:
  // The position is stored even when it is out of range. After next() runs off the end, one prev()
  // is back on the last entry.
  bool at(long i) {
    pos_ = i;
    return i >= 0 && i < static_cast<long>(t_.entries.size());
  }
  MemoryTag& t_;
  long pos_ = -1;
};

inline std::unique_ptr<engine::OrderCursor> MemoryTag::cursor() {
  return std::make_unique<MemoryCursor>(*this);
}

// Belongs to the driver, so the tags survive closing the index file. They are held by pointer, so
// references to them stay valid when the list grows.
struct MemoryStore {
  std::vector<std::unique_ptr<MemoryTag>> tags;
  int updates = 0;
  bool in_update = false;
};

class MemoryIndexFile : public engine::IndexFile {
 public:
  MemoryIndexFile(std::string path, MemoryStore& store) : path_(std::move(path)), s_(store) {}
  const std::string& path() const override { return path_; }
  size_t tag_count() const override { return s_.tags.size(); }
  engine::Tag& tag(size_t i) override { return *s_.tags.at(i); }
  // A tag of the same name is replaced in its old place. The old object is destroyed, so
  // references and cursors to it must not be used afterwards.
  engine::Tag& create_tag(const TagInfo& info) override {
    for (auto& t : s_.tags)
      if (t->info().name == info.name) {
        t = std::make_unique<MemoryTag>(info);
        return *t;
      }
    s_.tags.push_back(std::make_unique<MemoryTag>(info));
    return *s_.tags.back();
  }
  void rebuild(engine::Tag& tag, std::vector<IndexEntry> entries) override {
    static_cast<MemoryTag&>(tag).replace(std::move(entries));
  }
  // Updates must come in pairs and may not nest; a table that breaks this gets an exception, and
  // only completed pairs are counted.
  void begin_update() override {
    if (s_.in_update) throw std::logic_error("nested index update");
    s_.in_update = true;
  }
  void end_update() override {
    if (!s_.in_update) throw std::logic_error("end_update without begin_update");
    s_.in_update = false;
    ++s_.updates;
  }

 private:
  std::string path_;
  MemoryStore& s_;
};

class MemoryIndexDriver : public engine::IndexDriver {
 public:
  // Returns null for a table that has had no index created, which is how the table learns that
  // there is none.
  std::unique_ptr<engine::IndexFile> open(const std::string& dbf, bool, const engine::Settings&) override {
    auto it = stores.find(dbf);
    if (it == stores.end()) return nullptr;
    return std::make_unique<MemoryIndexFile>(dbf, it->second);
  }
  // Looking up the path adds an empty store if there is none; an existing one is kept with its
  // tags.
  std::unique_ptr<engine::IndexFile> create(const std::string& dbf, const engine::Settings&) override {
    return std::make_unique<MemoryIndexFile>(dbf, stores[dbf]);
  }
  MemoryTag& tag(const std::string& dbf, const std::string& name) {
    for (auto& t : stores.at(dbf).tags)
      if (t->info().name == name) return *t;
    throw std::out_of_range(name);
  }
  // Files keep a reference to their store. A map does not move its elements, so adding other
  // tables leaves those references valid, but the driver has to outlive the files.
  std::map<std::string, MemoryStore> stores;
};

}  // namespace enginetest
