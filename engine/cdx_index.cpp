#include "engine/cdx_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/error.h"
#include "engine/expr.h"
#include "engine/io/io.h"
#include "engine/journal.h"
#include "engine/paths.h"
#include "engine/table.h"

namespace engine {

namespace {

std::string upper_name(std::string_view name) {
  std::string s(name.substr(0, 10));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Type engine_type(cdx::KeyType t) {
  switch (t) {
    case cdx::KeyType::Numeric:
      return Type::Number;
    case cdx::KeyType::Date:
      return Type::Date;
    default:
      return Type::Char;
  }
}

// A double read back from a numeric key, as the exact decimal it was written from: the
// shortest spelling that reads back as the same double.
Decimal decimal_of(double v) {
  if (!std::isfinite(v)) return Decimal();
  if (std::fabs(v) >= 1e30) v = std::copysign(1e30, v);  // beyond any N field
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec == std::errc()) {
    if (auto d = Decimal::parse(std::string_view(buf, static_cast<size_t>(r.ptr - buf)))) return *d;
  }
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, Decimal::kMaxScale);
  if (r.ec == std::errc()) {
    if (auto d = Decimal::parse(std::string_view(buf, static_cast<size_t>(r.ptr - buf)))) return *d;
  }
  return Decimal();
}

// The fields of the table, read from its header, for compiling tag expressions.
struct TableHead {
  std::vector<DbfField> fields;
  uint8_t flags = 0;
};

std::optional<TableHead> read_table_head(const std::string& dbf_path) {
  int fd = ::open(dbf_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  char first[32];
  ssize_t n = ::pread(fd, first, 32, 0);
  if (n < 0) return std::nullopt;
  DbfHeader h = parse_prefix(std::string_view(first, static_cast<size_t>(n)), dbf_path);
  std::string whole(h.header_len, '\0');
  n = ::pread(fd, whole.data(), whole.size(), 0);
  if (n < 0) return std::nullopt;
  whole.resize(static_cast<size_t>(n));
  parse_fields(h, whole, dbf_path);
  return TableHead{std::move(h.fields), h.flags};
}

// The key type of a tag, from its key expression compiled against the table's fields. A
// numeric or date key that is not 8 bytes long cannot be one; calling it a character tag
// lets the table see that its expression does not fit and refuse writes.
cdx::KeyType resolve_key_type(const cdx::TagInfo& t, const std::vector<DbfField>& fields) {
  // Any other length is a character tag whatever the expression (and the table compiles it).
  if (t.key_len != 8) return cdx::KeyType::Character;
  try {
    Type k = Expr::compile(t.key_expr, fields).type();
    if ((k == Type::Number || k == Type::Date) && t.key_len == 8) return cdx_key_type(k);
  } catch (const RtError&) {
    // The table compiles it again and reports what is wrong with it.
  }
  return cdx::KeyType::Character;
}

TagInfo info_of(const cdx::TagInfo& t) {
  TagInfo i;
  i.name = t.name;
  i.key_expr = t.key_expr;
  i.for_expr = t.for_expr;
  i.key_type = engine_type(t.key_type);
  i.key_len = t.key_len;
  i.descending = t.descending;
  i.unique = t.unique;
  return i;
}

cdx::BuildTag build_tag_of(const TagInfo& info) {
  return cdx::BuildTag(TagSpec{info.name, info.key_expr, info.for_expr, info.descending, info.unique},
                       info.key_len, cdx_key_type(info.key_type));
}

std::string trim_name(std::string_view key) {
  std::string s(key);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

// --- keys -----------------------------------------------------------------------------------

cdx::KeyType cdx_key_type(Type t) {
  switch (t) {
    case Type::Number:
      return cdx::KeyType::Numeric;
    case Type::Date:
      return cdx::KeyType::Date;
    default:
      return cdx::KeyType::Character;
  }
}

std::string encode_key(const Key& key) {
  switch (key.type) {
    case Type::Number:
      return cdx::numeric_key(key.number.to_double());
    case Type::Date:
      return cdx::date_key(key.date.julian());
    default:
      return key.chars;
  }
}

Key decode_key(cdx::KeyType type, std::string_view bytes) {
  switch (type) {
    case cdx::KeyType::Numeric:
      return Key::of_number(decimal_of(cdx::numeric_from_key(bytes)));
    case cdx::KeyType::Date:
      return Key::of_date(Date::from_julian(cdx::date_from_key(bytes)));
    default:
      return Key::of_chars(std::string(bytes));
  }
}

// --- paths -----------------------------------------------------------------------------------

namespace {

std::string stem_of(const std::string& dbf_path, std::string* ext) {
  std::string base = base_name(dbf_path);
  size_t dot = base.rfind('.');
  if (ext) *ext = dot != std::string::npos ? base.substr(dot) : std::string();
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

}  // namespace

std::string find_structural_index(const std::string& dbf_path) {
  Settings here;
  here.default_folder = dir_name(dbf_path);
  auto p = find_existing(here, stem_of(dbf_path, nullptr) + ".cdx");
  return p ? *p : std::string();
}

std::string new_structural_index(const std::string& dbf_path) {
  std::string ext;
  std::string stem = stem_of(dbf_path, &ext);
  bool upper = ext.size() > 1 && std::isupper(static_cast<unsigned char>(ext[1]));
  std::string dir = dir_name(dbf_path);
  return (dir.empty() ? std::string() : dir + "/") + stem + (upper ? ".CDX" : ".cdx");
}

// --- tags and cursors --------------------------------------------------------------------------

class CdxTag : public Tag {
 public:
  CdxTag(CdxIndexFile& file, TagInfo info, cdx::Tag* tag) : file_(file), info_(std::move(info)), tag_(tag) {}
  const TagInfo& info() const override { return info_; }
  void insert(const Key& key, uint32_t recno) override;
  void remove(const Key& key, uint32_t recno) override;
  std::unique_ptr<OrderCursor> cursor() override;

  cdx::Tag& live() {
    file_.ready();
    if (!tag_) file_.refuse("Index tag " + info_.name + " is not in the file", "ORDER");
    return *tag_;
  }

  CdxIndexFile& file_;
  TagInfo info_;
  cdx::Tag* tag_;
  std::optional<cdx::BuildTag> staged_;

 private:
  template <class F>
  void change(F&& f);
  void insert_unique(const std::string& key, uint32_t recno);
};

template <class F>
void CdxTag::change(F&& f) {
  bool own = !file_.in_update_;
  if (own) file_.begin_update();
  try {
    f(live());
  } catch (...) {
    // Half a change of one record must never reach the file: the update is rolled back.
    file_.failed_ = true;
    if (own) {
      try {
        file_.end_update();
      } catch (...) {
      }
    }
    throw;
  }
  if (own) file_.end_update();
}

namespace {
// encode_key() without a copy of a character key (nearly every tag's): `scratch` holds the
// bytes of the other types.
std::string_view key_bytes(const Key& key, std::string& scratch) {
  if (key.type != Type::Number && key.type != Type::Date) return key.chars;
  scratch = encode_key(key);
  return scratch;
}
}  // namespace

void CdxTag::insert(const Key& key, uint32_t recno) {
  std::string scratch;
  std::string_view k = key_bytes(key, scratch);
  change([&](cdx::Tag& t) {
    if (info_.unique)
      insert_unique(t.make_key(k), recno);
    else
      t.insert(k, recno);
  });
}

void CdxTag::remove(const Key& key, uint32_t recno) {
  std::string scratch;
  std::string_view k = key_bytes(key, scratch);
  change([&](cdx::Tag& t) { t.remove(k, recno); });
}

// A unique tag keeps the lowest record number of each key, as a rebuild would.
void CdxTag::insert_unique(const std::string& key, uint32_t recno) {
  cdx::Tag& t = *tag_;
  cdx::Cursor c = t.cursor();
  if (c.seek(key)) {
    uint32_t held = c.recno();
    if (held <= recno) return;
    t.remove(key, held);
  }
  t.insert(key, recno);
}

class CdxCursor : public OrderCursor {
 public:
  explicit CdxCursor(CdxTag& tag) : t_(tag) {}

  bool first() override { return moved(at().first()); }
  bool last() override { return moved(at().last()); }
  bool next() override { return moved(at().next()); }
  bool prev() override { return moved(at().prev()); }
  bool seek(const Key& k) override {
    at().seek(encode_key(k));
    return moved(at().valid());
  }
  bool seek_last(const Key& k) override {
    at().seek_last(encode_key(k));
    return moved(at().valid());
  }
  bool find(const Key& k, uint32_t recno) override {
    cdx::Cursor& c = at();
    bool hit = c.seek_entry(c.tag().make_key(encode_key(k)), recno);
    moved(c.valid());
    return hit;
  }
  const Key& key() const override {
    if (!key_fresh_) {
      key_ = decode_key(c_->tag().info().key_type, c_->key());
      key_fresh_ = true;
    }
    return key_;
  }
  uint32_t recno() const override { return c_->recno(); }
  size_t upcoming(int direction, uint32_t* out, size_t max) const override {
    if (!c_ || gen_ != t_.file_.generation_) return 0;
    return c_->ahead(c_->tag().info().descending ? -direction : direction, out, max);
  }

 private:
  // The file library's cursor, started again when the file under it was replaced.
  cdx::Cursor& at() {
    cdx::Tag& t = t_.live();
    if (!c_ || gen_ != t_.file_.generation_) {
      c_.emplace(t.cursor());
      // A skip in an index order sees the tag at most one leaf old, as it sees the records
      // at most one block old (engine/table.h).
      c_->trust_leaf(true);
      gen_ = t_.file_.generation_;
    }
    return *c_;
  }
  bool moved(bool ok) {
    key_fresh_ = false;
    return ok;
  }

  CdxTag& t_;
  std::optional<cdx::Cursor> c_;
  uint64_t gen_ = 0;
  mutable Key key_;
  mutable bool key_fresh_ = false;
};

std::unique_ptr<OrderCursor> CdxTag::cursor() { return std::make_unique<CdxCursor>(*this); }

// --- the index file ----------------------------------------------------------------------------

CdxIndexFile::CdxIndexFile(std::string path, bool exclusive, const CdxDriverOptions& options,
                           std::vector<DbfField> fields, bool fresh, int fd, bool read_only)
    : path_(std::move(path)), exclusive_(exclusive), options_(options), fields_(std::move(fields)) {
  if (!fresh) open_file(fd, read_only);
}

CdxIndexFile::~CdxIndexFile() {
  if (in_update_ && cdx_ && cdx_->in_transaction()) {
    try {
      cdx_->rollback();
    } catch (...) {
    }
  }
}

cdx::OpenOptions CdxIndexFile::open_options() const {
  cdx::OpenOptions o;
  o.use_mmap = options_.use_mmap;
  o.sync_on_commit = options_.sync_on_commit;
  o.lock.timeout_ms = options_.lock_timeout_ms;
  // The index file object owns its Cdx, which is the only holder of the resolver.
  o.key_type = [this](const cdx::TagInfo& t) { return resolve_key_type(t, fields_); };
  return o;
}

// The descriptor of the file at path_ for read and write (read-only where the system allows
// no more), -1 with errno set when it cannot be opened.
static int open_index_fd(const std::string& path, bool& read_only) {
  read_only = false;
  int fd = io::open_file(path, O_RDWR);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    fd = io::open_file(path, O_RDONLY);
    read_only = true;
  }
  return fd;
}

void CdxIndexFile::open_file(int fd, bool read_only) {
  if (fd < 0) fd = open_index_fd(path_, read_only);
  if (fd < 0) throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN, "Open error", path_, "OPEN INDEX", errno);
  io::FileId id;
  if (!io::identify(fd, id)) {
    int e = errno;
    ::close(fd);
    throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN, "Open error", path_, "OPEN INDEX", e);
  }
  dev_ = id.dev;
  ino_ = id.ino;
  cdx::OpenOptions o = open_options();
  o.read_only = read_only;
  cdx_ = cdx::Cdx::open_fd(fd, path_, o);
  seen_version_ = cdx_->loaded_version();
  ++generation_;

  // Tags this handle already knows keep their objects (the table holds them); they are
  // matched by name.
  std::vector<std::unique_ptr<CdxTag>> old = std::move(tags_);
  tags_.clear();
  for (size_t i = 0; i < cdx_->tag_count(); ++i) {
    cdx::Tag& t = cdx_->tag(i);
    std::unique_ptr<CdxTag> mine;
    for (auto& o2 : old)
      if (o2 && upper_name(o2->info_.name) == upper_name(t.name())) mine = std::move(o2);
    if (mine) {
      mine->tag_ = &t;
      mine->staged_.reset();
      if (cdx_key_type(mine->info_.key_type) != t.info().key_type)
        t.set_key_type(cdx_key_type(mine->info_.key_type));
    } else {
      mine = std::make_unique<CdxTag>(*this, info_of(t.info()), &t);
    }
    tags_.push_back(std::move(mine));
  }
}

size_t CdxIndexFile::tag_count() const { return tags_.size(); }
Tag& CdxIndexFile::tag(size_t i) { return *tags_.at(i); }

void CdxIndexFile::refuse(const std::string& why, const char* op) const {
  throw RtError(DRIVER_NAME, EG_WRITE, SUB_WRITE, why, path_, op);
}

Tag& CdxIndexFile::create_tag(const TagInfo& info) {
  if (!exclusive_) throw RtError(DRIVER_NAME, EG_SHARED, SUB_EXCLUSIVE, "Exclusive required", path_, "INDEX");
  TagInfo in = info;
  in.name = upper_name(info.name);
  CdxTag* t = nullptr;
  for (auto& x : tags_)
    if (upper_name(x->info_.name) == in.name) t = x.get();
  if (!t) {
    tags_.push_back(std::make_unique<CdxTag>(*this, in, nullptr));
    t = tags_.back().get();
  }
  t->info_ = in;
  t->staged_ = build_tag_of(in);
  staged_ = true;
  return *t;
}

void CdxIndexFile::rebuild(Tag& tag, std::vector<IndexEntry> entries) {
  if (!exclusive_) throw RtError(DRIVER_NAME, EG_SHARED, SUB_EXCLUSIVE, "Exclusive required", path_, "INDEX");
  CdxTag& t = static_cast<CdxTag&>(tag);
  cdx::BuildTag b = build_tag_of(t.info_);
  b.keys.reserve(entries.size() * static_cast<size_t>(b.key_len));
  b.recnos.reserve(entries.size());
  for (const IndexEntry& e : entries) b.add(encode_key(e.key), e.recno);
  entries.clear();
  t.staged_ = std::move(b);
  staged_ = true;
}

// One new file with every tag: the staged ones with their new entries, the others copied
// from the old file. Written beside the index and renamed over it (build_cdx), then opened.
void CdxIndexFile::write_staged() {
  std::vector<cdx::BuildTag> all;
  all.reserve(tags_.size());
  uint32_t widest = 0;
  for (auto& t : tags_) {
    if (t->staged_) {
      all.push_back(std::move(*t->staged_));
      t->staged_.reset();
    } else if (t->tag_) {
      all.push_back(cdx::export_tag(*t->tag_));
    } else {
      all.push_back(build_tag_of(t->info_));
    }
    for (uint32_t r : all.back().recnos) widest = std::max(widest, r);
  }
  cdx::BuildOptions bo;
  bo.max_recno = widest;
  bo.sync = options_.sync_on_commit || sync_writes_;
  if (journal_ && journal_->active()) {
    // The rebuild is part of the table's change (a pack): the old file is kept until the
    // change commits, and a rollback puts it back.
    bo.before_replace = [this] {
      journal_->keep_replaced(journal_->add_file(cdx_ ? cdx_->file().fd() : -1, path_));
    };
  }
  staged_ = false;
  try {
    cdx::build_cdx(path_, all, bo);
  } catch (...) {
    // Nothing was replaced; the tags keep what they had (the old file, or nothing).
    throw;
  }
  for (auto& t : tags_) t->tag_ = nullptr;
  cdx_.reset();
  open_file();
}

void CdxIndexFile::ready() {
  if (staged_) write_staged();
}

cdx::Cdx* CdxIndexFile::file() {
  ready();
  return cdx_.get();
}

cdx::IoStats CdxIndexFile::stats() const { return cdx_ ? cdx_->stats() : cdx::IoStats{}; }

void CdxIndexFile::check_identity() {
  io::FileId id;
  if (!io::identify(path_, id) || id.ino != ino_ || id.dev != dev_)
    refuse("Write not allowed: the index file was replaced by another program; open the table again",
           "UPDATE");
  size_seen_ = id.size;
}

// Another program may have added, replaced or dropped tags since this handle read the tag
// list; writing on would leave its new tags behind. Looked at only when the file changed
// since this handle last knew its tag list to be current.
void CdxIndexFile::check_tag_list() {
  uint32_t v = cdx_->version();
  if (v == seen_version_) return;
  cdx::Cursor c = cdx_->directory().cursor();
  size_t n = 0;
  bool same = true;
  for (bool ok = c.first(); ok && same; ok = c.next(), ++n) {
    std::string name = trim_name(c.key());
    same = false;
    for (auto& t : tags_)
      if (t->tag_ && t->tag_->info().header_offset == c.recno() &&
          upper_name(t->tag_->name()) == upper_name(name))
        same = true;
  }
  if (!same || n != tags_.size())
    refuse("Write not allowed: another program changed the tags of this index; open the table again",
           "UPDATE");
  seen_version_ = v;
}

void CdxIndexFile::begin_update() {
  if (in_update_) throw RtError(DRIVER_NAME, EG_ARG, 0, "Index update already open", path_, "UPDATE");
  ready();
  if (!cdx_) refuse("The index file has not been written yet", "UPDATE");
  size_seen_.reset();
  cdx_->begin();
  in_update_ = true;
  failed_ = false;
  try {
    // Under the lock: the size it sees stays the file's until the commit, and the journal
    // need not look again.
    if (!exclusive_) check_identity();
    if (!exclusive_) check_tag_list();
  } catch (...) {
    in_update_ = false;
    cdx_->rollback();
    throw;
  }
}

void CdxIndexFile::end_update() { end_update_with({}); }

void CdxIndexFile::end_update_with(const std::function<void()>& first) {
  if (!in_update_ || failed_) {
    if (in_update_) {
      in_update_ = false;
      failed_ = false;
      cdx_->rollback();
    }
    if (first) first();
    return;
  }
  bool first_done = !first;
  if (journal_ && journal_->active()) {
    // Every region the commit writes is saved in the table's journal first, together with
    // what the table's own writes (`first`) saved: one write of the journal for both. A
    // failed commit keeps the update open (see index.h).
    cdx_->commit([&](const std::vector<std::pair<uint64_t, uint64_t>>& regions,
                     std::span<const uint8_t> heads, const std::vector<cdx::Cdx::Original>& pages) {
      int slot = journal_->add_file(cdx_->file().fd(), path_, size_seen_);
      // After a rollback the file's version counter moves on, so that other processes that
      // looked at the half-written file drop what they cached of it.
      journal_->bump_on_rollback(slot, 8);
      std::vector<Journal::Known>& known = known_;
      known.clear();
      known.push_back(Journal::Known{0, heads});
      for (const cdx::Cdx::Original& p : pages) known.push_back(Journal::Known{p.off, p.bytes});
      journal_->protect(slot, regions, known);
      journal_->flush();
      if (!first_done) {
        first_done = true;
        first();
      }
    });
  } else {
    // Nothing can be put back without a journal: the update ends either way.
    try {
      if (!first_done) {
        first_done = true;
        first();
      }
      cdx_->commit();
    } catch (...) {
      in_update_ = false;
      if (cdx_->in_transaction()) cdx_->rollback();
      throw;
    }
  }
  in_update_ = false;
  dirty_ = true;
  // Our own commit moved the version on; the tag list is still the one we know. (The
  // version the commit wrote, not the file's now: a change another program made since
  // must still be looked at.)
  seen_version_ = cdx_->txn_version();
  // A commit with nothing to write: the index never held the table's writes back.
  if (!first_done) first();
}

void CdxIndexFile::abort_update() {
  if (!in_update_) return;
  in_update_ = false;
  failed_ = false;
  if (cdx_ && cdx_->in_transaction()) cdx_->rollback();
}

void CdxIndexFile::refresh() { ready(); }

void CdxIndexFile::flush() {
  ready();
  if (dirty_ && cdx_) {
    cdx_->file().sync();
    dirty_ = false;
  }
}

// --- the driver ----------------------------------------------------------------------------------

std::unique_ptr<IndexFile> CdxIndexDriver::open(const std::string& dbf_path, bool exclusive,
                                                const Settings& settings) {
  std::optional<TableHead> head = read_table_head(dbf_path);
  if (!head) return nullptr;
  return open(dbf_path, exclusive, settings, head->fields, head->flags);
}

std::unique_ptr<IndexFile> CdxIndexDriver::open(const std::string& dbf_path, bool exclusive,
                                                const Settings& settings, const std::vector<DbfField>& fields,
                                                uint8_t flags) {
  std::string ext;
  stem_of(dbf_path, &ext);
  // A copy under another extension (an export) shares its name with the table it came
  // from but not its index, unless its header says it has one.
  if (::strcasecmp(ext.c_str(), ".dbf") != 0 && !(flags & kFlagStructuralIndex)) return nullptr;
  // The index under the table's own name spelled as find_structural_index() tries it first:
  // opened at once when it is there (no look before the open); any other spelling, or a
  // file that will not open, goes the way of the full look.
  std::string exact = join_path(dir_name(dbf_path), stem_of(dbf_path, nullptr) + ".cdx");
  bool read_only = false;
  int fd = open_index_fd(exact, read_only);
  std::string cdx = fd >= 0 ? exact : find_structural_index(dbf_path);
  if (cdx.empty()) return nullptr;
  auto f = std::make_unique<CdxIndexFile>(cdx, exclusive, options_, fields, false, fd, read_only);
  f->sync_writes_ = settings.sync_writes;
  return f;
}

std::unique_ptr<IndexFile> CdxIndexDriver::create(const std::string& dbf_path, const Settings& settings) {
  std::optional<TableHead> head = read_table_head(dbf_path);
  if (!head) throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN, "Open error", dbf_path, "INDEX", errno);
  std::string path = find_structural_index(dbf_path);
  if (path.empty()) path = new_structural_index(dbf_path);
  // Nothing is written until the first tag has its entries (see write_staged).
  auto f = std::make_unique<CdxIndexFile>(path, true, options_, std::move(head->fields), true);
  f->sync_writes_ = settings.sync_writes;
  return f;
}

