// How index files plug into a table.
//
// The table layer knows nothing of any index file format. It talks to three small
// interfaces, implemented by an index driver (the compound-index adapter is one):
//
//   IndexDriver   opens (or creates) the structural index file of a table.
//   IndexFile     one open index file: its tags, the brackets around changes, the
//                 wholesale rebuild of a tag, commit.
//   Tag           one tag: its description, entry insertion and removal, and
//                 cursors that walk its entries in key order (OrderCursor).
//
// Division of work:
//
// * The table compiles each tag's key and FOR expressions when it opens the index
//   (an expression it cannot compile makes every write to the table fail with an
//   error naming it; reads in other orders still work) and evaluates them on record
//   images. It hands the index ready keys (Key): character keys blank-padded or cut
//   to the tag's key length; numeric keys as a Decimal; date keys as a Date (blank
//   allowed). Encoding keys into index bytes (for example numbers as sortable
//   doubles, dates as day numbers) is the driver's business.
//
// * Maintenance. On every change of a record — append, field write, delete, recall —
//   the table evaluates, for each tag whose expressions can be affected, the key and
//   the FOR condition on the record image before and after the change. Within one
//   begin_update() / end_update() bracket it then calls
//       remove(oldKey, recno)   when the old image was in the tag (FOR true) and
//                               either the new one is not or its key differs;
//       insert(newKey, recno)   when the new image belongs in the tag and the old
//                               one was not there under the same key.
//   An append brackets the insertions of the new blank record while the table still
//   holds its append lock. Pack, zap and tag creation replace a tag's entries as a
//   whole through IndexFile::rebuild(), with every (key, recno) pair of the records
//   whose FOR condition holds, in record order; the driver sorts.
//   begin_update() is where the driver takes its own write lock on the index file and
//   revalidates what it caches; end_update() writes, bumps its version counter and
//   unlocks. The table calls update brackets only while it holds the lock on the
//   record (or the table exclusively); brackets never nest. One bracket may hold the
//   changes of several records (a batch, see Table).
//
// * Crash safety. The table hands the index the journal of its changes (use_journal()).
//   While that journal is in a change, the driver saves every region of its file that it
//   is about to overwrite through it before writing (Journal::protect, flush), and keeps
//   the old file (Journal::keep_replaced) before it renames a rebuilt one over it. An
//   end_update() that fails in such a change leaves the update open and its lock held:
//   the table rolls the journal back, which puts the file back, and then calls
//   abort_update().
//
// * Navigation. The table owns the active order, the deleted-records setting, the
//   filter and the scope; the index only walks entries. An OrderCursor positions on
//   entries ordered by key (compare_keys()), equal keys by ascending record number,
//   the whole order (keys and record numbers) reversed for a descending tag ("tag
//   order" below). The table calls IndexFile::refresh() before it starts a
//   navigation (top, bottom, seek, goto, and a skip after a write) so that a driver
//   sharing its file with other processes can notice their changes (the version
//   counter) and drop caches. A skip from a record without an entry (its FOR
//   condition fails) goes on from where its key would stand.
//
// * Search and scope semantics (the same for seek and scope bounds): a character
//   search key may be shorter than the key length; only that many leading bytes of
//   each entry's key take part in the comparison ("prefix semantics"). An exact
//   seek pads the search key to the key length first; the table does that.
//
// * Unique tags are handed every record like any other tag; keeping one entry per
//   key is the driver's business. Descending and unique come from TagInfo.
//
// The table works fully without any of this: with no driver, or a table without an
// index file, navigation is in record order. A table that has an index file beside
// it (<name>.cdx, case ignored) which no driver opened is read-only, so that the
// index is never left behind its table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf.h"
#include "engine/value.h"

namespace engine {

struct Settings;
class Journal;

struct Key {
  Type type = Type::Char;  // Char, Number or Date (a logical key is Char "T"/"F")
  std::string chars;       // Char keys
  Decimal number;          // Number keys
  Date date;               // Date keys

