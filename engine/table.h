// One open table: a DBF file, its place in it, its locks, and the indexes that
// belong to it.
//
// Opening. Table::open() takes a resolved path (Workspace resolves names). A shared
// open holds a read lock on the scheme's share byte, an exclusive open a write lock
// there and the whole-file lock; either is refused at once (nullptr, never a wait)
// when another handle holds the table in a conflicting way.
//
// Position. As in xBase: recno() is 1-based; past the last visible record eof() is
// true and recno() is reccount()+1 (a blank "phantom" record whose fields read as
// blanks); skipping back before the first visible record sets bof() and stays on
// it. Deleted records are skipped when Settings::deleted_hidden is set; the filter
// and, in an index order, the scope also hide records. go_to() positions on any
// existing record regardless.
//
// Freshness in shared mode. Reads see the file as it is: each top, bottom, goto
// and seek rereads from disk; sequential skips read ahead a block of records (a
// scan's snapshot is at most one block old), in record order and in an index
// order whose records lie close together in the file (one that takes only some of the
// records it passes reads on to the last of its next ones, up to four blocks: its
// snapshot is as many of its skips old as a scan's); an index order whose records of
// one stretch come back to the same region of the file keeps the blocks it came back to
// (up to 4 MB; see load_in_order), and a skip in an index order takes the index leaf it
// is on as read (the index is looked at again on the next leaf, which the walk may have
// read with an earlier one: it is used only when the index shows no change since). A
// record is reread when its lock is granted, and the record count is reread under the
// append lock, so no write of this process lands on another process's changes.
//
// A table with an index file beside it that no index driver opened can be read
// but not written: the index would silently go wrong for the other programs.
//
// Writes. In a shared table every change of a record needs that record's lock (or
// the file lock); a write without it is the "Lock required" error. A field write
// changes only that field's bytes in the file. put_fields() writes several fields of the
// current record as one change: every value is checked and encoded and every affected
// tag's key and FOR condition evaluated before anything is written (a value that does not
// fit, or a key that cannot be evaluated, leaves record and index as they were), then one
// write covers the changed fields and one index update takes every tag they move. That
// write spans from the first changed field to the last; the bytes between are the
// record's own as this handle read them under its lock (reread when the lock was granted),
// which nobody else may change while the lock is held.
//
// Changes are all or nothing. Every change (an append, a field write, a deletion or
// recall, a pack, a zap, or a batch of them) goes through the table's rollback journal
// (engine/journal.h): a crash of this program, or a write that fails (a full disk), at any
// point leaves the table and every tag as before the change or as after it; a failed
// change is rolled back here and reported as an RtError. Changes of several processes to
// one table take turns on the journal lock (in this order: journal lock, append lock,
// index lock; record locks are only ever tried, never waited for).
//
// Batches. Between begin_batch() and commit_batch() every change of the table is one
// change: one hold of the journal lock and of the index lock, one index transaction, one
// commit; a failure anywhere in it, or rollback_batch(), puts table and index back as
// before the batch. A batch holds the journal lock from its start and the append lock
// from its first append to its end. Lock the records a batch writes before it begins: a
// batch that waits for a record lock makes every other writer of the table wait too.
//
// Appends. Outside a batch append_blank() writes a blank record at once, a change of its
// own. In a batch it only reserves the next record (its lock is taken) and makes it current
// with blank fields: the field writes that follow fill it in memory, and the record is
// written with its contents, and its keys entered, by the next operation of any other
// kind (a move, a lock or unlock, the next append, commit, the end of the batch). No other
// program ever sees it blank, and its keys are entered once. The header's record count is
// read at a batch's first append and written once, at its commit: the batch holds the
// append lock throughout, so no other writer appends meanwhile, and a reader sees the rows
// the batch adds only with the rest of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/dbf.h"
#include "engine/expr.h"
#include "engine/field.h"
#include "engine/index.h"
#include "engine/journal.h"
#include "engine/locks.h"
#include "engine/settings.h"
#include "engine/value.h"