CdxIndexDriver& cdx_driver() {
  static CdxIndexDriver driver;
  return driver;
}

IndexDriver* default_index_driver() { return &cdx_driver(); }

// --- audit ------------------------------------------------------------------------------------------

bool IndexAudit::ok() const {
  if (!check.ok() || !problems.empty()) return false;
  for (const TagAudit& t : tags)
    if (!t.problems.empty()) return false;
  return true;
}

std::string IndexAudit::text() const {
  std::string out;
  for (const std::string& p : check.problems) out += p + "\n";
  for (const std::string& p : problems) out += p + "\n";
  for (const TagAudit& t : tags)
    for (const std::string& p : t.problems) out += t.info.name + ": " + p + "\n";
  return out;
}

namespace {

std::string printable(std::string_view key, cdx::KeyType type) {
  if (type == cdx::KeyType::Character) {
    std::string s;
    for (char c : key) s += (static_cast<unsigned char>(c) < 32) ? '?' : c;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return "\"" + s + "\"";
  }
  Key k = decode_key(type, key);
  return type == cdx::KeyType::Numeric ? k.number.to_string() : k.date.dtos();
}

struct Entry {
  std::string key;
  uint32_t recno;
  bool operator<(const Entry& o) const {
    int c = key.compare(o.key);
    return c != 0 ? c < 0 : recno < o.recno;
  }
};

}  // namespace

