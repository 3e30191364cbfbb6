// Compound index (CDX) files: open one, list its tags, navigate a tag in key order, and keep
// its tags current with inserts and deletes of (key, record number) entries.
//
// This layer knows keys only as bytes of the tag's key length and records only by number;
// evaluating key and FOR expressions and deciding which records belong in a tag is the table
// layer's work.  Keys are built with the encoders of "engine/cdx/keys.h".
//
//   auto cdx = Cdx::open(path, {.key_type = resolver});     // resolver: numeric/date tags
//   Tag* t = cdx->find_tag("emp_no");                       // case ignored, cut to 10
//   Cursor c = t->cursor();
//   if (c.seek("0101")) use(c.recno());                     // prefix seek
//   for (bool ok = c.first(); ok; ok = c.next()) ...         // tag order
//   { WriteTxn w(*cdx);                                     // index lock held
//     t->remove(old_key, recno); t->insert(new_key, recno); // every tag of the record
//     w.commit(); }                                         // pages written, versions bumped
//
// Consistency with other processes: every change happens under the index lock (file.h) and
// bumps the version counters of the file header and of each changed tag.  Pages are cached
// per tag and trusted only while both counters and the tag's root are unchanged; a page that
// is not cached is read under the shared index lock.  Nothing is read at open beyond the file
// header, the tag directory and the tag headers; every other page is read when a walk first
// visits it, a walk's next few leaves with the leaf it moves onto when they lie beside it.
//
// The tag list is read at open.  Adding, replacing or dropping tags (replace_tag, drop_tag,
// build_cdx) is for a table opened exclusively; other open handles of the file keep the list
// they read and must be opened again.
//
// Corruption found while reading (a page that cannot be a node, keys out of order, broken
// sibling links, a page past the end) is raised as engine::corruption_error.  One object is for
// one thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/cdx/file.h"
#include "engine/cdx/format.h"
#include "engine/cdx/keys.h"

namespace engine::cdx {

struct TagInfo {
  std::string name;      // as stored: upper case, at most 10 characters
  std::string key_expr;  // key expression text
  std::string for_expr;  // FOR condition text, empty for none
  int key_len = 0;
  KeyType key_type = KeyType::Character;  // the file does not say; see OpenOptions::key_type
  bool unique = false;
  bool descending = false;
  bool has_for = false;
  bool compact = false;
  bool compound = false;
  uint8_t options = 0;  // the raw option byte
  uint32_t header_offset = 0;
};

struct OpenOptions {
  bool read_only = false;
  bool use_mmap = true;  // see PageFile; off by itself on network file systems
  bool sync_on_commit = false;
  LockConfig lock;
  // The type of each tag's key (numeric and date keys pad with zero bytes, character keys with
  // blanks).  The file does not record it; the table layer knows it from the key expression.
  // Without a resolver every tag is taken as character.
  std::function<KeyType(const TagInfo&)> key_type;
};

class Cdx;
class Tag;
struct BuildTag;

// Decoded nodes of one tag by page offset: a two-level table of page numbers, so that a
// lookup is two array reads (the descents of a 15-tag insert make over a hundred). The
// second level comes in small pieces: every open tag that reads a page makes one, and a
// program opens some two hundred tags.
class NodeCache {
 public:
  Node* get(uint32_t off) const {
    uint32_t page = off / PAGE_SIZE;
    size_t hi = page >> BITS;
    if (hi >= chunks_.size() || !chunks_[hi]) return nullptr;
    return (*chunks_[hi])[page & MASK].get();
  }
  Node* put(uint32_t off, std::unique_ptr<Node> n) {
    uint32_t page = off / PAGE_SIZE;
    size_t hi = page >> BITS;
    if (hi >= chunks_.size()) chunks_.resize(hi + 1);
    if (!chunks_[hi]) chunks_[hi] = std::make_unique<Chunk>();
    auto& slot = (*chunks_[hi])[page & MASK];
    count_ += slot ? 0 : 1;
    slot = std::move(n);
    return slot.get();
  }
  void erase(uint32_t off) {
    uint32_t page = off / PAGE_SIZE;
    size_t hi = page >> BITS;
    if (hi < chunks_.size() && chunks_[hi] && (*chunks_[hi])[page & MASK]) {
      (*chunks_[hi])[page & MASK].reset();
      count_--;
    }
  }
  void clear() {
    chunks_.clear();
    count_ = 0;
  }
  size_t size() const { return count_; }