namespace engine {

enum class OpenMode { Shared, Exclusive };

// What creating a table does when the file exists: Replace empties it (refused
// while another handle has it open); New refuses.
enum class CreateMode { Replace, New };

class Table {
 public:
  // `settings` and `driver` must outlive the table. Returns nullptr when the
  // share lock is refused; throws RtError for a missing or damaged file.
  static std::unique_ptr<Table> open(const std::string& path, OpenMode mode, const Settings& settings,
                                     IndexDriver* driver = nullptr);
  // Writes a new empty table of this layout at `path` (exact name). Throws RtError.
  // `locks` says where the share byte is that tells whether the file is in use.
  static void create(const std::string& path, const Layout& layout, CreateMode mode = CreateMode::Replace,
                     uint8_t codepage = 0x03, const LockScheme& locks = LockScheme::foxpro());

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // --- the file ------------------------------------------------------------------
  const std::string& path() const { return path_; }
  bool exclusive() const { return mode_ == OpenMode::Exclusive; }
  bool read_only() const { return read_only_; }
  uint8_t version() const { return hdr_.version; }
  uint8_t codepage() const { return hdr_.codepage; }
  bool has_structural_index_flag() const { return hdr_.flags & kFlagStructuralIndex; }
  // The date of the last update from the header, as the file has it now.
  Date last_update() const;
  uint32_t record_len() const { return hdr_.record_len; }
  // LASTREC: the number of records, reread from the header in a shared table.
  uint32_t reccount();

  const std::vector<DbfField>& fields() const { return hdr_.fields; }
  Layout layout() const { return layout_of(hdr_); }
  // -1 when the table has no such field (case ignored, first ten characters).
  int field_index(std::string_view name) const;
  bool has_field(std::string_view name) const { return field_index(name) >= 0; }

  // --- position --------------------------------------------------------------------
  void go_top();
  // go_top() of a table just opened, before anything else is done with it: the record
  // count that the open has just read is taken as it is instead of being read again.
  void go_top_opened();
  void go_bottom();
  void skip(long n = 1);
  void go_to(uint32_t recno);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  uint32_t recno() const { return recno_; }
  bool deleted() const { return rec_[0] == '*'; }

  // --- orders, searches, ranges ------------------------------------------------------
  size_t tag_count() const { return tags_.size(); }
  // The structural index the table keeps, null when it has none (for statistics).
  IndexFile* index_file() const { return index_.get(); }
  const TagInfo& tag_info(size_t i) const;
  // Selects the tag by name (case ignored, cut to ten characters). An empty name,
  // or a name the index lacks (the return value is then false), gives record order.
  // The position is kept.
  bool set_order(std::string_view tag);
  std::string order() const;  // the active tag's name, "" in record order
  // Searches the active tag. A character key shorter than the key length matches
  // as a prefix unless `exact`, which pads it to the key length. Found: positioned
  // there and found() is true; otherwise eof() and found() is false.
  bool seek(const Value& key, bool exact = false);
  // Bounds of the active order, inclusive, with prefix semantics for character
  // keys; either may be absent. Bounds are in tag order (for a descending tag `top`
  // is the larger key). Cleared when the order changes.
  void set_scope(std::optional<Value> top, std::optional<Value> bottom);
  void clear_scope();
  void set_filter(std::string_view condition);  // "" clears
  void set_filter(Expr condition);
  void clear_filter() { filter_ = Expr(); }
  const Expr& filter() const { return filter_; }
  // LOCATE: the first visible record, in the active order, that meets `condition`;
  // locate_next() continues after the current record. Not found: eof().
  bool locate(const Expr& condition);
  bool locate_next(const Expr& condition);
  // Runs `step` on each visible record from the top, in the active order, that
  // meets `condition` (when given); returns how many. The position ends at eof().
  size_t for_each(const std::function<void()>& step, const Expr* condition = nullptr);
  size_t count(const Expr* condition = nullptr);

  // --- expressions -------------------------------------------------------------------
  Expr compile(std::string_view text) const { return Expr::compile(text, hdr_.fields); }
  Value eval(const Expr& e) const { return e.eval(current_ref(), env()); }
  bool test(const Expr& e) const { return e.test(current_ref(), env()); }