IndexAudit audit_index(const std::string& dbf_path, const Settings& settings, bool strict) {
  if (find_structural_index(dbf_path).empty()) return IndexAudit{};
  auto table = Table::open(dbf_path, OpenMode::Shared, settings, nullptr);
  if (!table) {
    IndexAudit a;
    a.index_path = find_structural_index(dbf_path);
    a.problems.push_back("the table is held exclusively by another program");
    return a;
  }
  return audit_index(*table, strict);
}

IndexAudit audit_index(Table& table_ref, bool strict) {
  Table* table = &table_ref;
  IndexAudit a;
  table->commit();  // staged rebuilds reach the file
  a.index_path = find_structural_index(table->path());
  if (a.index_path.empty()) return a;
  cdx::OpenOptions o;
  o.read_only = true;
  o.use_mmap = false;
  std::vector<DbfField> fields = table->fields();
  o.key_type = [fields](const cdx::TagInfo& t) { return resolve_key_type(t, fields); };
  std::unique_ptr<cdx::Cdx> cdx = cdx::Cdx::open(a.index_path, o);
  a.check = cdx::check_cdx(*cdx, cdx::CheckOptions{strict});

  struct Want {
    Expr key, cond;
    bool usable = false;
    std::vector<Entry> entries;
  };
  std::vector<Want> want(cdx->tag_count());
  for (size_t i = 0; i < cdx->tag_count(); ++i) {
    cdx::Tag& t = cdx->tag(i);
    TagAudit ta;
    ta.info = info_of(t.info());
    try {
      want[i].key = table->compile(t.info().key_expr);
      if (!t.info().for_expr.empty()) want[i].cond = table->compile(t.info().for_expr);
      Type kt = want[i].key.type() == Type::Logical ? Type::Char : want[i].key.type();
      if (kt != ta.info.key_type)
        ta.problems.push_back(std::string("key expression is ") + type_name(kt) + ", the tag holds " +
                              type_name(ta.info.key_type) + " keys");
      else if (want[i].cond.valid() && want[i].cond.type() != Type::Logical)
        ta.problems.push_back("FOR condition is not logical");
      else
        want[i].usable = true;
    } catch (const RtError& e) {
      ta.problems.push_back("cannot evaluate: " + e.description + " in " + e.operation);
    }
    a.tags.push_back(std::move(ta));
  }
  uint32_t keep = table->recno();
  bool keep_eof = table->eof();
  uint32_t count = table->reccount();
  for (uint32_t r = 1; r <= count; ++r) {
    table->go_to(r);
    for (size_t i = 0; i < want.size(); ++i) {
      Want& w = want[i];
      if (!w.usable) continue;
      if (w.cond.valid() && !table->test(w.cond)) continue;
      Key k = Key::of_value(table->eval(w.key));
      cdx::Tag& t = cdx->tag(i);
      if (k.type == Type::Char) k.chars.resize(static_cast<size_t>(t.key_len()), ' ');
      w.entries.push_back(Entry{t.make_key(encode_key(k)), r});
    }
  }
  if (keep_eof || keep > count)
    table->go_bottom(), table->skip();
  else
    table->go_to(keep);
  for (size_t i = 0; i < want.size(); ++i) {
    cdx::Tag& t = cdx->tag(i);
    TagAudit& ta = a.tags[i];
    cdx::BuildTag stored;
    try {
      stored = cdx::export_tag(t);
    } catch (const RtError& e) {
      ta.problems.push_back(e.description + ": " + e.operation);
      continue;
    }
    ta.keys = stored.size();
    if (!want[i].usable) continue;
    std::vector<Entry>& expect = want[i].entries;
    std::sort(expect.begin(), expect.end());
    if (t.info().unique) {
      auto last = std::unique(expect.begin(), expect.end(),
                              [](const Entry& x, const Entry& y) { return x.key == y.key; });
      expect.erase(last, expect.end());
    }
    ta.expected = expect.size();
    const size_t kl = static_cast<size_t>(t.key_len());
    size_t si = 0, ei = 0, shown = 0;
    auto report = [&](const std::string& p) {
      if (shown++ < 20) ta.problems.push_back(p);
    };
    while (si < stored.size() || ei < expect.size()) {
      std::optional<Entry> s;
      if (si < stored.size())
        s = Entry{std::string(reinterpret_cast<const char*>(stored.keys.data()) + si * kl, kl),
                  stored.recnos[si]};
      if (s && ei < expect.size() && s->key == expect[ei].key && s->recno == expect[ei].recno) {
        ++si, ++ei;
        continue;
      }
      if (s && (ei >= expect.size() || *s < expect[ei])) {
        report("record " + std::to_string(s->recno) + " is in the tag under " +
               printable(s->key, t.info().key_type) + ", which its record does not call for");
        ++si;
      } else {
        report("record " + std::to_string(expect[ei].recno) + " is missing from the tag (key " +
               printable(expect[ei].key, t.info().key_type) + ")");
        ++ei;
      }
    }
    if (shown > 20) ta.problems.push_back("... and " + std::to_string(shown - 20) + " more");
  }
  return a;
}

}  // namespace engine