 private:
  static constexpr int BITS = 6;
  static constexpr uint32_t MASK = (1u << BITS) - 1;
  using Chunk = std::array<std::unique_ptr<Node>, size_t(1) << BITS>;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  size_t count_ = 0;
};

// A place in a tag's leaf level: entry idx of the leaf at offset `leaf`, or, when `end` is
// set, past the last entry (idx +1) or before the first (idx -1).
struct TreePos {
  uint32_t leaf = 0;
  int idx = 0;
  bool end = false;
};

// A position in one tag.  Moves follow the tag's order (descending tags backwards).  A cursor
// survives changes of the tag, by this process or another: when the tag changed since its last
// move it finds its entry again (or the place where the entry was) before moving.
class Cursor {
 public:
  bool first();
  bool last();
  bool next();  // after the last entry: false, eof()
  bool prev();  // before the first entry: false, bof()
  // First entry in tag order whose key, compared on its first prefix.size() bytes, is at or
  // after prefix; true when that entry's key starts with prefix.  A full-length prefix is an
  // exact seek; a shorter one is the xBase partial seek.  When false, the cursor is on the
  // following entry (soft seek) or at eof().
  bool seek(std::string_view prefix);
  // Last entry in tag order whose key, compared on its first prefix.size() bytes, is at or
  // before prefix (the bottom of a scope with prefix semantics); true when it starts with
  // prefix.
  bool seek_last(std::string_view prefix);
  // seek() with the key padded to the key length.
  bool seek_exact(std::string_view key);
  // The entry (key, recno) itself; false (and on the entry after it) when it is not there.
  bool seek_entry(std::string_view key, uint32_t recno);

  // Walks: a move to a neighbouring entry of the leaf the cursor is on takes that leaf as
  // it was read, without looking at the file's headers; the headers are looked at again (and
  // the leaf read again if another program changed the tag) when the walk moves on to another
  // leaf or positions itself anew. A walk's view of the tag is then at most one leaf old;
  // changes made through this handle are always seen. Off by default.
  void trust_leaf(bool on) { trust_leaf_ = on; }

  // The record numbers of up to `max` entries after this one in stored order (stored_dir +1)
  // or before it (-1) that this handle holds: the rest of the leaf the cursor is on, then of
  // the sibling leaves kept with it. As last read: a hint for what a walk comes to next, not
  // checked against the file.
  size_t ahead(int stored_dir, uint32_t* out, size_t max) const;

  bool valid() const { return state_ == On; }
  bool eof() const;
  bool bof() const;
  std::string_view key() const { return key_; }
  uint32_t recno() const { return recno_; }
  Tag& tag() const { return *tag_; }

 private:
  friend class Tag;
  explicit Cursor(Tag* t) : tag_(t) {}
  enum State { None, On, BeforeStart, AfterEnd };  // in stored (ascending) order
  void set(const TreePos& p);
  bool move(int stored_dir);
  bool seek_side(std::string_view prefix, bool stored_last);
  bool finish(bool matched);

  Tag* tag_;
  State state_ = None;
  uint32_t leaf_ = 0;
  int idx_ = 0;
  uint64_t gen_ = 0;
  std::string key_;
  uint32_t recno_ = 0;
  bool trust_leaf_ = false;
};

class Tag {
 public:
  const TagInfo& info() const { return info_; }
  const std::string& name() const { return info_.name; }
  int key_len() const { return info_.key_len; }
  uint8_t pad() const { return pad_; }
  void set_key_type(KeyType t);
  // The key padded to the key length with the tag's pad byte (longer keys are refused).
  std::string make_key(std::string_view key) const;

  Cursor cursor() { return Cursor(this); }
  uint64_t count();
  bool contains(std::string_view key, uint32_t recno);
  // Changes; inside a WriteTxn, or each one in a transaction of its own.  insert() is false
  // when the entry is there already, or for a unique tag when the key is there already.
  bool insert(std::string_view key, uint32_t recno);
  bool remove(std::string_view key, uint32_t recno);

  Tag(Cdx& cdx, TagInfo info, bool directory);
  ~Tag();

 private:
  friend class Cdx;
  friend class Cursor;
  using Pos = TreePos;
  struct PathEl {
    Node* node;
    int idx;
  };
  enum class Bound { PrefixGE, PrefixGT, EntryGE };
  struct Restart {};