  // --- fields of the current record ------------------------------------------------
  // Reading an unknown field name is an RtError ("Variable does not exist").
  Value get(std::string_view name) const { return get(field_number(name)); }
  Value get(size_t index) const { return decode_field(hdr_.fields.at(index), rec_); }
  std::string get_string(std::string_view name) const;  // C: the bytes with their padding
  Decimal get_number(std::string_view name) const;
  bool get_logical(std::string_view name) const;
  Date get_date(std::string_view name) const;
  Decimal get_number(size_t index) const {
    const DbfField& f = hdr_.fields[index];
    return Decimal::from_field(std::string_view(rec_ + f.offset, f.len));
  }
  std::string_view raw(size_t index) const {
    const DbfField& f = hdr_.fields.at(index);
    return std::string_view(rec_ + f.offset, f.len);
  }
  // The whole current record image, deletion flag first.
  std::string_view record() const { return std::string_view(rec_, hdr_.record_len); }

  // Writes are checked first (type, width, lock), then written through.
  void put(std::string_view name, const Value& v) { put(field_number(name), v); }
  void put(size_t index, const Value& v);
  // Several fields (by number) at once, as one change; a field named twice takes its
  // last value. The same checks as put(), all made before the first byte is written.
  void put_fields(std::span<const std::pair<size_t, Value>> values);

  // --- records --------------------------------------------------------------------
  // Appends a blank record and makes it current, locked for the caller (other locks
  // stay). false when the append lock or the new record's lock is refused.
  bool append_blank();
  void delete_record();
  void recall();
  // Writes what is pending (a reserved append, staged index rebuilds); with
  // Settings::sync_writes it also asks the system to put the files' data on disk.
  void commit();

  // --- batches (see above) ----------------------------------------------------------
  void begin_batch();
  void commit_batch();
  void rollback_batch();
  bool in_batch() const { return batch_; }
  // A batch for its lifetime: rolled back unless committed.
  class Batch {
   public:
    explicit Batch(Table& t) : t_(t) { t_.begin_batch(); }
    ~Batch() {
      if (!open_) return;
      try {
        t_.rollback_batch();
      } catch (...) {
      }
    }
    void commit() {
      open_ = false;
      t_.commit_batch();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Table& t_;
    bool open_ = true;
  };

  // --- locks (no-ops that succeed in an exclusive table) ---------------------------
  bool lock_record();  // the current record; false at eof()
  bool lock_record(uint32_t recno);
  bool is_locked(uint32_t recno) const;
  void unlock_record(uint32_t recno);
  bool lock_file();
  void unlock_all();  // every record lock and the file lock of this table

  // What this handle's refused locks met, for the callers that wait: a lock of the whole
  // table (another program's file lock or exclusive use) that refused a record lock, an
  // append or the file lock; or a record locked by itself. A record counts until this
  // handle is granted its lock; the whole table for the life of the handle (one request).
  bool met_held_table() const { return met_held_table_; }
  bool met_held_record(uint32_t recno) const { return met_held_records_.count(recno) > 0; }

  // --- whole table (exclusive only) -------------------------------------------------
  void pack();
  void zap();
  // Creates a tag over all records, adding a structural index when the table has
  // none; needs an index driver. A new index needs the table exclusively; a tag in an
  // existing one needs it exclusively or with the file lock, as the driver allows (the
  // CDX driver wants it exclusively).
  void create_tag(const TagSpec& spec);

  // --- copies ------------------------------------------------------------------------
  // A new empty table with the same fields (and version, code page) at `path`.
  void copy_structure(const std::string& path, CreateMode mode = CreateMode::Replace) const;
  // The visible records, in the active order, that meet `condition`, into a new
  // table of the same structure; the position is restored. Returns how many.
  size_t copy_to(const std::string& path, const Expr* condition = nullptr,
                 CreateMode mode = CreateMode::Replace);