  static Key of_chars(std::string s) {
    Key k;
    k.chars = std::move(s);
    return k;
  }
  static Key of_number(Decimal d) {
    Key k;
    k.type = Type::Number;
    k.number = d;
    return k;
  }
  static Key of_date(Date d) {
    Key k;
    k.type = Type::Date;
    k.date = d;
    return k;
  }
  // The key of an expression's value; a logical value is the character key "T" or "F".
  static Key of_value(Value v) {
    switch (v.type()) {
      case Type::Number:
        return of_number(v.num());
      case Type::Date:
        return of_date(v.date());
      case Type::Logical:
        return of_chars(v.logical() ? "T" : "F");
      default:
        return of_chars(std::move(v.str()));
    }
  }
};

// The one key order everything agrees on: character keys as unsigned bytes, numbers
// by value, dates by day (the blank date first). With `prefix`, a character
// `bound` compares with only its own length of `key`: compare_keys("ABCD", "AB",
// true) == 0. Keys of different types compare by type letter (never happens within
// one tag).
int compare_keys(const Key& key, const Key& bound, bool prefix);

struct IndexEntry {
  Key key;
  uint32_t recno = 0;
};

struct TagInfo {
  std::string name;      // as stored: upper case, at most 10 characters
  std::string key_expr;  // xBase key expression, as stored
  std::string for_expr;  // xBase FOR condition, empty for none
  Type key_type = Type::Char;
  int key_len = 0;  // bytes of a character key; 8 for numeric and date keys
  bool descending = false;
  bool unique = false;
};

class OrderCursor {
 public:
  virtual ~OrderCursor() = default;
  // Each positioning call returns false when there is no such entry; the cursor's
  // position is then unspecified until the next successful positioning.
  virtual bool first() = 0;
  virtual bool last() = 0;
  virtual bool next() = 0;
  virtual bool prev() = 0;
  // The first entry in tag order whose key is not before `k` (prefix semantics):
  // for an ascending tag the first with compare_keys(key, k, true) >= 0.
  virtual bool seek(const Key& k) = 0;
  // The last entry in tag order whose key is not after `k` (prefix semantics): for
  // an ascending tag the last with compare_keys(key, k, true) <= 0.
  virtual bool seek_last(const Key& k) = 0;
  // Exactly the entry (k, recno): used to find a record's place after a goto.
  virtual bool find(const Key& k, uint32_t recno) = 0;
  virtual const Key& key() const = 0;
  virtual uint32_t recno() const = 0;
  // The record numbers of up to `max` entries that follow the cursor's one in `direction`
  // (+1: tag order, -1: backwards), as far as the cursor knows them without reading the index
  // (none by default); how many. Only a hint for reading records ahead: the tag may have
  // changed by the time the walk gets there.
  virtual size_t upcoming(int direction, uint32_t* out, size_t max) const {
    (void)direction;
    (void)out;
    (void)max;
    return 0;
  }
};

class Tag {
 public:
  virtual ~Tag() = default;
  virtual const TagInfo& info() const = 0;
  virtual void insert(const Key& key, uint32_t recno) = 0;
  virtual void remove(const Key& key, uint32_t recno) = 0;
  virtual std::unique_ptr<OrderCursor> cursor() = 0;
};

class IndexFile {
 public:
  virtual ~IndexFile() = default;
  virtual const std::string& path() const = 0;
  virtual size_t tag_count() const = 0;
  virtual Tag& tag(size_t i) = 0;
  // Adds an empty tag, replacing a tag of the same name; the table then fills it
  // through rebuild().
  virtual Tag& create_tag(const TagInfo& info) = 0;
  virtual void rebuild(Tag& tag, std::vector<IndexEntry> entries) = 0;
  virtual void use_journal(Journal* journal) { (void)journal; }
  virtual void begin_update() = 0;
  virtual void end_update() = 0;
  // end_update() that runs `first` (the table's own writes of the change) before the index
  // writes anything and while it still holds its lock; a driver with a journal saves the
  // regions of both files in one go before either is written. A failure in `first` is a
  // failure of end_update().
  virtual void end_update_with(const std::function<void()>& first) {
    first();
    end_update();
  }
  // Ends the open update without keeping any of its changes (the table could not write
  // the record they belong to). A driver that cannot undo them writes them.
  virtual void abort_update() { end_update(); }
  // Staged rebuilds are written (and, in a change, the old file kept in the journal).
  virtual void refresh() {}
  // refresh(), then the file's data put on disk.
  virtual void flush() {}
};

class IndexDriver {
 public:
  virtual ~IndexDriver() = default;
  // The structural index of the table file `dbf_path`, or null when it has none.
  // `exclusive` says how the table itself was opened.
  virtual std::unique_ptr<IndexFile> open(const std::string& dbf_path, bool exclusive,
                                          const Settings& settings) = 0;
  // The same for a table whose header the caller holds (its fields and header flags), so
  // that the driver need not read it again.
  virtual std::unique_ptr<IndexFile> open(const std::string& dbf_path, bool exclusive,
                                          const Settings& settings, const std::vector<DbfField>& fields,
                                          uint8_t flags) {
    (void)fields;
    (void)flags;
    return open(dbf_path, exclusive, settings);
  }
  // A new, empty structural index for the table (its first create_tag()).
  virtual std::unique_ptr<IndexFile> create(const std::string& dbf_path, const Settings& settings) = 0;
  // Whether open() looks for the table's "<name>.cdx" beside it itself (case ignored, and
  // under the same extension rule as the table) and gives null only when there is none:
  // the table then need not look again for an index file that nothing would keep.
  virtual bool finds_cdx_beside() const { return false; }
};

// The driver a Workspace starts with: the compound-index (CDX) driver of this engine
// (engine/cdx_index.h).
IndexDriver* default_index_driver();

}  // namespace engine