  template <class F>
  auto read_op(const char* op, F&& f);
  void sync();
  void drop_cache();
  // ahead (+1 or -1): a walk moves onto this page from its sibling (see read_run).
  Node* node(uint32_t off, int ahead = 0);
  Node* read_run(uint32_t off, int dir);
  Node* cached(uint32_t off);
  [[noreturn]] void corrupt(const char* detail) const;
  uint64_t pages_bound();

  int search(const Node& n, const uint8_t* key, int len, uint32_t recno, Bound b) const;
  Pos locate(const uint8_t* key, int len, uint32_t recno, Bound b);
  Pos edge(bool last);
  Node* child(Node* parent, int i, int depth);
  Node* sibling(Node* from, int dir);
  bool step(Pos& p, int dir);  // false: moved off the end in that direction
  void normalize(Pos& p);

  // Writing.
  Node* descend_for_write(const uint8_t* key, uint32_t recno, std::vector<PathEl>& path, int& pos);
  bool first_at_or_after(const Node& n, int i, const uint8_t* key, uint32_t recno) const;
  void touch(Node* n);
  Node* new_node(uint16_t attr);
  void free_node(Node* n);
  bool set_separator(Node* parent, int i, const Node* child);
  Node* split(Node* n, bool appending);
  void insert_entry(Node* parent, int i, const Node* child);
  std::vector<Node*> split_until_fits(Node* n, bool appending);
  Node* grow_root(const std::vector<Node*>& seq);
  void fix_up(std::vector<PathEl>& path, Node* n, bool appending);
  void fix_after_delete(std::vector<PathEl>& path, Node* n);
  bool underfull(const Node* n) const;
  bool fits(const Node* n) const;
  bool can_merge(const Node* l, const Node* r) const;
  void merge(Node* parent, int il, Node* l, Node* r);
  void unlink(Node* n);
  void recount(Node* n) const;
  void insert_at(Node* n, int pos, const uint8_t* key, uint32_t recno, uint32_t child);
  void erase_at(Node* n, int pos);
  bool do_insert(const uint8_t* key, uint32_t recno);
  bool do_remove(const uint8_t* key, uint32_t recno);
  struct PageOut {
    uint32_t off;
    Node* node;
    const Tag* tag;
  };
  void commit_pages(std::vector<PageOut>& out);
  void after_commit(uint32_t new_version, bool poke);
  std::vector<uint32_t> tree_pages();

  Cdx& cdx_;
  PageFile& file_;
  TagInfo info_;
  bool directory_;
  uint8_t pad_;
  int klen_;
  uint32_t root_ = 0;
  int depth_ = -1;  // levels below the root, learnt on the first descent
  uint64_t gen_ = 1;
  PageFile::Probe seen_;    // tag header as last synced
  uint32_t seen_file_ = 0;  // file version as last synced
  bool synced_ = false;
  bool touched_ = false;  // changed in the open transaction
  std::vector<uint32_t> dirty_;
  std::vector<uint8_t> pending_header_;  // a rewritten header, written at commit
  // Where the last descent for a change went on each level and, past its leaf entry, in
  // its leaf: only a guess, checked against the keys before it is taken.
  static constexpr int HINT_LEVELS = 8;
  std::array<int, HINT_LEVELS> hint_{};
  int hint_pos_ = 0;
  NodeCache cache_;
};

class Cdx {
 public:
  static std::unique_ptr<Cdx> open(const std::string& path, const OpenOptions& opt = {});
  // Takes ownership of fd (opened read-write unless opt.read_only).  Locks belong to the open
  // file description: a dup() of fd shares them.
  static std::unique_ptr<Cdx> open_fd(int fd, const std::string& path, const OpenOptions& opt = {});
  ~Cdx();

  const std::string& path() const { return file_.path(); }
  size_t tag_count() const { return tags_.size(); }
  Tag& tag(size_t i) { return *tags_[i]; }  // in creation order (header offsets)
  Tag* find_tag(std::string_view name);     // case ignored, cut to 10 characters
  // The file's version counter as it is now.
  uint32_t version();
  // The version counter as the open found it, under the same hold of the index lock as the
  // tag list it read.
  uint32_t loaded_version() const { return loaded_version_; }
  // The version counter as the last transaction found or left it, without looking at the
  // file: after commit() the version this handle just wrote.
  uint32_t txn_version() const { return file_seen_.version; }
  const IoStats& stats() const { return file_.stats; }
  PageFile& file() { return file_; }
  Tag& directory() { return *dir_; }