 private:
  struct Image {
    bool in = false;
    Key key;
  };
  // A tag and its expressions. A page opens many tables and uses few of their tags, so the
  // expressions are compiled the first time the tag is used (ready()): key, cond and error
  // mean something only once `compiled` is set.
  struct Binding {
    Tag* tag = nullptr;
    mutable bool compiled = false;
    mutable Expr key;
    mutable Expr cond;
    mutable std::string error;  // why an expression could not be compiled
    // The tag's image of a blank record, kept from the first append that evaluated it
    // (every append starts as a blank record). Kept only for expressions that do not read
    // RECNO(): they read nothing but the record, so a blank one gives the same image each
    // time. For expressions that read RECNO(), the expressions for a blank record are kept
    // instead, all but the record number evaluated (Expr::for_record). `blank_epoch` is the
    // epoch (CTOD) that either was worked out under.
    mutable std::optional<Image> blank;
    mutable Expr fixed_key, fixed_cond;
    mutable int blank_epoch = 0;
  };

  Table(std::string path, OpenMode mode, const Settings& settings);

  EvalEnv env() const { return EvalEnv{settings_.epoch}; }
  RecordRef current_ref() const { return RecordRef{rec_, recno_}; }
  size_t field_number(std::string_view name) const;
  [[noreturn]] void fail(int gen, int sub, const std::string& what, const char* op) const;

  void read_header(uint64_t size);
  void set_count(uint64_t size);
  void attach_indexes(IndexDriver* driver);
  void bind_tags();
  void refresh_count();
  uint64_t record_offset(uint32_t recno) const {
    return hdr_.header_len + uint64_t(recno - 1) * hdr_.record_len;
  }
  void pread_exact(char* buf, size_t len, uint64_t off) const;
  void pwrite_exact(const char* buf, size_t len, uint64_t off);
  uint32_t read_records(char* buf, uint32_t n, uint32_t first) const;
  void drop_window();
  bool load(uint32_t recno, int direction, uint32_t limit = 0);
  bool load_in_order(uint32_t recno, int direction, bool stepping);
  uint32_t sweep_span(uint32_t recno, int direction) const;
  void position(uint32_t recno);
  void set_eof();
  bool visible(uint32_t recno) const;

  // Index order helpers.
  Binding* active() { return order_ >= 0 ? &tags_[order_] : nullptr; }
  void top(bool recount);
  const Binding& ready(const Binding& b) const;
  Key key_of(const Binding& b, const char* rec, uint32_t recno) const;
  Image image(const Binding& b, const char* rec, uint32_t recno) const;
  Image image_of(const Binding& b, const Expr& key, const Expr& cond, const char* rec, uint32_t recno) const;
  Key search_key(const Binding& b, const Value& v, bool exact) const;
  int tag_compare(const Binding& b, const Key& key, const Key& bound) const;
  bool within_bottom(const Binding& b) const;
  bool within_top(const Binding& b) const;
  bool order_settle(bool ok, int direction, bool stepping = false);
  enum class Place { On, Following, End };
  Place sync_cursor();
  void order_top();
  void order_bottom();
  void order_skip(int direction);

  LockShape lock_shape() const { return {hdr_.header_len, hdr_.record_len, indexed_locks_}; }
  // Notes what refused the lock `wanted`: the table held as a whole, or the record.
  void note_refusal(LockRange wanted, uint32_t recno);
  bool holds_table(LockRange by) const;

