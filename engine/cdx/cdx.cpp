// Opening a CDX file, keeping per-tag page caches in step with the file, and reading tags:
// descents, walks along the leaf level, and cursors.
#include "engine/cdx/cdx.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/error.h"

namespace engine::cdx {

namespace {

constexpr int SUB_OPEN_FAILED = 1001;
constexpr int SUB_WRITE_REFUSED = 1025;
// Decoded pages kept per tag before the cache starts again from empty (about 40 MB).
constexpr size_t CACHE_LIMIT = 1 << 16;
// Pages a walk reads at once when it moves onto another leaf (see Tag::read_run).
constexpr uint32_t RUN_PAGES = 8;
constexpr int MAX_DEPTH = 64;
// How much of the start of the file a write transaction reads to look at the tag headers
// there (a build puts them all together after the file header): one read of a few pages
// costs less than a system call for each header.
constexpr uint64_t TXN_HEADER_SPAN = 16 * 1024;

std::string upper_name(std::string_view name) {
  std::string s(name.substr(0, DIR_KEY_LEN));
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Tag: cache and consistency

Tag::Tag(Cdx& cdx, TagInfo info, bool directory)
    : cdx_(cdx),
      file_(cdx.file_),
      info_(std::move(info)),
      directory_(directory),
      pad_(pad_byte(info_.key_type)),
      klen_(info_.key_len) {}

Tag::~Tag() = default;

void Tag::set_key_type(KeyType t) {
  info_.key_type = t;
  pad_ = pad_byte(t);
  drop_cache();
}

std::string Tag::make_key(std::string_view key) const {
  if (key.size() > size_t(klen_))
    throw RtError(DRIVER_NAME, EG_DATAWIDTH, 0, "Key longer than the tag's key", cdx_.path(), info_.name);
  std::string k(key);
  k.resize(size_t(klen_), char(pad_));
  return k;
}

void Tag::corrupt(const char* detail) const {
  std::string op = directory_ ? "tag directory" : "tag " + info_.name;
  file_.corrupt(op, detail);
}

void Tag::drop_cache() {
  cache_.clear();
  dirty_.clear();
  depth_ = -1;
  gen_++;
}

void Tag::sync() {
  // Inside a transaction the lock keeps other writers out, and once this tag has changed the
  // truth is what it holds in memory until commit.
  if (cdx_.txn_ && touched_) return;
  uint32_t fv;
  PageFile::Probe tp;
  if (cdx_.txn_) {
    fv = cdx_.file_seen_.version;
    tp = cdx_.txn_probe(info_.header_offset);
  } else if (file_.mapped_file()) {
    fv = file_.probe(0).version;
    tp = file_.probe(info_.header_offset);
  } else {
    PageFile::Probe fp;
    file_.probe_pair(info_.header_offset, fp, tp);
    fv = fp.version;
  }
  if (synced_ && fv == seen_file_ && tp == seen_ && cache_.size() < CACHE_LIMIT) return;
  drop_cache();
  seen_ = tp;
  seen_file_ = fv;
  synced_ = true;
  root_ = tp.root;
  if (!valid_node_offset(root_)) corrupt("bad root offset");
}

Node* Tag::cached(uint32_t off) { return cache_.get(off); }

Node* Tag::node(uint32_t off, int ahead) {
  if (Node* n = cached(off)) return n;
  if (!valid_node_offset(off)) corrupt("bad node offset");
  if (!cdx_.txn_ && file_.lock_held() == PageFile::Lock::None) {
    // Pages come from the file only under the index lock, and only while the tag is still
    // the one the cache was filled from; otherwise the operation starts again.
    file_.lock(PageFile::Lock::Shared, "read index");
    PageFile::Probe fp, tp;
    file_.probe_pair(info_.header_offset, fp, tp);
    if (fp.version != seen_file_ || !(tp == seen_)) {
      synced_ = false;
      throw Restart{};
    }
  }
  if (ahead && !cdx_.txn_ && !file_.mapped_file()) return read_run(off, ahead);
  uint8_t page[PAGE_SIZE];
  file_.read(off, page, PAGE_SIZE, "read index");
  auto n = std::make_unique<Node>();
  if (const char* why = decode_node(page, off, klen_, pad_, *n)) corrupt(why);
  if (cdx_.txn_) {
    // Read for a change: kept, for the journal and the encoding at commit.
    n->raw.assign(page, page + PAGE_SIZE);
    n->clean = n->tail = n->n;
    n->raw_stored = n->stored;
  }
  return cache_.put(off, std::move(n));
}

// A walk moving onto the leaf at `off` reads the pages beyond it in its direction with it, in
// the one system call (under the index lock, as node() holds it), and keeps the leaves of its
// sibling chain that lie among them: a tag's leaves lie in key order in the file after a build,
// so a long walk then reads one call per RUN_PAGES leaves instead of a lock, a look at the
// headers, a read and an unlock per leaf. They are cached pages like any other: trusted only
// while sync() finds the tag unchanged, so a walk still sees another program's change when it
// moves onto the next leaf.
Node* Tag::read_run(uint32_t off, int dir) {
  uint32_t first = off;
  if (dir < 0) first = off - std::min<uint32_t>((RUN_PAGES - 1) * PAGE_SIZE, off - HEADER_SIZE);
  uint8_t run[RUN_PAGES * PAGE_SIZE];
  size_t got = file_.read_some(first, run, sizeof run, off - first + PAGE_SIZE, "read index");
  auto n = std::make_unique<Node>();
  if (const char* why = decode_node(run + (off - first), off, klen_, pad_, *n)) corrupt(why);
  Node* at = cache_.put(off, std::move(n));
  for (const Node* cur = at; cur->leaf();) {
    uint32_t next = dir > 0 ? cur->right : cur->left;
    if (!valid_node_offset(next) || next < first || uint64_t(next) + PAGE_SIZE > first + got || cached(next))
      break;
    auto s = std::make_unique<Node>();
    // A page that cannot be a node is left for the walk to read and report when it gets there.
    if (decode_node(run + (next - first), next, klen_, pad_, *s)) break;
    cur = cache_.put(next, std::move(s));
  }
  return at;
}

template <class F>
auto Tag::read_op(const char* op, F&& f) {
  (void)op;
  struct Release {
    Tag& t;
    bool had;
    ~Release() {
      if (!had && !t.cdx_.txn_ && t.file_.lock_held() == PageFile::Lock::Shared) t.file_.unlock();
    }
  } release{*this, file_.lock_held() != PageFile::Lock::None};
  // A tag not looked at yet reads pages: the index lock comes first, so that its header is
  // looked at once, under the hold its pages are read under.
  if (!synced_ && !cdx_.txn_ && !file_.mapped_file() && file_.lock_held() == PageFile::Lock::None)
    file_.lock(PageFile::Lock::Shared, "read index");
  for (;;) {
    try {
      sync();
      return f();
    } catch (const Restart&) {
    }
  }
}

uint64_t Tag::pages_bound() { return file_.size() / PAGE_SIZE + 2; }

// ---------------------------------------------------------------------------------------
// Tag: descents and walks

int Tag::search(const Node& n, const uint8_t* key, int len, uint32_t recno, Bound b) const {
  int lo = 0, hi = n.n;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    const uint8_t* k = n.key(mid, klen_);
    bool at_or_after;
    if (b == Bound::EntryGE)
      at_or_after = compare_entry(k, n.recnos[mid], key, recno, klen_) >= 0;
    else {
      int c = std::memcmp(k, key, len);
      at_or_after = b == Bound::PrefixGE ? c >= 0 : c > 0;
    }
    if (at_or_after)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

Node* Tag::child(Node* parent, int i, int depth) {
  Node* c = node(parent->children[i]);
  if (c->verified) return c;
  if (c->root()) corrupt("child node marked as root");
  if (c->n) {
    if (compare_entry(c->key(c->n - 1, klen_), c->recnos[c->n - 1], parent->key(i, klen_), parent->recnos[i],
                      klen_) > 0)
      corrupt("child keys above their separator");
    if (i > 0 && compare_entry(c->key(0, klen_), c->recnos[0], parent->key(i - 1, klen_),
                               parent->recnos[i - 1], klen_) <= 0)
      corrupt("child keys below the previous separator");
  }
  if (c->leaf()) {
    if (depth_ < 0)
      depth_ = depth;
    else if (depth != depth_)
      corrupt("leaves at different depths");
  } else if (depth >= MAX_DEPTH || (depth_ >= 0 && depth >= depth_)) {
    corrupt("tree too deep");
  }
  c->verified = true;
  return c;
}

Node* Tag::sibling(Node* from, int dir) {
  uint32_t off = dir > 0 ? from->right : from->left;
  if (off == NO_PAGE) return nullptr;
  Node* s = node(off, dir);
  if (s->leaf() != from->leaf()) corrupt("sibling on another level");
  if ((dir > 0 ? s->left : s->right) != from->offset) corrupt("broken sibling links");
  return s;
}

void Tag::normalize(Pos& p) {
  if (p.end) return;
  Node* n = cached(p.leaf);
  if (p.idx < n->n) return;
  p.idx = n->n - 1;
  step(p, +1);
}

Tag::Pos Tag::locate(const uint8_t* key, int len, uint32_t recno, Bound b) {
  Node* n = node(root_);
  int depth = 0;
  while (!n->leaf()) {
    int i = search(*n, key, len, recno, b);
    if (i == n->n) return Pos{0, 1, true};
    n = child(n, i, ++depth);
  }
  if (depth == 0) depth_ = 0;
  Pos p{n->offset, search(*n, key, len, recno, b), false};
  normalize(p);
  return p;
}

Tag::Pos Tag::edge(bool last) {
  Node* n = node(root_);
  int depth = 0;
  while (!n->leaf()) n = child(n, last ? n->n - 1 : 0, ++depth);
  if (depth == 0) depth_ = 0;
  if (n->n) return Pos{n->offset, last ? n->n - 1 : 0, false};
  Pos p{n->offset, last ? 0 : -1, false};
  if (!step(p, last ? -1 : +1)) return Pos{0, last ? -1 : 1, true};
  return p;
}

// Moves p one entry in stored order.  A position off either end is kept as end with idx
// +1 (past the last entry) or -1 (before the first).
bool Tag::step(Pos& p, int dir) {
  if (p.end) {
    if ((p.idx > 0) == (dir > 0)) return false;
    p = edge(dir < 0);
    return !p.end;
  }
  Node* n = cached(p.leaf);
  if (!n) n = node(p.leaf);
  int i = p.idx + dir;
  if (i >= 0 && i < n->n) {
    p.idx = i;
    return true;
  }
  Node* from = n;
  Node* cur = n;
  uint64_t bound = 0;
  for (uint64_t hops = 0;; hops++) {
    Node* s = sibling(cur, dir);
    if (!s) {
      p = Pos{0, dir, true};
      return false;
    }
    if (s->n) {
      int j = dir > 0 ? 0 : s->n - 1;
      if (from->n) {
        int fi = dir > 0 ? from->n - 1 : 0;
        int c = compare_entry(from->key(fi, klen_), from->recnos[fi], s->key(j, klen_), s->recnos[j], klen_);
        if (dir > 0 ? c >= 0 : c <= 0) corrupt("keys out of order across leaves");
      }
      p = Pos{s->offset, j, false};
      return true;
    }
    cur = s;
    if (hops > 64) {
      if (!bound) bound = pages_bound();
      if (hops > bound) corrupt("sibling chain loops");
    }
  }
}

uint64_t Tag::count() {
  return read_op("count", [&] {
    Node* n = node(root_);
    int depth = 0;
    while (!n->leaf()) n = child(n, 0, ++depth);
    if (depth == 0) depth_ = 0;
    uint64_t total = 0, bound = 0, hops = 0;
    const uint8_t* last_key = nullptr;
    uint32_t last_rec = 0;
    for (Node* cur = n; cur; cur = sibling(cur, +1)) {
      if (cur->n) {
        if (last_key && compare_entry(last_key, last_rec, cur->key(0, klen_), cur->recnos[0], klen_) >= 0)
          corrupt("keys out of order across leaves");
        last_key = cur->key(cur->n - 1, klen_);
        last_rec = cur->recnos[cur->n - 1];
      }
      total += uint64_t(cur->n);
      if (++hops > 64) {
        if (!bound) bound = pages_bound();
        if (hops > bound) corrupt("sibling chain loops");
      }
    }
    return total;
  });
}

bool Tag::contains(std::string_view key, uint32_t recno) {
  std::string k = make_key(key);
  return read_op("seek", [&] {
    Pos p = locate(reinterpret_cast<const uint8_t*>(k.data()), klen_, recno, Bound::EntryGE);
    if (p.end) return false;
    Node* n = cached(p.leaf);
    return n->recnos[p.idx] == recno && std::memcmp(n->key(p.idx, klen_), k.data(), klen_) == 0;
  });
}

// ---------------------------------------------------------------------------------------
// Cursor

bool Cursor::eof() const { return state_ == (tag_->info_.descending ? BeforeStart : AfterEnd); }

bool Cursor::bof() const { return state_ == (tag_->info_.descending ? AfterEnd : BeforeStart); }

void Cursor::set(const TreePos& p) {
  gen_ = tag_->gen_;
  if (p.end) {
    state_ = p.idx > 0 ? AfterEnd : BeforeStart;
    return;
  }
  const Node* n = tag_->cached(p.leaf);
  state_ = On;
  leaf_ = p.leaf;
  idx_ = p.idx;
  key_.assign(reinterpret_cast<const char*>(n->key(p.idx, tag_->klen_)), size_t(tag_->klen_));
  recno_ = n->recnos[p.idx];
}

bool Cursor::finish(bool matched) { return valid() && matched; }

// Moves one entry in stored order; a cursor whose tag changed first finds its entry again.
// With trust_leaf() a step within the leaf the cursor is on takes the leaf as it was read.
bool Cursor::move(int stored_dir) {
  if (trust_leaf_ && state_ == On && gen_ == tag_->gen_ && !tag_->cdx_.in_transaction()) {
    if (const Node* n = tag_->cached(leaf_)) {
      int i = idx_ + stored_dir;
      if (i >= 0 && i < n->n) {
        idx_ = i;
        key_.assign(reinterpret_cast<const char*>(n->key(i, tag_->klen_)), size_t(tag_->klen_));
        recno_ = n->recnos[i];
        return true;
      }
    }
  }
  return tag_->read_op("skip", [&] {
    TreePos p;
    bool gone = false;
    if (state_ == None) {
      p = Tag::Pos{0, -stored_dir, true};
    } else if (state_ != On) {
      p = Tag::Pos{0, state_ == AfterEnd ? 1 : -1, true};
    } else if (gen_ == tag_->gen_ && tag_->cached(leaf_)) {
      p = Tag::Pos{leaf_, idx_, false};
    } else {
      static_cast<Tag::Pos&>(p) = tag_->locate(reinterpret_cast<const uint8_t*>(key_.data()), tag_->klen_,
                                               recno_, Tag::Bound::EntryGE);
      gone = true;
      if (!p.end) {
        const Node* n = tag_->cached(p.leaf);
        gone = n->recnos[p.idx] != recno_ ||
               std::memcmp(n->key(p.idx, tag_->klen_), key_.data(), size_t(tag_->klen_)) != 0;
      }
    }
    if (!(gone && stored_dir > 0)) tag_->step(p, stored_dir);
    set(p);
    return valid();
  });
}

size_t Cursor::ahead(int stored_dir, uint32_t* out, size_t max) const {
  if (state_ != On || gen_ != tag_->gen_) return 0;
  size_t got = 0;
  const Node* n = tag_->cached(leaf_);
  int i = idx_ + stored_dir;
  while (n && got < max) {
    if (i >= 0 && i < n->n) {
      out[got++] = n->recnos[i];
      i += stored_dir;
      continue;
    }
    uint32_t next = stored_dir > 0 ? n->right : n->left;
    n = next == NO_PAGE ? nullptr : tag_->cached(next);
    if (n && !n->leaf()) break;
    i = stored_dir > 0 ? 0 : (n ? n->n - 1 : 0);
  }
  return got;
}

bool Cursor::first() {
  return tag_->read_op("go top", [&] {
    TreePos p;
    p = tag_->edge(tag_->info_.descending);
    set(p);
    return valid();
  });
}

bool Cursor::last() {
  return tag_->read_op("go bottom", [&] {
    TreePos p;
    p = tag_->edge(!tag_->info_.descending);
    set(p);
    return valid();
  });
}

bool Cursor::next() { return move(tag_->info_.descending ? -1 : +1); }
bool Cursor::prev() { return move(tag_->info_.descending ? +1 : -1); }

// First (forward) or last (backward) entry in stored order whose key prefix is at or past
// the given one, respectively at or before it.
bool Cursor::seek_side(std::string_view prefix, bool stored_last) {
  prefix = prefix.substr(0, size_t(tag_->klen_));
  const auto* k = reinterpret_cast<const uint8_t*>(prefix.data());
  int len = int(prefix.size());
  return tag_->read_op("seek", [&] {
    TreePos p;
    if (!stored_last) {
      p = tag_->locate(k, len, 0, Tag::Bound::PrefixGE);
    } else {
      p = tag_->locate(k, len, 0, Tag::Bound::PrefixGT);
      tag_->step(p, -1);
    }
    set(p);
    return finish(key_.compare(0, prefix.size(), prefix) == 0);
  });
}

bool Cursor::seek(std::string_view prefix) { return seek_side(prefix, tag_->info_.descending); }

bool Cursor::seek_last(std::string_view prefix) { return seek_side(prefix, !tag_->info_.descending); }

bool Cursor::seek_exact(std::string_view key) { return seek(tag_->make_key(key)); }

bool Cursor::seek_entry(std::string_view key, uint32_t recno) {
  std::string k = tag_->make_key(key);
  return tag_->read_op("seek", [&] {
    TreePos p;
    p = tag_->locate(reinterpret_cast<const uint8_t*>(k.data()), tag_->klen_, recno, Tag::Bound::EntryGE);
    set(p);
    return finish(key_ == k && recno_ == recno);
  });
}

// ---------------------------------------------------------------------------------------
// Cdx

Cdx::Cdx(int fd, const std::string& path, const OpenOptions& opt)
    : file_(fd, path, !opt.read_only, opt.use_mmap, opt.lock), opt_(opt) {}

Cdx::~Cdx() {
  if (txn_) {
    try {
      rollback();
    } catch (...) {
    }
  }
}

std::unique_ptr<Cdx> Cdx::open(const std::string& path, const OpenOptions& opt) {
  int fd = ::open(path.c_str(), (opt.read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN_FAILED, "Open error", path, "open", errno);
  return open_fd(fd, path, opt);
}

std::unique_ptr<Cdx> Cdx::open_fd(int fd, const std::string& path, const OpenOptions& opt) {
  std::unique_ptr<Cdx> cdx(new Cdx(fd, path, opt));
  cdx->load();
  return cdx;
}

// How much of the start of the file the open reads at once: the file header, the tag
// directory and the headers of every tag as a build lays them out (the largest table here
// has 15 tags), with one read.
constexpr size_t LOAD_SPAN = 20 * 1024;

void Cdx::load() {
  // The open reads under the index lock, so that the tag list, its headers and the version
  // counter are one moment's. Unless the file is mapped, the start of the file comes in with
  // one read and the open's looks are served from it (anything beyond is read as before).
  std::unique_ptr<uint8_t[]> start;  // not cleared first: only what the read gave is looked at
  bool locked = false;
  struct Done {
    PageFile& f;
    bool& locked;
    ~Done() {
      f.use_prefix(nullptr, 0);
      if (locked) f.unlock();
    }
  } done{file_, locked};
  if (!file_.mapped_file() && file_.lock_held() == PageFile::Lock::None) {
    file_.lock(PageFile::Lock::Shared, "read index");
    locked = true;
    start.reset(new uint8_t[LOAD_SPAN]);
    file_.use_prefix(start.get(), file_.read_prefix(start.get(), LOAD_SPAN));
  }
  uint8_t h[HEADER_SIZE];
  file_.read(0, h, HEADER_SIZE, "open index");
  Header hd;
  if (const char* why = parse_header(h, true, hd)) file_.corrupt("file header", why);
  TagInfo di;
  di.key_len = DIR_KEY_LEN;
  di.options = hd.options;
  di.header_offset = 0;
  dir_ = std::make_unique<Tag>(*this, di, true);

  std::vector<std::pair<std::string, uint32_t>> entries;
  dir_->read_op("open index", [&] {
    entries.clear();
    Tag::Pos p = dir_->edge(false);
    while (!p.end) {
      const Node* n = dir_->cached(p.leaf);
      std::string name(reinterpret_cast<const char*>(n->key(p.idx, DIR_KEY_LEN)), DIR_KEY_LEN);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
      entries.emplace_back(name, n->recnos[p.idx]);
      if (!dir_->step(p, +1)) break;
    }
    return 0;
  });

  // Headers that stand side by side (as a build writes them) come in with one read: the same
  // pages as one read each.
  uint32_t low = 0xFFFFFFFFu, high = 0;
  for (auto& e : entries) {
    if (!valid_node_offset(e.second)) file_.corrupt("tag directory", "bad tag header offset");
    low = std::min(low, e.second);
    high = std::max(high, e.second);
  }
  std::vector<uint8_t> run;
  if (entries.size() > 1 && uint64_t(high - low) == uint64_t(entries.size() - 1) * HEADER_SIZE) {
    std::vector<uint32_t> offs;
    for (auto& e : entries) offs.push_back(e.second);
    std::sort(offs.begin(), offs.end());
    if (std::adjacent_find(offs.begin(), offs.end()) == offs.end()) {
      run.resize(size_t(high - low) + HEADER_SIZE);
      file_.read(low, run.data(), run.size(), "open index");
    }
  }
  for (auto& [name, off] : entries) {
    uint8_t own[HEADER_SIZE];
    const uint8_t* th = own;
    if (!run.empty())
      th = run.data() + (off - low);
    else
      file_.read(off, own, HEADER_SIZE, "open index");
    Header t;
    if (const char* why = parse_header(th, false, t)) file_.corrupt("tag " + name, why);
    TagInfo info;
    info.name = name;
    info.key_expr = t.key_expr;
    info.for_expr = t.for_expr;
    info.key_len = t.key_len;
    info.options = t.options;
    info.unique = t.options & OPT_UNIQUE;
    info.has_for = (t.options & OPT_FOR) || !t.for_expr.empty();
    info.compact = t.options & OPT_COMPACT;
    info.compound = t.options & OPT_COMPOUND;
    info.descending = t.descending;
    info.header_offset = off;
    if (opt_.key_type) info.key_type = opt_.key_type(info);
    tags_.push_back(std::make_unique<Tag>(*this, std::move(info), false));
  }
  std::stable_sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) {
    return a->info_.header_offset < b->info_.header_offset;
  });
  loaded_version_ = file_.probe(0).version;
}

Tag* Cdx::find_tag(std::string_view name) {
  std::string want = upper_name(name);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  for (auto& t : tags_)
    if (upper_name(t->info_.name) == want) return t.get();
  return nullptr;
}

PageFile::Probe Cdx::txn_probe(uint32_t header_off) {
  if (uint64_t(header_off) + 12 <= txn_heads_.size())
    return PageFile::probe_of(txn_heads_.data() + header_off);
  return file_.probe(header_off);
}

uint32_t Cdx::version() { return txn_ ? file_seen_.version : file_.probe(0).version; }

void Cdx::begin() {
  if (txn_) throw RtError(DRIVER_NAME, EG_ARG, 0, "Index transaction already open", path(), "begin");
  if (!file_.writable())
    throw RtError(DRIVER_NAME, EG_WRITE, SUB_WRITE_REFUSED, "Write not allowed", path(), "begin");
  file_.lock(PageFile::Lock::Exclusive, "lock index");
  // Under the lock nobody else changes a header until commit: the file header and the tag
  // headers near it are read once, with one read, for the whole transaction (into the
  // buffer of the last one: not cleared again before each read).
  if (!file_.mapped_file()) {
    uint64_t span = 12;
    for (auto& t : tags_) {
      uint64_t end = uint64_t(t->info_.header_offset) + 12;
      if (end <= TXN_HEADER_SPAN && end > span) span = end;
    }
    txn_heads_.resize(size_t(span));
    txn_heads_.resize(file_.read_prefix(txn_heads_.data(), txn_heads_.size()));
  } else {
    txn_heads_.clear();
  }
  file_seen_ = txn_probe(0);
  free_head_ = file_seen_.free_list;
  if (free_head_ == 0 || !valid_node_offset(free_head_)) free_head_ = NO_PAGE;
  freed_.clear();
  file_end_ = 0;
  txn_ = true;
  for_each_tree([](Tag* t) { t->touched_ = false; });
}

void Cdx::rollback() {
  for_each_tree([](Tag* t) {
    if (t->touched_) {
      t->drop_cache();
      t->synced_ = false;
      t->touched_ = false;
      t->pending_header_.clear();
    }
  });
  freed_.clear();
  txn_ = false;
  if (file_.lock_held() != PageFile::Lock::None) file_.unlock();
}

void Cdx::commit(const CommitHook& before_write) {
  if (!txn_) return;
  try {
    // Everything the commit writes is laid out first, so that a journal can save what each
    // region holds before the first of them is written.
    std::vector<TxnOut>& outs = outs_;
    std::vector<Tag::PageOut>& pages = pages_;
    std::vector<Original>& originals = originals_;
    std::vector<Written>& written = written_;
    outs.clear();
    pages.clear();
    originals.clear();
    written.clear();
    changed_trees_.clear();
    for_each_tree([&](Tag* t) {
      if (t->touched_) {
        changed_trees_.push_back(t);
        t->commit_pages(pages);
      }
    });
    bool any = !changed_trees_.empty();
    // Dirty nodes in file order, runs of neighbouring pages in one write.
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.off < b.off; });
    pages.erase(
        std::unique(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.off == b.off; }),
        pages.end());
    // A page that a tag of this transaction holds unchanged, as the file has it: the tag's
    // cache was checked against its counters under the lock, and the copy is what was read
    // or last written. A run takes in a gap of such pages between two dirty ones, written back
    // as they are: far cheaper than another write. The journal is not told of them: a write
    // of the bytes a page holds leaves it as it was however much of the write is done.
    const size_t below_heads = txn_heads_.size();
    auto as_filed = [&](uint32_t off) -> const Node* {
      if (off < below_heads) return nullptr;
      for (Tag* t : changed_trees_)
        if (const Node* n = t->cached(off); n && !n->dirty && n->raw.size() == PAGE_SIZE) return n;
      return nullptr;
    };
    constexpr uint32_t kGapPages = 2;
    // Room for the most this commit can put in out_buf_: the runs with their gaps, the freed
    // pages and the counters of the tag headers. Grown, never cleared: every byte written is
    // put there first.
    const size_t most =
        (pages.size() * (kGapPages + 1) + freed_.size()) * PAGE_SIZE + (tags_.size() + 1) * 12;
    if (out_buf_.size() < most) out_buf_.resize(most);
    uint8_t* const buf = out_buf_.data();
    size_t used = 0;
    regions_.clear();  // the runs' changed pages, then the other writes
    for (size_t i = 0; i < pages.size();) {
      size_t j = i + 1;
      uint32_t end = pages[i].off + PAGE_SIZE;
      while (j < pages.size()) {
        if (pages[j].off != end) {
          if (pages[j].off - end > kGapPages * PAGE_SIZE) break;
          bool filled = true;
          for (uint32_t g = end; filled && g < pages[j].off; g += PAGE_SIZE) filled = as_filed(g) != nullptr;
          if (!filled) break;
        }
        end = pages[j++].off + PAGE_SIZE;
      }
      const size_t run = used;
      size_t k = i;
      for (uint32_t off = pages[i].off; off < end; off += PAGE_SIZE) {
        const size_t at = run + (off - pages[i].off);
        if (pages[k].off != off) {
          std::memcpy(buf + at, as_filed(off)->raw.data(), PAGE_SIZE);
          continue;
        }
        if (k == i || pages[k - 1].off + PAGE_SIZE != off)
          regions_.emplace_back(off, PAGE_SIZE);
        else
          regions_.back().second += PAGE_SIZE;
        const Tag::PageOut& p = pages[k++];
        if (!encode_node(*p.node, p.tag->klen_, p.tag->pad_, buf + at))
          throw RtError(DRIVER_NAME, EG_WRITE, 0, "Index node overflow", path(), "commit");
        if (p.node->raw.size() == PAGE_SIZE) originals.push_back(Original{p.off, p.node->raw});
        written.push_back(Written{p.node, at});
      }
      used += end - pages[i].off;
      outs.push_back(TxnOut{pages[i].off, run, end - pages[i].off, nullptr, false, false, true});
      i = j;
    }
    // The new counters of the headers that begin() read go out with one write at the end,
    // up to the last changed one: the bytes around them are what the file held when this
    // transaction took the lock, and under the lock nobody else writes them. Not when this
    // transaction writes pages or a whole header there itself.
    size_t span = txn_heads_.size();
    for (const Tag::PageOut& o : pages)
      if (o.off < span) span = 0;
    for (auto& t : tags_)
      if (!t->pending_header_.empty()) {
        if (t->info_.header_offset < span) span = 0;
        outs.push_back(TxnOut{t->info_.header_offset, 0, t->pending_header_.size(), t->pending_header_.data(),
                              false, false, false});
      }
    uint32_t head = free_head_;
    if (!freed_.empty()) any = true;
    for (uint32_t off : freed_) {
      if (off < span) span = 0;
      std::memset(buf + used, 0, PAGE_SIZE);
      put32(buf + used, head);
      outs.push_back(TxnOut{off, used, PAGE_SIZE, nullptr, false, false, false});
      used += PAGE_SIZE;
      head = off;
    }
    uint32_t fv = file_seen_.version + 1;
    PageFile::Probe fp = file_seen_;
    head_counters_.clear();
    if (any) {
      size_t end = 12;
      // The headers as begin() read them, up to the last one written, with new counters:
      // txn_heads_ stays as read for the hook and gets the new counters after it (the next
      // begin() reads it again).
      counters_.assign(1, {0, 12});
      for (auto& t : tags_)
        if (t->touched_) {
          PageFile::Probe tp = t->seen_;
          tp.root = t->root_;
          tp.version++;
          if (uint64_t(t->info_.header_offset) + 12 <= span) {
            head_counters_.emplace_back(t->info_.header_offset, tp);
            counters_.emplace_back(t->info_.header_offset, 12);
            end = std::max<size_t>(end, size_t(t->info_.header_offset) + 12);
          } else {
            PageFile::store_probe(buf + used, tp);
            outs.push_back(TxnOut{t->info_.header_offset, used, 12, nullptr, true, false, false});
            used += 12;
          }
        }
      if (dir_->touched_) fp.root = dir_->root_;
      // An empty list keeps the spelling the file had for it (some writers put 0, not -1).
      bool was_empty = file_seen_.free_list == 0 || file_seen_.free_list == NO_PAGE;
      fp.free_list = head != NO_PAGE ? head : was_empty ? file_seen_.free_list : NO_PAGE;
      fp.version = fv;
      if (span >= 12) {
        head_counters_.emplace_back(0, fp);
        outs.push_back(TxnOut{0, 0, end, txn_heads_.data(), true, true, false});
      } else {
        PageFile::store_probe(buf + used, fp);
        outs.push_back(TxnOut{0, used, 12, nullptr, true, false, false});
        used += 12;
      }
    }
    if (before_write && !outs.empty()) {
      for (const TxnOut& o : outs) {
        if (o.run) continue;
        if (!o.heads)
          regions_.emplace_back(o.off, o.len);
        else
          regions_.insert(regions_.end(), counters_.begin(), counters_.end());
      }
      before_write(regions_, txn_heads_, originals);
    }
    for (auto [off, probe] : head_counters_) PageFile::store_probe(txn_heads_.data() + off, probe);
    for (const TxnOut& o : outs) {
      file_.write(uint32_t(o.off), o.from ? o.from : buf + o.at, o.len);
      if (o.header) file_.stats.pages_written -= (o.len + PAGE_SIZE - 1) / PAGE_SIZE;
    }
    // What the file holds now.
    for (const Written& w : written) {
      w.node->raw.assign(buf + w.at, buf + w.at + PAGE_SIZE);
      w.node->clean = w.node->tail = w.node->n;
      w.node->raw_stored = w.node->stored;
    }
    if (any && opt_.sync_on_commit) file_.sync();
    for (auto& t : tags_) t->pending_header_.clear();
    freed_.clear();
    if (any) {
      for (auto& t : tags_)
        if (t->touched_) t->after_commit(fv, false);
      if (dir_->touched_) {
        dir_->after_commit(fv, false);
        dir_->seen_ = fp;
      }
      for_each_tree([&](Tag* t) {
        if (!t->touched_ && t->synced_ && t->seen_file_ == file_seen_.version) t->seen_file_ = fv;
      });
      if (!dir_->touched_ && dir_->synced_) dir_->seen_ = fp;
      file_seen_ = fp;
    }
  } catch (...) {
    // With a journal the caller puts the file back first, under the lock, and then rolls
    // back; without one the change is simply given up.
    if (!before_write) rollback();
    throw;
  }
  for_each_tree([](Tag* t) { t->touched_ = false; });
  txn_ = false;
  file_.unlock();
}

}  // namespace engine::cdx