  // Replaces the entries of the tag named like t.spec, or adds it as a new tag, in the open
  // file (other processes keep working on it): the new tree is built beside the old one, the
  // tag's header is rewritten in place (key and FOR text, key length and options may change)
  // and the old pages go to the free list.  Runs as a transaction of its own.  Tag references
  // stay valid; a new tag comes last in tag order.
  Tag& replace_tag(BuildTag& t);
  // Removes a tag (references to it become invalid).  A transaction of its own.
  void drop_tag(Tag& t);

  // An explicit transaction: the index lock is held from begin() to commit() or rollback();
  // changes reach the file at commit(). Before its first write, commit() tells
  // `before_write` every region (offset, length) whose bytes it is about to change, so that
  // a journal can save what they hold (a write that puts bytes back as they were is not
  // named: the headers near the start around their counters, the unchanged pages a run of
  // pages takes in). A commit that fails with a hook keeps the
  // transaction and its lock: the caller puts the file back through its journal and then calls rollback();
  // without a hook the transaction is rolled back at once.
  // The hook also gets the first bytes of the file as they are now (the headers begin()
  // read under the lock; empty when the file is mapped), and the pages it is about to
  // overwrite whose bytes it kept (see Node::raw), so that it need not read them again.
  struct Original {
    uint64_t off;
    std::span<const uint8_t> bytes;
  };
  using CommitHook = std::function<void(const std::vector<std::pair<uint64_t, uint64_t>>&,
                                        std::span<const uint8_t> heads, const std::vector<Original>& pages)>;
  void begin();
  void commit(const CommitHook& before_write = {});
  void rollback();
  bool in_transaction() const { return txn_; }

 private:
  friend class Tag;
  Cdx(int fd, const std::string& path, const OpenOptions& opt);
  void load();
  template <class F>
  auto write_op(const char* op, F&& f);
  uint32_t alloc_page();
  void release_page(uint32_t off);
  template <class F>
  void for_each_tree(F&& f) {  // the directory, then the tags
    f(dir_.get());
    for (auto& t : tags_) f(t.get());
  }

  PageFile file_;
  OpenOptions opt_;
  std::unique_ptr<Tag> dir_;
  std::vector<std::unique_ptr<Tag>> tags_;
  bool txn_ = false;
  uint32_t loaded_version_ = 0;
  PageFile::Probe file_seen_;       // file header at begin()
  std::vector<uint8_t> txn_heads_;  // the start of the file as begin() read it (the headers there)
  PageFile::Probe txn_probe(uint32_t header_off);
  uint32_t free_head_ = NO_PAGE;
  std::vector<uint32_t> freed_;  // pages freed in this transaction, not yet on the list
  uint64_t file_end_ = 0;        // 0: not looked up in this transaction

  // What a commit writes, laid out before the first write. Kept from one commit to the next,
  // so that a commit reuses their room instead of asking for it again.
  struct TxnOut {
    uint64_t off;
    size_t at;  // the bytes, in out_buf_, unless `from` holds them
    size_t len;
    const uint8_t* from;  // a rewritten tag header; the headers begin() read
    bool header;          // counters of a header: not counted as pages written
    bool heads;           // the span of headers begin() read: counters_ are its changed parts
    bool run;             // pages: regions_ holds its changed ones
  };
  struct Written {
    Node* node;
    size_t at;  // its page in out_buf_
  };
  std::vector<uint8_t> out_buf_;  // not cleared: every byte a commit writes is put there first
  std::vector<TxnOut> outs_;
  std::vector<Tag::PageOut> pages_;
  std::vector<Tag*> changed_trees_;
  std::vector<Original> originals_;
  std::vector<Written> written_;
  std::vector<std::pair<uint64_t, uint64_t>> counters_, regions_;
  std::vector<std::pair<uint32_t, PageFile::Probe>> head_counters_;  // new counters in txn_heads_
};

// Holds a transaction open for its lifetime; rolls back unless committed.
class WriteTxn {
 public:
  explicit WriteTxn(Cdx& cdx) : cdx_(cdx) { cdx_.begin(); }
  ~WriteTxn() {
    if (open_) cdx_.rollback();
  }
  void commit() {
    open_ = false;
    cdx_.commit();
  }
  WriteTxn(const WriteTxn&) = delete;
  WriteTxn& operator=(const WriteTxn&) = delete;

 private:
  Cdx& cdx_;
  bool open_ = true;
};

}  // namespace engine::cdx