  void require_writable(const char* op);
  void require_exclusive(const char* op);
  void require_current_lock(const char* op);
  struct IndexOp {
    Tag* tag;
    bool remove;
    Key own;
    const Key* kept = nullptr;  // a blank record's key kept in the tag's Binding, not copied
    const Key& key() const { return kept ? *kept : own; }
  };
  std::vector<IndexOp> index_ops(const char* before, const char* after, uint32_t recno,
                                 std::span<const size_t> fields, bool append) const;
  // The change brackets: begin takes the journal lock (unless a change is open), end
  // commits unless a batch is open, abort rolls back whatever is open and reloads.
  void change_begin();
  void change_end();
  [[noreturn]] void change_abort();
  void rollback_change();
  void index_begin();
  // One change of record `recno`: `write` writes its bytes (through jwrite), then the index
  // entries follow.
  void write_change(std::vector<IndexOp>& ops, uint32_t recno, const std::function<void()>& write);
  void jwrite(const void* buf, size_t len, uint64_t off, const char* op);
  void apply_ops(std::vector<IndexOp>& ops, uint32_t recno);
  void refill_unique(Tag& tag, const Key& key, uint32_t recno);
  void set_deleted(bool on, const char* op);
  void mark_modified();
  void write_count(uint32_t count);
  // The reserved append (see above), written by settle().
  struct Pending {
    uint32_t recno = 0;
    std::string image;
  };
  bool pending_here() const { return pending_ && !eof_ && recno_ == pending_->recno; }
  void settle();
  bool take_append_lock();
  void release_append_lock();
  void after_rollback();
  [[noreturn]] void reopen_index_after_failure();
  void rebuild_all_tags();
  std::vector<IndexEntry> entries_for(const Binding& b);

  std::string path_;
  OpenMode mode_;
  const Settings& settings_;
  int fd_ = -1;
  bool read_only_ = false;
  DbfHeader hdr_;
  std::unordered_map<std::string, size_t> names_;
  uint32_t count_ = 0;

  uint32_t recno_ = 1;
  bool eof_ = true, bof_ = true, found_ = false;
  const char* rec_ = nullptr;
  std::string blank_;
  std::vector<char> win_;
  uint32_t win_first_ = 0, win_count_ = 0;
  // A walk in an index order: the record it stood on last and how many records it took
  // from the block read since (see load_in_order).
  uint32_t walk_last_ = 0, walk_hits_ = 0;
  // Whole blocks of records that a walk in an index order came back to (see
  // load_in_order). They never overlap each other or the window, so that each record this
  // handle holds has one copy; an emptied block keeps its buffer (rec_ may point into it
  // until the next move).
  struct Block {
    uint32_t first = 0, count = 0;
    uint64_t used = 0;
    std::vector<char> bytes;
  };
  std::vector<Block> blocks_;
  std::vector<uint8_t> block_slot_;  // by block number: its slot in blocks_ + 1, 0 for none
  uint64_t block_clock_ = 0;
  std::vector<uint32_t> lone_;  // blocks of the last records read alone
  size_t lone_next_ = 0;
  // Blocks this walk read and records it took from them: a walk that reads blocks it
  // hardly uses goes back to reading records alone.
  uint32_t block_reads_ = 0, block_takes_ = 0;
  void drop_block(Block& b);
  Block* block_of(uint32_t recno);
  bool load_block(uint32_t recno);
  void forget_records();

  std::set<uint32_t> locked_;
  bool file_locked_ = false;
  bool indexed_locks_ = true;  // the locks go where a table with a structural index has them
  bool met_held_table_ = false;
  std::set<uint32_t> met_held_records_;
  bool modified_ = false;

  std::unique_ptr<Journal> journal_;
  bool in_change_ = false;          // the journal lock is held
  bool batch_ = false;              // changes until commit_batch() are one
  bool index_open_ = false;         // an index update bracket is open
  bool append_held_ = false;        // the append lock, held by a reserved append or a batch
  std::vector<uint32_t> appended_;  // records added by the open change
  std::optional<Pending> pending_;
  // A batch appended rows whose count the header does not have yet (written at its commit);
  // until then count_ is the count.
  bool count_unwritten_ = false;
  char head_now_[7] = {};    // the header's date and count as the open change read them
  bool head_known_ = false;  // under its journal lock
  std::string tail_now_;     // what the file held where an append went (see settle)

  IndexDriver* driver_ = nullptr;
  std::unique_ptr<IndexFile> index_;
  std::string orphan_index_;  // an index file beside the table that no driver opened
  std::vector<Binding> tags_;
  int order_ = -1;
  std::unique_ptr<OrderCursor> cursor_;
  bool cursor_synced_ = false;
  std::optional<Key> scope_top_, scope_bottom_;
  Expr filter_;
};

}  // namespace engine
