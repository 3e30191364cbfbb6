#include "engine/table.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/error.h"
#include "engine/io/io.h"
#include "engine/locks.h"
#include "engine/paths.h"

namespace engine {

namespace {

// Records read ahead by a sequential skip.
constexpr size_t kWindowBytes = 64 * 1024;
// Blocks of that size a walk in an index order keeps, and how many records read alone it
// remembers the blocks of.
constexpr size_t kWalkBlocks = 64;
constexpr size_t kLoneRecords = 64;
// A walk in an index order that knows the records it comes to next (see load_in_order)
// reads them together when each lies within kGapBytes of the one before (a read call costs
// about what copying that many bytes does), in one read of at most kSweepBytes.
constexpr size_t kGapBytes = 16 * 1024;
constexpr size_t kSweepBytes = 4 * kWindowBytes;
constexpr size_t kUpcoming = 64;
constexpr size_t kSweepCheck = 8;

int os_open(const std::string& path, int flags, int perm = 0666) {
  return io::open_file(path, flags, static_cast<mode_t>(perm));
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

void write_all(int fd, const char* buf, size_t len, uint64_t off, const std::string& filename) {
  io::write_at(fd, buf, len, off, filename, "WRITE");
}

// Opens `path` for a new table: refused when it exists (New) or while another
// handle has it open (Replace). Returns the descriptor, emptied.
int open_for_create(const std::string& path, CreateMode mode, const LockScheme& s) {
  int flags = O_RDWR | O_CREAT | (mode == CreateMode::New ? O_EXCL : 0);
  Fd f;
  f.fd = os_open(path, flags);
  if (f.fd < 0) throw RtError(DRIVER_NAME, EG_CREATE, SUB_CREATE, "Create error", path, "CREATE", errno);
  // Emptying a table someone else is using would pull it from under them.
  if (!try_lock(f.fd, share_lock(s), true, path.c_str()))
    throw RtError(DRIVER_NAME, EG_CREATE, SUB_CREATE, "Create error: the file is in use", path, "CREATE",
                  EACCES);
  if (::ftruncate(f.fd, 0) != 0)
    throw RtError(DRIVER_NAME, EG_CREATE, SUB_CREATE, "Create error", path, "CREATE", errno);
  return f.release();
}

std::string today_bytes() {
  Date t = Date::today();
  std::string b(3, '\0');
  b[0] = static_cast<char>(t.year() - 1900);
  b[1] = static_cast<char>(t.month());
  b[2] = static_cast<char>(t.day());
  return b;
}

std::string upper10(std::string_view s) {
  std::string k = field_key(s);
  while (!k.empty() && k.back() == ' ') k.pop_back();
  return k;
}

}  // namespace

int compare_keys(const Key& key, const Key& bound, bool prefix) {
  if (key.type != bound.type) return static_cast<char>(key.type) < static_cast<char>(bound.type) ? -1 : 1;
  switch (key.type) {
    case Type::Number: {
      auto c = key.number <=> bound.number;
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case Type::Date:
      return key.date < bound.date ? -1 : key.date > bound.date ? 1 : 0;
    default: {
      size_t kl = key.chars.size(), bl = bound.chars.size();
      size_t n = kl < bl ? kl : bl;
      int c = std::memcmp(key.chars.data(), bound.chars.data(), n);
      if (c != 0) return c < 0 ? -1 : 1;
      if (prefix && kl >= bl) return 0;
      return kl < bl ? -1 : kl > bl ? 1 : 0;
    }
  }
}

// --- opening and creating -------------------------------------------------------------

Table::Table(std::string path, OpenMode mode, const Settings& settings)
    : path_(std::move(path)), mode_(mode), settings_(settings) {}

Table::~Table() {
  if (fd_ < 0) return;
  // A destructor cannot report; commit() is where failures are seen. A batch that was not
  // committed (an error ended the program) is rolled back.
  try {
    if (batch_)
      rollback_batch();
    else
      settle();
  } catch (...) {
  }
  try {
    if (index_) index_->refresh();
  } catch (...) {
  }
  index_.reset();
  journal_.reset();
  ::close(fd_);  // drops every lock of this open file description
}

std::unique_ptr<Table> Table::open(const std::string& path, OpenMode mode, const Settings& settings,
                                   IndexDriver* driver) {
  std::unique_ptr<Table> t(new Table(path, mode, settings));
  t->fd_ = os_open(path, O_RDWR);
  if (t->fd_ < 0 && (errno == EACCES || errno == EROFS)) {
    t->fd_ = os_open(path, O_RDONLY);
    t->read_only_ = true;
  }
  if (t->fd_ < 0) throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN, "Open error", path, "OPEN", errno);
  struct stat st;
  if (::fstat(t->fd_, &st) != 0 || !S_ISREG(st.st_mode))
    throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN, "Open error: not a file", path, "OPEN", EISDIR);
  const LockScheme& s = settings.locks;
  if (!try_lock(t->fd_, share_lock(s), mode == OpenMode::Exclusive, path.c_str())) return nullptr;
  // A change that another program did not live to finish is undone before anything is read.
  if (!t->read_only_ && Journal::recover(path, settings.sync_writes) && ::fstat(t->fd_, &st) != 0)
    throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN, "Open error", path, "OPEN", errno);
  t->read_header(static_cast<uint64_t>(st.st_size));
  t->blank_.assign(t->hdr_.record_len, ' ');
  t->rec_ = t->blank_.data();
  t->recno_ = t->count_ + 1;
  t->attach_indexes(driver);
  // Where this handle's locks go depends on whether the table has a structural index,
  // which is settled now for the life of the handle.
  t->indexed_locks_ = t->index_ || !t->orphan_index_.empty();
  if (mode == OpenMode::Exclusive && !try_lock(t->fd_, file_lock(s, t->lock_shape()), true, path.c_str()))
    return nullptr;
  return t;
}

// The header as the file has it now; `size` is the file's size, just looked up. One read
// takes the header of every table the portal has (a few kilobytes of field descriptors).
void Table::read_header(uint64_t size) {
  std::string whole(std::max<uint64_t>(32, std::min<uint64_t>(size, 8192)), '\0');
  ssize_t n = ::pread(fd_, whole.data(), whole.size(), 0);
  if (n < 0) throw RtError(DRIVER_NAME, EG_READ, SUB_READ, "Read error", path_, "OPEN", errno);
  hdr_ = parse_prefix(std::string_view(whole.data(), std::min<size_t>(32, static_cast<size_t>(n))), path_);
  if (hdr_.header_len > static_cast<size_t>(n)) {
    whole.assign(hdr_.header_len, '\0');
    n = ::pread(fd_, whole.data(), whole.size(), 0);
    if (n < 0) throw RtError(DRIVER_NAME, EG_READ, SUB_READ, "Read error", path_, "OPEN", errno);
  }
  whole.resize(std::min<size_t>(static_cast<size_t>(n), hdr_.header_len));
  uint32_t count = hdr_.count;
  parse_fields(hdr_, whole, path_);
  hdr_.count = count;
  names_.clear();
  names_.reserve(hdr_.fields.size());
  for (size_t i = 0; i < hdr_.fields.size(); ++i)
    if (!hdr_.fields[i].name.empty()) names_.emplace(hdr_.fields[i].name, i);
  set_count(size);
}

void Table::refresh_count() {
  // A batch that appends holds the append lock and the journal lock to its end: nobody else
  // changes the count meanwhile, and the header has not been told of its rows yet.
  if (count_unwritten_) return;
  char b[4];
  if (::pread(fd_, b, 4, 4) == 4) hdr_.count = get_u32(b);
  io::FileId id;
  set_count(io::identify(fd_, id) ? id.size : 0);
}

// The record count from the header's count and the file's size.
void Table::set_count(uint64_t size) {
  uint64_t whole = 0;
  if (size > hdr_.header_len) whole = (size - hdr_.header_len) / hdr_.record_len;
  // A header that promises more records than the file holds (another program's
  // interrupted append) is read as the records that are there.
  count_ = hdr_.count < whole ? hdr_.count : static_cast<uint32_t>(whole);
}

uint32_t Table::reccount() {
  settle();
  if (!exclusive()) refresh_count();
  return count_;
}

Date Table::last_update() const {
  char b[3];
  if (::pread(fd_, b, 3, 1) != 3) return Date();
  return Date::from_ymd(1900 + static_cast<unsigned char>(b[0]), b[1], b[2]);
}

void Table::create(const std::string& path, const Layout& layout, CreateMode mode, uint8_t codepage,
                   const LockScheme& locks) {
  std::string header = build_header(layout, 0x03, codepage);
  Fd f;
  f.fd = open_for_create(path, mode, locks);
  header.push_back(kEofByte);
  write_all(f.fd, header.data(), header.size(), 0, path);
}

// --- helpers -------------------------------------------------------------------------

void Table::fail(int gen, int sub, const std::string& what, const char* op) const {
  throw RtError(DRIVER_NAME, gen, sub, what, path_, op);
}

int Table::field_index(std::string_view name) const {
  auto it = names_.find(upper10(name));
  return it == names_.end() ? -1 : static_cast<int>(it->second);
}

size_t Table::field_number(std::string_view name) const {
  int i = field_index(name);
  if (i < 0)
    throw RtError("BASE", EG_NOVAR, SUB_NOFIELD, "Variable does not exist: " + std::string(name), path_,
                  "FIELD");
  return static_cast<size_t>(i);
}

std::string Table::get_string(std::string_view name) const {
  const DbfField& f = hdr_.fields[field_number(name)];
  return std::string(rec_ + f.offset, f.len);
}

Decimal Table::get_number(std::string_view name) const {
  Value v = get(name);
  if (!v.is_number())
    fail(EG_DATATYPE, SUB_DATATYPE, "Data type error: " + std::string(name) + " is not numeric", "GET");
  return v.num();
}

bool Table::get_logical(std::string_view name) const {
  Value v = get(name);
  if (!v.is_logical())
    fail(EG_DATATYPE, SUB_DATATYPE, "Data type error: " + std::string(name) + " is not logical", "GET");
  return v.logical();
}

Date Table::get_date(std::string_view name) const {
  Value v = get(name);
  if (!v.is_date())
    fail(EG_DATATYPE, SUB_DATATYPE, "Data type error: " + std::string(name) + " is not a date", "GET");
  return v.date();
}

void Table::pread_exact(char* buf, size_t len, uint64_t off) const {
  while (len > 0) {
    ssize_t n = ::pread(fd_, buf, len, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw RtError(DRIVER_NAME, EG_READ, SUB_READ, "Read error", path_, "READ", n < 0 ? errno : 0);
    buf += n;
    len -= static_cast<size_t>(n);
    off += static_cast<uint64_t>(n);
  }
}

void Table::pwrite_exact(const char* buf, size_t len, uint64_t off) { write_all(fd_, buf, len, off, path_); }

// --- reading records ----------------------------------------------------------------

void Table::drop_window() {
  walk_last_ = walk_hits_ = 0;
  // An exclusive table cannot change under us: its read-ahead stays good.
  if (!exclusive()) forget_records();
}

// Everything read of the records is stale (the buffers stay: rec_ may still point into
// one until the next move).
void Table::forget_records() {
  win_count_ = 0;
  for (Block& b : blocks_) drop_block(b);
  lone_.clear();
  lone_next_ = 0;
  block_reads_ = block_takes_ = 0;
}

void Table::drop_block(Block& b) {
  if (!b.count) return;
  uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kWindowBytes / hdr_.record_len));
  size_t number = (b.first - 1) / per;
  if (number < block_slot_.size()) block_slot_[number] = 0;
  b.count = 0;
}

Table::Block* Table::block_of(uint32_t recno) {
  if (recno < 1 || block_slot_.empty()) return nullptr;
  uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kWindowBytes / hdr_.record_len));
  size_t number = (recno - 1) / per;
  if (number >= block_slot_.size() || !block_slot_[number]) return nullptr;
  Block& b = blocks_[block_slot_[number] - 1];
  return recno >= b.first && recno < b.first + b.count ? &b : nullptr;
}

// Fills `buf` with up to `n` records from `first` on, as far as the file has them; returns
// how many it holds.
uint32_t Table::read_records(char* buf, uint32_t n, uint32_t first) const {
  size_t want = size_t(n) * hdr_.record_len, got = 0;
  uint64_t off = record_offset(first);
  while (got < want) {
    ssize_t r = ::pread(fd_, buf + got, want - got, static_cast<off_t>(off + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw RtError(DRIVER_NAME, EG_READ, SUB_READ, "Read error", path_, "READ", errno);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<uint32_t>(got / hdr_.record_len);
}

// Makes `recno` current in the buffer, reading ahead in `direction` (+1 forward,
// −1 backward, 0 just this record), `limit` records when given (a window's worth
// otherwise). false when the record is not in the file.
bool Table::load(uint32_t recno, int direction, uint32_t limit) {
  if (recno < 1 || recno > count_) return false;
  if (win_count_ && recno >= win_first_ && recno < win_first_ + win_count_) {
    rec_ = win_.data() + size_t(recno - win_first_) * hdr_.record_len;
    return true;
  }
  size_t per = kWindowBytes / hdr_.record_len;
  if (limit) per = limit;
  if (per < 1) per = 1;
  uint32_t first = recno, n = 1;
  if (direction > 0) {
    n = static_cast<uint32_t>(std::min<uint64_t>(per, uint64_t(count_) - recno + 1));
  } else if (direction < 0) {
    n = static_cast<uint32_t>(std::min<uint64_t>(per, recno));
    first = recno - n + 1;
  }
  // The window only grows: the bytes past its records are never looked at, and filling
  // them anew for every read would cost a walk with reads of changing length.
  if (win_.size() < size_t(n) * hdr_.record_len) win_.resize(size_t(n) * hdr_.record_len);
  win_count_ = 0;
  uint32_t have = read_records(win_.data(), n, first);
  if (recno - first >= have) {
    // The file ended early (it was cut by another program): there is no such record.
    count_ = first - 1 + have;
    return false;
  }
  win_first_ = first;
  win_count_ = have;
  // The window now holds the newest copy of these records.
  for (Block& b : blocks_)
    if (b.count && b.first < first + have && first < b.first + b.count) drop_block(b);
  rec_ = win_.data() + size_t(recno - first) * hdr_.record_len;
  return true;
}

// A record of a walk in an index order. One that lies inside the block read last is taken
// from it, as in a walk in record order. Otherwise a block is read ahead only when the walk
// keeps landing close to where it was, sized by how much of the last block it used, so that
// an order that jumps about the file reads one record at a time.
//
// An order whose records of one stretch lie in a region of the file in no particular order
// (the pay history by date: a pay date's records by name), or that passes over one stretch
// more than once, comes back to the same blocks again and again: when the walk misses a
// record in the block of another record it missed shortly before (read alone or ahead), the
// whole block is read and kept (up to kWalkBlocks of them), and the walk takes the records it
// finds there from it. Such a walk's view of the records is at most a few blocks old, as a
// walk in record order's is at most one block old; records this handle locks are read again.
//
// A walk that moves forward through neighbouring records reads ahead into the window, as a
// walk in record order does, and keeps nothing: an order that sweeps the whole file once per
// key (the pay history by class: every third record, once per class) comes back to a block
// only after the whole file, which no few megabytes of kept blocks would still hold, and
// filling kept blocks costs it more than reading the same bytes into the one window.
// Such a walk takes only some of the records it passes (a class's records lie among the
// others'), and the index knows which: when the records of the next entries the cursor
// holds follow one another in the walk's direction, the read goes on to the last of them
// that lie close enough one after the other (up to kSweepBytes), so that it copies neither
// the stretch past the last record it takes nor a long one between two, and takes in one
// call about as many of the walk's steps as a window does in record order.
bool Table::load_in_order(uint32_t recno, int direction, bool stepping) {
  uint32_t last = walk_last_;
  walk_last_ = recno;
  if (win_count_ && recno >= win_first_ && recno < win_first_ + win_count_) {
    ++walk_hits_;
    return load(recno, 0);
  }
  if (Block* b = block_of(recno)) {
    b->used = ++block_clock_;
    ++block_takes_;
    ++walk_hits_;
    rec_ = b->bytes.data() + size_t(recno - b->first) * hdr_.record_len;
    return true;
  }
  // Only a walk that steps on sweeps: a seek (a look-up among others, often in an order the
  // records follow) would read ahead for entries it does not come to.
  if (uint32_t span = stepping ? sweep_span(recno, direction) : 0) {
    walk_hits_ = 0;
    return load(recno, direction, span);
  }
  uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kWindowBytes / hdr_.record_len));
  bool worth = block_reads_ < 8 || block_takes_ >= 4 * block_reads_;
  if (recno >= 1 && recno <= count_ && per > 1 && worth) {
    uint32_t block = (recno - 1) / per;
    if (std::find(lone_.begin(), lone_.end(), block) != lone_.end()) return load_block(recno);
    if (lone_.size() < kLoneRecords)
      lone_.push_back(block);
    else
      lone_[lone_next_++ % kLoneRecords] = block;
  }
  bool near =
      last && (direction > 0 ? recno > last && recno - last < per : recno < last && last - recno < per);
  uint32_t limit = near ? std::min<uint32_t>(per, 4 * (walk_hits_ + 1)) : 1;
  walk_hits_ = 0;
  return load(recno, limit > 1 ? direction : 0, limit);
}

// How many records from `recno` on in `direction` one read takes for the entries the
// cursor comes to next (see load_in_order); 0 when their records do not follow one another
// in that direction (or the cursor does not know them).
uint32_t Table::sweep_span(uint32_t recno, int direction) const {
  if (!direction || recno < 1 || recno > count_) return 0;
  auto beyond = [&](uint32_t from, uint32_t r) { return direction > 0 ? r > from : r < from; };
  // A sweep: the next few entries' records follow one another in the walk's direction.
  uint32_t next[kUpcoming];
  size_t n = cursor_->upcoming(direction, next, kSweepCheck);
  if (n < 2) return 0;
  for (size_t i = 0, from = recno; i < n; from = next[i++])
    if (!beyond(uint32_t(from), next[i])) return 0;
  if (n == kSweepCheck) n = cursor_->upcoming(direction, next, kUpcoming);
  uint64_t gap = std::max<size_t>(1, kGapBytes / hdr_.record_len);
  uint64_t most = std::max<size_t>(1, kSweepBytes / hdr_.record_len);
  uint32_t end = recno;
  for (size_t i = 0; i < n; ++i) {
    uint32_t r = next[i];
    if (r < 1 || r > count_ || !beyond(end, r)) break;
    if ((direction > 0 ? r - end : end - r) > gap || (direction > 0 ? r - recno : recno - r) >= most) break;
    end = r;
  }
  return (direction > 0 ? end - recno : recno - end) + 1;
}

// Reads the whole block of records that holds `recno` into the least recently used slot and
// makes the record current there.
bool Table::load_block(uint32_t recno) {
  uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kWindowBytes / hdr_.record_len));
  uint32_t first = (recno - 1) / per * per + 1;
  uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(per, uint64_t(count_) - first + 1));
  if (blocks_.size() < kWalkBlocks) blocks_.emplace_back();
  Block* slot = &blocks_.front();
  for (Block& b : blocks_)
    if (slot->count && (!b.count || b.used < slot->used)) slot = &b;
  drop_block(*slot);
  slot->bytes.resize(size_t(n) * hdr_.record_len);
  uint32_t have = read_records(slot->bytes.data(), n, first);
  if (recno - first >= have) {
    count_ = first - 1 + have;  // the file was cut by another program
    return false;
  }
  slot->first = first;
  slot->count = have;
  slot->used = ++block_clock_;
  ++block_reads_;
  size_t number = (first - 1) / per;
  if (block_slot_.size() <= number) block_slot_.resize(number + 1);
  block_slot_[number] = static_cast<uint8_t>(slot - blocks_.data() + 1);
  // The block now holds the newest copy of these records.
  if (win_count_ && win_first_ < first + have && first < win_first_ + win_count_) win_count_ = 0;
  rec_ = slot->bytes.data() + size_t(recno - first) * hdr_.record_len;
  return true;
}

void Table::position(uint32_t recno) {
  recno_ = recno;
  eof_ = bof_ = false;
}

void Table::set_eof() {
  recno_ = count_ + 1;
  eof_ = true;
  rec_ = blank_.data();
}

bool Table::visible(uint32_t recno) const {
  if (settings_.deleted_hidden && rec_[0] == '*') return false;
  if (filter_.valid() && !filter_.test(RecordRef{rec_, recno}, env())) return false;
  return true;
}

// --- navigation ------------------------------------------------------------------------

void Table::go_top() { top(true); }

void Table::go_top_opened() { top(false); }

void Table::top(bool recount) {
  settle();
  found_ = false;
  drop_window();
  if (recount && !exclusive()) refresh_count();
  bof_ = false;
  if (active()) return order_top();
  for (uint32_t n = 1; load(n, 1); ++n)
    if (visible(n)) return position(n);
  set_eof();
  bof_ = true;
}

void Table::go_bottom() {
  settle();
  found_ = false;
  drop_window();
  if (!exclusive()) refresh_count();
  if (active()) return order_bottom();
  for (uint32_t n = count_; n >= 1 && load(n, -1); --n)
    if (visible(n)) return position(n);
  set_eof();
  bof_ = true;
}

void Table::go_to(uint32_t recno) {
  settle();
  found_ = false;
  drop_window();
  if (recno > count_ && !exclusive()) refresh_count();
  cursor_synced_ = false;
  if (!load(recno, 0)) return set_eof();
  position(recno);
}

void Table::skip(long n) {
  settle();
  found_ = false;
  if (n == 0) {
    // Reread the current record.
    if (!eof_) {
      drop_window();
      if (!load(recno_, 0)) set_eof();
    }
    return;
  }
  if (active()) {
    while (n > 0 && !eof_) order_skip(1), --n;
    while (n < 0) {
      order_skip(-1), ++n;
      if (bof_) break;
    }
    return;
  }
  for (; n > 0 && !eof_; --n) {
    uint32_t r = recno_ + 1;
    bool moved = false;
    while (true) {
      if (r > count_ && !exclusive()) refresh_count();
      if (!load(r, 1)) break;
      if (visible(r)) {
        moved = true;
        break;
      }
      ++r;
    }
    if (!moved) {
      set_eof();
      return;
    }
    position(r);
  }
  for (; n < 0; ++n) {
    uint32_t from = recno_;
    uint32_t r = eof_ ? count_ : recno_ - 1;
    if (eof_ && !exclusive()) {
      refresh_count();
      r = count_;
    }
    bool moved = false;
    for (; r >= 1; --r) {
      if (!load(r, -1)) break;
      if (visible(r)) {
        moved = true;
        break;
      }
    }
    if (!moved) {
      // Before the first record: stay where we were, flagged.
      if (eof_) {
        set_eof();
      } else if (!load(from, 0)) {
        set_eof();
      }
      bof_ = true;
      return;
    }
    position(r);
  }
}

// --- orders ------------------------------------------------------------------------------

const TagInfo& Table::tag_info(size_t i) const { return tags_.at(i).tag->info(); }

std::string Table::order() const { return order_ >= 0 ? tags_[order_].tag->info().name : std::string(); }

bool Table::set_order(std::string_view name) {
  settle();
  std::string want = upper10(name);
  order_ = -1;
  cursor_.reset();
  scope_top_.reset();
  scope_bottom_.reset();
  if (want.empty()) return true;
  for (size_t i = 0; i < tags_.size(); ++i) {
    if (upper10(tags_[i].tag->info().name) != want) continue;
    if (!ready(tags_[i]).error.empty())
      fail(EG_CORRUPTION, SUB_EXPR, "Cannot evaluate the key of tag " + want + ": " + tags_[i].error,
           "ORDER");
    order_ = static_cast<int>(i);
    cursor_ = tags_[i].tag->cursor();
    cursor_synced_ = false;
    return true;
  }
  return false;
}

namespace {
// A key expression's value as the tag keeps it: character keys padded to the key length.
Key tag_key(Value v, int key_len) {
  Key k = Key::of_value(std::move(v));
  if (k.type == Type::Char && key_len > 0) k.chars.resize(static_cast<size_t>(key_len), ' ');
  return k;
}
}  // namespace

Key Table::key_of(const Binding& b, const char* rec, uint32_t recno) const {
  ready(b);
  return tag_key(b.key.eval(RecordRef{rec, recno}, env()), b.tag->info().key_len);
}

Table::Image Table::image(const Binding& b, const char* rec, uint32_t recno) const {
  ready(b);
  return image_of(b, b.key, b.cond, rec, recno);
}

// The tag's image with its expressions as given (the tag's own, or those for a blank record).
Table::Image Table::image_of(const Binding& b, const Expr& key, const Expr& cond, const char* rec,
                             uint32_t recno) const {
  Image im;
  const RecordRef r{rec, recno};
  im.in = !cond.valid() || cond.test(r, env());
  if (im.in) im.key = tag_key(key.eval(r, env()), b.tag->info().key_len);
  return im;
}

Key Table::search_key(const Binding& b, const Value& v, bool exact) const {
  const TagInfo& info = b.tag->info();
  Key k = Key::of_value(v);
  if (k.type != info.key_type)
    fail(EG_DATATYPE, SUB_DATATYPE,
         std::string("Data type error: ") + type_name(v.type()) + " search key for tag " + info.name, "SEEK");
  if (k.type == Type::Char && info.key_len > 0) {
    size_t len = static_cast<size_t>(info.key_len);
    if (k.chars.size() > len || exact) k.chars.resize(len, ' ');
  }
  return k;
}

int Table::tag_compare(const Binding& b, const Key& key, const Key& bound) const {
  int c = compare_keys(key, bound, true);
  return b.tag->info().descending ? -c : c;
}

bool Table::within_bottom(const Binding& b) const {
  return !scope_bottom_ || tag_compare(b, cursor_->key(), *scope_bottom_) <= 0;
}

bool Table::within_top(const Binding& b) const {
  return !scope_top_ || tag_compare(b, cursor_->key(), *scope_top_) >= 0;
}

void Table::set_scope(std::optional<Value> top, std::optional<Value> bottom) {
  Binding* b = active();
  if (!b) fail(EG_ARG, SUB_NOORDER, "A scope needs an active index order", "SCOPE");
  scope_top_.reset();
  scope_bottom_.reset();
  if (top) scope_top_ = search_key(*b, *top, false);
  if (bottom) scope_bottom_ = search_key(*b, *bottom, false);
}

void Table::clear_scope() {
  scope_top_.reset();
  scope_bottom_.reset();
}

// From the cursor's entry, moves in `direction` to the first visible record
// inside the scope; `ok` says whether the cursor is on an entry at all.
bool Table::order_settle(bool ok, int direction, bool stepping) {
  Binding& b = *active();
  while (ok) {
    if (direction > 0 ? !within_bottom(b) : !within_top(b)) break;
    uint32_t r = cursor_->recno();
    if (r > count_ && !exclusive()) refresh_count();
    if (load_in_order(r, direction, stepping) && visible(r)) {
      position(r);
      cursor_synced_ = true;
      return true;
    }
    ok = direction > 0 ? cursor_->next() : cursor_->prev();
  }
  return false;
}

void Table::order_top() {
  index_->refresh();
  bool ok = scope_top_ ? cursor_->seek(*scope_top_) : cursor_->first();
  if (!order_settle(ok, 1)) {
    set_eof();
    bof_ = true;
  }
}

void Table::order_bottom() {
  index_->refresh();
  bool ok = scope_bottom_ ? cursor_->seek_last(*scope_bottom_) : cursor_->last();
  if (!order_settle(ok, -1)) {
    set_eof();
    bof_ = true;
  }
}

// Puts the cursor on the current record's entry (after a goto or a write). When
// the record has no entry (its FOR condition fails, or it was just deleted from a
// tag of live records) the cursor goes to the entry that follows the place its key
// would have: Following, or End when there is none.
Table::Place Table::sync_cursor() {
  if (cursor_synced_) return Place::On;
  index_->refresh();
  Binding& b = *active();
  Image im = image(b, rec_, recno_);
  if (im.in && cursor_->find(im.key, recno_)) {
    cursor_synced_ = true;
    return Place::On;
  }
  Key k = key_of(b, rec_, recno_);
  bool desc = b.tag->info().descending;
  bool ok = cursor_->seek(k);
  while (ok && compare_keys(cursor_->key(), k, false) == 0 &&
         (desc ? cursor_->recno() > recno_ : cursor_->recno() < recno_))
    ok = cursor_->next();
  return ok ? Place::Following : Place::End;
}

void Table::order_skip(int direction) {
  if (direction > 0) {
    if (eof_) return;
    Place p = sync_cursor();
    bool ok = p == Place::On ? cursor_->next() : p == Place::Following;
    if (!order_settle(ok, 1, true)) set_eof();
    return;
  }
  if (eof_) {
    order_bottom();
    return;
  }
  uint32_t from = recno_;
  Place p = sync_cursor();
  bool ok = p == Place::End ? cursor_->last() : cursor_->prev();
  if (!order_settle(ok, -1, true)) {
    if (!load(from, 0))
      set_eof();
    else
      position(from);
    cursor_synced_ = false;
    bof_ = true;
  }
}

bool Table::seek(const Value& value, bool exact) {
  settle();
  Binding* b = active();
  if (!b) fail(EG_ARG, SUB_NOORDER, "Seek needs an active index order", "SEEK");
  Key k = search_key(*b, value, exact);
  drop_window();
  // The record count is reread only when it matters: for a record past the count as last
  // known (order_settle) and for the end-of-file position of a failed search.
  index_->refresh();
  bof_ = false;
  found_ = false;
  bool ok = cursor_->seek(k);
  if (ok && scope_top_ && tag_compare(*b, cursor_->key(), *scope_top_) < 0) ok = cursor_->seek(*scope_top_);
  if (order_settle(ok, 1) && compare_keys(cursor_->key(), k, true) == 0) {
    found_ = true;
    return true;
  }
  if (!exclusive()) refresh_count();
  set_eof();
  return false;
}

// --- filters, locate, loops ------------------------------------------------------------------

void Table::set_filter(std::string_view condition) {
  if (condition.empty()) return clear_filter();
  set_filter(compile(condition));
}

void Table::set_filter(Expr condition) {
  if (condition.valid() && condition.type() != Type::Logical)
    throw RtError("BASE", EG_ARG, SUB_EXPR, "Argument error: filter is not logical", path_, condition.text());
  filter_ = std::move(condition);
}

bool Table::locate(const Expr& condition) {
  go_top();
  while (!eof_) {
    if (test(condition)) return found_ = true;
    skip(1);
  }
  return found_ = false;
}

bool Table::locate_next(const Expr& condition) {
  if (eof_) return found_ = false;
  skip(1);
  while (!eof_) {
    if (test(condition)) return found_ = true;
    skip(1);
  }
  return found_ = false;
}

size_t Table::for_each(const std::function<void()>& step, const Expr* condition) {
  size_t n = 0;
  for (go_top(); !eof_; skip(1)) {
    if (condition && !test(*condition)) continue;
    step();
    ++n;
  }
  return n;
}

size_t Table::count(const Expr* condition) {
  return for_each([] {}, condition);
}

// --- locks -----------------------------------------------------------------------------------

bool Table::lock_record() {
  if (eof_) return false;
  return lock_record(recno_);
}

bool Table::lock_record(uint32_t recno) {
  settle();
  if (recno < 1) return false;
  if (recno > count_ && !exclusive()) refresh_count();
  if (recno > count_) return false;  // no such record (the end-of-file position)
  if (!exclusive() && !file_locked_ && !locked_.count(recno)) {
    LockRange r = record_lock(settings_.locks, lock_shape(), recno);
    if (!try_lock(fd_, r, true, path_.c_str())) {
      note_refusal(r, recno);
      return false;
    }
  }
  locked_.insert(recno);
  met_held_records_.erase(recno);
  if (exclusive()) return true;
  // What we hold the lock for must be what is on disk now.
  // Only the window or block that holds it is forgotten (a walk that locks the records
  // it changes keeps the rest); the current record is read again when it was there.
  auto in_window = [&](uint32_t r) { return win_count_ && r >= win_first_ && r < win_first_ + win_count_; };
  Block* block = block_of(recno);
  if (!in_window(recno) && !block && !(recno == recno_ && !eof_)) return true;
  bool current = !eof_ && (recno == recno_ || (block ? block == block_of(recno_) : in_window(recno_)));
  if (in_window(recno)) win_count_ = 0;
  if (block) drop_block(*block);
  if (current) {
    if (Block* b = block_of(recno_)) drop_block(*b);
    if (!load(recno_, 0)) set_eof();
    cursor_synced_ = cursor_synced_ && recno != recno_;
  }
  return true;
}

bool Table::is_locked(uint32_t recno) const {
  return exclusive() || file_locked_ || locked_.count(recno) > 0;
}

void Table::unlock_record(uint32_t recno) {
  settle();
  if (!locked_.erase(recno) || exclusive() || file_locked_) return;
  unlock(fd_, record_lock(settings_.locks, lock_shape(), recno));
}

void Table::note_refusal(LockRange wanted, uint32_t recno) {
  std::optional<LockRange> by = conflicting_lock(fd_, wanted, true);
  if (!by) return;  // released meanwhile
  if (holds_table(*by))
    met_held_table_ = true;
  else if (recno > 0)
    met_held_records_.insert(recno);
}

// Whether another program's lock that refused one of ours holds the table as a whole (a
// file lock, exclusive use) rather than records. The system reports the locks of one
// program that lie side by side as one range: in an indexed table the locks of records n
// and n + 1 are neighbouring bytes, and record 1's lies beside the append lock. Such a
// run spans at most every record there is and the one being appended, besides the append
// lock; a file lock spans the bytes of every record the table may grow to. A margin of
// records appended (or rolled back) since the count was read keeps a run a run.
bool Table::holds_table(LockRange by) const {
  constexpr uint64_t kMargin = 1024;
  char b[4];
  uint32_t count = count_;
  if (::pread(fd_, b, 4, 4) == 4) count = std::max(count, get_u32(b));
  return by.len > settings_.locks.record_len * (uint64_t(count) + 2 + kMargin);
}

bool Table::lock_file() {
  settle();
  if (exclusive() || file_locked_) return file_locked_ = true;
  LockRange whole = file_lock(settings_.locks, lock_shape());
  if (!try_lock(fd_, whole, true, path_.c_str())) {
    // Refused by a single record's lock, the table is not held as a whole.
    std::optional<LockRange> by = conflicting_lock(fd_, whole, true);
    if (by && holds_table(*by)) met_held_table_ = true;
    return false;
  }
  file_locked_ = true;
  locked_.clear();
  drop_window();
  refresh_count();
  if (!eof_ && !load(recno_, 0)) set_eof();
  return true;
}

void Table::unlock_all() {
  settle();
  if (!exclusive() && (file_locked_ || !locked_.empty())) {
    LockRange all = file_lock(settings_.locks, lock_shape());
    LockRange app = append_lock(settings_.locks);
    if (append_held_ && app.offset >= all.offset && app.offset + app.len <= all.offset + all.len) {
      // A batch that appends keeps the append lock to its end.
      // (A length of 0 would mean "to the end of the file", the share lock included.)
      if (app.offset > all.offset) unlock(fd_, {all.offset, app.offset - all.offset});
      uint64_t after = all.offset + all.len - app.offset - app.len;
      if (after) unlock(fd_, {app.offset + app.len, after});
    } else {
      unlock(fd_, all);
    }
  }
  locked_.clear();
  file_locked_ = false;
}

// --- writes ------------------------------------------------------------------------------------

void Table::require_writable(const char* op) {
  if (read_only_) fail(EG_WRITE, SUB_READONLY, "Write not allowed (the file is read-only)", op);
  if (!orphan_index_.empty())
    fail(EG_WRITE, SUB_READONLY, "Write not allowed: no index driver keeps " + orphan_index_ + " up to date",
         op);
  for (const Binding& b : tags_)
    if (!ready(b).error.empty())
      fail(EG_CORRUPTION, SUB_EXPR, "Cannot maintain index tag " + b.tag->info().name + ": " + b.error, op);
}

void Table::require_exclusive(const char* op) {
  if (!exclusive()) fail(EG_SHARED, SUB_EXCLUSIVE, "Exclusive required", op);
  require_writable(op);
}

void Table::require_current_lock(const char* op) {
  require_writable(op);
  if (eof_) fail(EG_BOUND, SUB_WRITE, "No current record to write (end of file)", op);
  if (!is_locked(recno_)) fail(EG_UNLOCKED, SUB_UNLOCKED, "Lock required", op);
}

void Table::mark_modified() {
  if (modified_) return;
  std::string d = today_bytes();
  jwrite(d.data(), 3, 1, "WRITE");
  modified_ = true;
}

void Table::write_count(uint32_t count) {
  char b[7];
  std::string d = today_bytes();
  std::memcpy(b, d.data(), 3);
  put_u32(b + 3, count);
  jwrite(b, 7, 1, "WRITE");
  modified_ = true;
  hdr_.count = count;
  count_unwritten_ = false;
}

// The index entries that change when record `recno` goes from `before` to `after`
// (`fields` are the fields written, none for the deletion flag; `append`: a new record).
// Evaluates every affected tag's key and FOR condition on both images (a blank record's
// images once per tag: see Binding); an expression that fails on them throws here, before
// anything is written.
std::vector<Table::IndexOp> Table::index_ops(const char* before, const char* after, uint32_t recno,
                                             std::span<const size_t> fields, bool append) const {
  std::vector<IndexOp> ops;
  if (append) ops.reserve(tags_.size());  // an entry for nearly every tag
  const int epoch = env().epoch;
  const bool blank = append && std::memcmp(after, blank_.data(), blank_.size()) == 0;
  for (const Binding& b : tags_) {
    ready(b);
    bool affected = append;
    for (size_t f : fields) affected = affected || b.key.uses_field(f) || b.cond.uses_field(f);
    if (!affected && fields.empty()) affected = b.key.uses_deleted() || b.cond.uses_deleted();
    if (!affected) continue;
    Image now, was;
    if (blank && b.blank && b.blank_epoch == epoch) {
      if (b.blank->in) ops.push_back({b.tag, false, Key{}, &b.blank->key});
      continue;
    }
    try {
      const bool reads_recno = b.key.uses_recno() || b.cond.uses_recno();
      if (blank && reads_recno) {
        // The same blank record each time but for its number: only what reads the number
        // is evaluated again.
        if (!b.fixed_key.valid() || b.blank_epoch != epoch) {
          b.fixed_key = b.key.for_record(RecordRef{after, recno}, env());
          b.fixed_cond = b.cond.for_record(RecordRef{after, recno}, env());
          b.blank_epoch = epoch;
        }
        now = image_of(b, b.fixed_key, b.fixed_cond, after, recno);
      } else {
        now = image(b, after, recno);
      }
      if (blank && !reads_recno) {
        b.blank = now;
        b.blank_epoch = epoch;
      }
      if (!append) was = image(b, before, recno);
    } catch (const RtError& e) {
      fail(EG_CORRUPTION, SUB_EXPR, "Cannot maintain index tag " + b.tag->info().name + ": " + e.description,
           append ? "APPEND" : "PUT");
    }
    if (append) {
      if (now.in) ops.push_back({b.tag, false, std::move(now.key)});
      continue;
    }
    if (was.in && now.in && compare_keys(was.key, now.key, false) == 0) continue;
    if (was.in) ops.push_back({b.tag, true, std::move(was.key)});
    if (now.in) ops.push_back({b.tag, false, std::move(now.key)});
  }
  return ops;
}

// --- changes -----------------------------------------------------------------------------------

void Table::change_begin() {
  if (in_change_) return;
  if (!journal_) journal_ = std::make_unique<Journal>(path_, settings_.sync_writes);
  if (index_) index_->use_journal(journal_.get());
  bool recovered = journal_->begin(fd_);
  in_change_ = true;
  head_known_ = false;
  appended_.clear();
  // Another program died in the middle of a change, which is undone now: what this handle
  // holds of the file may be what it half wrote.
  if (recovered) after_rollback();
}

void Table::index_begin() {
  if (index_open_) return;
  index_->begin_update();
  index_open_ = true;
}

void Table::change_end() {
  if (batch_) return;
  if (index_open_) {
    index_->end_update();
    index_open_ = false;
  }
  journal_->commit();
  in_change_ = false;
  appended_.clear();
  release_append_lock();
}

// Rolls back the open change (or batch) after a failure and rethrows it.
void Table::change_abort() {
  std::exception_ptr failure = std::current_exception();
  rollback_change();
  if (failure) std::rethrow_exception(failure);
  throw RtError(DRIVER_NAME, EG_WRITE, SUB_WRITE, "Write error", path_, "ROLLBACK");
}

// Puts back what the open change (or batch) wrote. The index keeps its lock until the
// journal has put its file back.
void Table::rollback_change() {
  batch_ = false;
  count_unwritten_ = false;  // the journal puts the header's count back
  try {
    if (journal_) journal_->rollback();
  } catch (...) {
    // The journal stays; the next change or open puts the files back.
  }
  if (index_open_) {
    index_open_ = false;
    try {
      index_->abort_update();
    } catch (...) {
    }
  }
  in_change_ = false;
  // Records this change added are gone: their locks would only stand in the way of the
  // next program to append.
  for (uint32_t r : appended_) {
    if (locked_.erase(r) && !exclusive() && !file_locked_)
      unlock(fd_, record_lock(settings_.locks, lock_shape(), r));
  }
  appended_.clear();
  pending_.reset();
  release_append_lock();
  after_rollback();
}

// What this handle holds of the file may be stale after a rollback: read it again.
void Table::after_rollback() {
  pending_.reset();
  forget_records();
  walk_last_ = walk_hits_ = 0;
  try {
    refresh_count();
  } catch (...) {
  }
  cursor_synced_ = false;
  if (eof_ || recno_ > count_) {
    set_eof();
    return;
  }
  try {
    if (!load(recno_, 0)) set_eof();
  } catch (...) {
    set_eof();
  }
}

// Under the journal lock. Another portal change lets the append lock go a moment after the
// journal lock that this one now holds: a few short tries (about 5 ms in all) before it
// counts as held (by the desktop product, or a program appending as a whole).
bool Table::take_append_lock() {
  const LockRange r = append_lock(settings_.locks);
  for (int i = 0; i < 25; ++i) {
    if (try_lock(fd_, r, true, path_.c_str())) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return try_lock(fd_, r, true, path_.c_str());
}

void Table::release_append_lock() {
  if (!append_held_ || batch_ || pending_) return;
  append_held_ = false;
  unlock(fd_, append_lock(settings_.locks));
}

void Table::jwrite(const void* buf, size_t len, uint64_t off, const char* op) {
  if (!in_change_) fail(EG_ARG, SUB_WRITE, "Write outside a change", op);
  journal_->write(0, buf, len, off, op);
}

// A batch holds the journal lock from its start: whatever records it writes, the caller
// locks before it begins, so that it never waits for a lock while other programs wait for
// it.
void Table::begin_batch() {
  require_writable("BATCH");
  settle();
  if (batch_) fail(EG_ARG, SUB_WRITE, "Batch already open", "BATCH");
  change_begin();
  batch_ = true;
}

void Table::commit_batch() {
  if (!batch_) return;
  settle();  // a failure there rolled the batch back
  batch_ = false;
  try {
    if (count_unwritten_) write_count(count_);
    change_end();
  } catch (...) {
    change_abort();
  }
}

void Table::rollback_batch() {
  if (!batch_) return;
  rollback_change();
}

void Table::apply_ops(std::vector<IndexOp>& ops, uint32_t recno) {
  bool refill = false;
  for (IndexOp& op : ops) {
    if (op.remove)
      op.tag->remove(op.key(), recno);
    else
      op.tag->insert(op.key(), recno);
    refill |= op.remove && op.tag->info().unique;
  }
  // A unique tag holds the first record of each key. When that record leaves the key,
  // the next record with the key takes its place (the driver keeps the lowest record
  // number), so that the tag stays what a rebuild would make.
  if (refill) {
    for (IndexOp& op : ops)
      if (op.remove && op.tag->info().unique) refill_unique(*op.tag, op.key(), recno);
    forget_records();
    if (!load(recno_, 0)) set_eof();
  }
}

// One change of a record together with its index entries: the journal lock and the index
// lock are taken first, then `write` changes the record and the entries follow. A failure
// anywhere rolls the whole change (or the batch it belongs to) back.
void Table::write_change(std::vector<IndexOp>& ops, uint32_t recno, const std::function<void()>& write) {
  change_begin();
  try {
    if (!ops.empty()) index_begin();
    write();
    apply_ops(ops, recno);
    change_end();
  } catch (...) {
    change_abort();
  }
  cursor_synced_ = false;
}

// Puts the first record (other than `recno`) whose entry in `tag` would be `key` into the
// tag. Reads the whole table: unique tags are rare, and a removal from one is the only time
// this runs.
void Table::refill_unique(Tag& tag, const Key& key, uint32_t recno) {
  const Binding* b = nullptr;
  for (const Binding& x : tags_)
    if (x.tag == &tag) b = &x;
  if (!b) return;
  if (!exclusive()) refresh_count();
  forget_records();
  for (uint32_t r = 1; r <= count_; ++r) {
    if (r == recno) continue;
    if (!load(r, 1)) break;
    Image im = image(*b, rec_, r);
    if (im.in && compare_keys(im.key, key, false) == 0) {
      tag.insert(im.key, r);
      break;
    }
  }
  forget_records();
}

void Table::put(size_t index, const Value& v) {
  const DbfField& f = hdr_.fields.at(index);
  require_current_lock("PUT");
  if (pending_here()) {
    encode_field(f, v, pending_->image.data(), path_);
    return;
  }
  std::string before(rec_, hdr_.record_len);
  std::string after = before;
  encode_field(f, v, after.data(), path_);
  if (after == before) return;
  const size_t field[] = {index};
  std::vector<IndexOp> ops = index_ops(before.data(), after.data(), recno_, field, false);
  uint64_t at = record_offset(recno_) + f.offset;
  write_change(ops, recno_, [&] {
    jwrite(after.data() + f.offset, f.len, at, "PUT");
    std::memcpy(const_cast<char*>(rec_) + f.offset, after.data() + f.offset, f.len);
    mark_modified();
  });
}

// One change for several fields: everything is encoded into a copy of the record and
// every affected key evaluated first, then one write spans the changed fields (the
// unchanged bytes between them are the locked record's own) and one index update
// moves every tag they touch.
void Table::put_fields(std::span<const std::pair<size_t, Value>> values) {
  for (const auto& fv : values) (void)hdr_.fields.at(fv.first);
  require_current_lock("PUT");
  if (pending_here()) {
    std::string after = pending_->image;
    for (const auto& fv : values) encode_field(hdr_.fields[fv.first], fv.second, after.data(), path_);
    pending_->image = std::move(after);
    rec_ = pending_->image.data();
    return;
  }
  std::string before(rec_, hdr_.record_len);
  std::string after = before;
  for (const auto& fv : values) encode_field(hdr_.fields[fv.first], fv.second, after.data(), path_);
  std::vector<size_t> changed;
  size_t lo = hdr_.record_len, hi = 0;
  for (const auto& fv : values) {
    const DbfField& f = hdr_.fields[fv.first];
    if (std::memcmp(before.data() + f.offset, after.data() + f.offset, f.len) == 0) continue;
    if (std::find(changed.begin(), changed.end(), fv.first) != changed.end()) continue;
    changed.push_back(fv.first);
    lo = std::min<size_t>(lo, f.offset);
    hi = std::max<size_t>(hi, size_t(f.offset) + f.len);
  }
  if (changed.empty()) return;
  std::vector<IndexOp> ops = index_ops(before.data(), after.data(), recno_, changed, false);
  uint64_t at = record_offset(recno_) + lo;
  write_change(ops, recno_, [&] {
    jwrite(after.data() + lo, hi - lo, at, "PUT");
    std::memcpy(const_cast<char*>(rec_) + lo, after.data() + lo, hi - lo);
    mark_modified();
  });
}

void Table::delete_record() { set_deleted(true, "DELETE"); }
void Table::recall() { set_deleted(false, "RECALL"); }

void Table::set_deleted(bool on, const char* op) {
  require_current_lock(op);
  char flag = on ? '*' : ' ';
  if (rec_[0] == flag) return;
  if (pending_here()) {
    pending_->image[0] = flag;
    return;
  }
  std::string before(rec_, hdr_.record_len), after = before;
  after[0] = flag;
  std::vector<IndexOp> ops = index_ops(before.data(), after.data(), recno_, {}, false);
  uint64_t at = record_offset(recno_);
  write_change(ops, recno_, [&] {
    jwrite(&flag, 1, at, op);
    const_cast<char*>(rec_)[0] = flag;
    mark_modified();
  });
}

// Appends the next record: the journal lock, the append lock and the new record's lock.
// In a batch the record is only reserved, and written with its contents by settle().
bool Table::append_blank() {
  require_writable("APPEND");
  settle();
  const LockScheme& s = settings_.locks;
  bool shared = !exclusive() && !file_locked_;
  bool began = !in_change_;
  const uint32_t was = recno_;
  const bool was_eof = eof_;
  change_begin();
  // Refused: nothing was written; the change this call began ends (a batch goes on).
  auto refuse = [&] {
    if (began && !batch_) {
      journal_->commit();
      in_change_ = false;
    }
    release_append_lock();
    return false;
  };
  try {
    if (shared && !append_held_) {
      if (!take_append_lock()) {
        note_refusal(append_lock(s), 0);
        return refuse();
      }
      append_held_ = true;
    }
    // Under the append lock the header's count is the truth; another process may have
    // appended since we last looked.
    uint32_t count = count_;
    if (!exclusive() && !count_unwritten_) {
      // The date and the count together: under the journal lock nobody else writes them,
      // so the journal saves them from here instead of reading them again.
      pread_exact(head_now_, sizeof head_now_, 1);
      head_known_ = true;
      count = get_u32(head_now_ + 3);
    }
    uint32_t recno = count + 1;
    bool took = shared && !locked_.count(recno);
    if (took && !try_lock(fd_, record_lock(s, lock_shape(), recno), true, path_.c_str())) return refuse();
    locked_.insert(recno);
    appended_.push_back(recno);
    pending_ = Pending{recno, {}};
    pending_->image.reserve(blank_.size() + 1);  // and the end-of-file byte that settle() adds
    pending_->image.assign(blank_);
    count_ = recno;
    forget_records();
    rec_ = pending_->image.data();
    position(recno);
    found_ = false;
    cursor_synced_ = false;
  } catch (...) {
    change_abort();
  }
  // Outside a batch the blank record is a change of its own, written now. When it cannot
  // be, the table stays where it was.
  if (!batch_) {
    try {
      settle();
    } catch (...) {
      if (!was_eof && was <= count_ && load(was, 0))
        position(was);
      else
        set_eof();
      throw;
    }
  }
  return true;
}

// Writes the reserved append: the record with its contents and the end-of-file byte, then
// the count in the header, and its keys, as one change.
void Table::settle() {
  if (!pending_) return;
  uint32_t recno = pending_->recno;
  std::string image = std::move(pending_->image);
  pending_.reset();
  rec_ = blank_.data();
  try {
    std::vector<IndexOp> ops = index_ops(nullptr, image.data(), recno, {}, true);
    if (!ops.empty()) index_begin();
    std::string rec = std::move(image);
    rec.push_back(kEofByte);
    const uint64_t at = record_offset(recno);
    Journal::Known known[2];
    size_t n_known = 0;
    if (head_known_) known[n_known++] = {1, {reinterpret_cast<const uint8_t*>(head_now_), 7}};
    head_known_ = false;
    if (!batch_) {
      // A change of its own: what the file holds where the record goes (its end-of-file
      // byte) and, from how much of it there is, the file's size, with one read instead of
      // a size lookup and a read. Under the append lock neither changes.
      tail_now_.resize(rec.size() + 1);
      ssize_t n;
      do n = ::pread(fd_, tail_now_.data(), tail_now_.size(), static_cast<off_t>(at));
      while (n < 0 && errno == EINTR);
      if (n > 0) {
        known[n_known++] = {at, {reinterpret_cast<const uint8_t*>(tail_now_.data()), size_t(n)}};
        if (size_t(n) < tail_now_.size()) journal_->add_file(fd_, path_, at + uint64_t(n));
      }
    }
    // Both regions into the journal at once, then the record and end-of-file byte, then
    // the count.
    const Journal::Region regions[] = {{at, rec.size()}, {1, 7}};
    journal_->protect(0, regions, std::span<const Journal::Known>(known, n_known));
    auto write_record = [&] {
      jwrite(rec.data(), rec.size(), at, "APPEND");
      if (batch_) {
        // The batch's count is written once, at its commit (the journal saved the header's
        // bytes above, as they were before the batch).
        hdr_.count = recno;
        count_unwritten_ = true;
      } else {
        write_count(recno);
      }
    };
    if (index_open_ && !batch_) {
      // A change of its own: the keys go in first (in memory, under the index lock), so that
      // one write of the journal saves the record's regions and the index pages together;
      // the record and the count are written before the pages.
      apply_ops(ops, recno);
      index_->end_update_with(write_record);
      index_open_ = false;
    } else {
      write_record();
      apply_ops(ops, recno);
    }
    count_ = recno;
    win_.assign(rec.begin(), rec.end() - 1);  // the record without its end-of-file byte
    win_first_ = recno;
    win_count_ = 1;
    if (recno_ == recno && !eof_) rec_ = win_.data();
    change_end();
  } catch (...) {
    change_abort();
  }
  cursor_synced_ = false;
}

void Table::commit() {
  settle();
  if (index_) {
    if (settings_.sync_writes)
      index_->flush();
    else
      index_->refresh();
  }
  if (settings_.sync_writes && !read_only_) io::sync(fd_, path_, "COMMIT");
}

// --- whole-table operations ----------------------------------------------------------------

void Table::pack() {
  require_exclusive("PACK");
  settle();
  refresh_count();
  // Every tag's entries under the records' new numbers, before anything moves: a key
  // that cannot be evaluated stops the pack with the table as it was.
  std::vector<std::vector<IndexEntry>> entries(index_ ? tags_.size() : 0);
  uint32_t kept = 0;
  for (uint32_t r = 1; r <= count_; ++r) {
    if (!load(r, 1)) break;
    if (rec_[0] == '*') continue;
    ++kept;
    for (size_t i = 0; i < entries.size(); ++i) {
      Image im = image(tags_[i], rec_, kept);
      if (im.in) entries[i].push_back(IndexEntry{std::move(im.key), kept});
    }
  }
  forget_records();
  if (kept == count_ && !index_) {
    go_top();  // nothing to remove
    return;
  }
  change_begin();
  try {
    if (kept != count_) {
      // Live records move down block by block; the journal keeps what each block held.
      uint32_t out = 0;
      std::string run;
      uint32_t run_first = 0;
      auto put_run = [&] {
        if (!run.empty()) jwrite(run.data(), run.size(), record_offset(run_first), "PACK");
        run.clear();
      };
      for (uint32_t r = 1; r <= count_; ++r) {
        if (!load(r, 1)) break;
        if (rec_[0] == '*') continue;
        ++out;
        if (out == r) continue;
        if (run.empty()) run_first = out;
        run.append(rec_, hdr_.record_len);
        if (run.size() >= kWindowBytes) put_run();
      }
      put_run();
      forget_records();
      char eof = kEofByte;
      jwrite(&eof, 1, record_offset(out + 1), "PACK");
      write_count(out);
      journal_->truncate(0, record_offset(out + 1) + 1, "PACK");
      count_ = out;
    }
    if (index_) {
      for (size_t i = 0; i < tags_.size(); ++i) index_->rebuild(*tags_[i].tag, std::move(entries[i]));
      cursor_synced_ = false;
      index_->refresh();  // the new index now, not at the next use: the records have moved
    }
    change_end();
  } catch (...) {
    reopen_index_after_failure();
  }
  go_top();
}

void Table::zap() {
  require_exclusive("ZAP");
  settle();
  refresh_count();
  forget_records();
  struct stat st;
  bool empty = count_ == 0 && ::fstat(fd_, &st) == 0 && uint64_t(st.st_size) <= uint64_t(hdr_.header_len) + 1;
  if (empty && !index_) return go_top();
  change_begin();
  try {
    if (!empty) {
      char eof = kEofByte;
      write_count(0);
      jwrite(&eof, 1, hdr_.header_len, "ZAP");
      journal_->truncate(0, uint64_t(hdr_.header_len) + 1, "ZAP");
      count_ = 0;
    }
    rebuild_all_tags();
    if (index_) index_->refresh();
    change_end();
  } catch (...) {
    reopen_index_after_failure();
  }
  go_top();
}

// A pack or zap that failed was rolled back, its index file too (the old one put back in
// place): the handle's view of the index starts again from the file.
void Table::reopen_index_after_failure() {
  std::exception_ptr failure = std::current_exception();
  try {
    change_abort();
  } catch (...) {
    failure = std::current_exception();
  }
  if (index_) {
    std::string current = order();
    index_.reset();
    tags_.clear();
    try {
      attach_indexes(driver_);
      if (!current.empty()) set_order(current);
    } catch (...) {
    }
  }
  std::rethrow_exception(failure);
}

std::vector<IndexEntry> Table::entries_for(const Binding& b) {
  std::vector<IndexEntry> entries;
  entries.reserve(count_);
  for (uint32_t r = 1; r <= count_; ++r) {
    if (!load(r, 1)) break;
    Image im = image(b, rec_, r);
    if (im.in) entries.push_back(IndexEntry{std::move(im.key), r});
  }
  forget_records();
  return entries;
}

void Table::rebuild_all_tags() {
  if (!index_) return;
  for (Binding& b : tags_) index_->rebuild(*b.tag, entries_for(b));
  cursor_synced_ = false;
}

void Table::attach_indexes(IndexDriver* driver) {
  driver_ = driver;
  tags_.clear();
  if (driver) index_ = driver->open(path_, exclusive(), settings_, hdr_.fields, hdr_.flags);
  if (index_) return bind_tags();
  if (driver && driver->finds_cdx_beside()) return;  // it looked: there is none
  // An index file beside the table that nothing here can keep up to date: writing
  // the table would leave it wrong for every other program that reads it.
  std::string base = base_name(path_);
  size_t dot = base.rfind('.');
  std::string ext = dot != std::string::npos ? base.substr(dot) : std::string();
  // A copy under another extension (an export) shares its name with the table it
  // came from but not its index, unless its header says it has one.
  if (::strcasecmp(ext.c_str(), ".dbf") != 0 && !(hdr_.flags & kFlagStructuralIndex)) return;
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  Settings here;
  here.default_folder = dir_name(path_);
  if (auto cdx = find_existing(here, base + ".cdx")) orphan_index_ = *cdx;
}

void Table::bind_tags() {
  tags_.clear();
  order_ = -1;
  cursor_.reset();
  for (size_t i = 0; i < index_->tag_count(); ++i) {
    Binding b;
    b.tag = &index_->tag(i);
    tags_.push_back(std::move(b));
  }
}

const Table::Binding& Table::ready(const Binding& b) const {
  if (b.compiled) return b;
  const TagInfo& info = b.tag->info();
  try {
    b.key = compile(info.key_expr);
    if (!info.for_expr.empty()) b.cond = compile(info.for_expr);
    Type kt = b.key.type() == Type::Logical ? Type::Char : b.key.type();
    if (kt != info.key_type)
      b.error = "key " + info.key_expr + " is " + type_name(kt) + ", the tag holds " +
                type_name(info.key_type) + " keys";
    if (b.cond.valid() && b.cond.type() != Type::Logical)
      b.error = "FOR condition " + info.for_expr + " is not logical";
  } catch (const RtError& e) {
    b.error = e.description + " in " + e.operation;
  }
  b.compiled = true;
  return b;
}

void Table::create_tag(const TagSpec& spec) {
  settle();
  if (!exclusive() && !file_locked_) fail(EG_SHARED, SUB_EXCLUSIVE, "Exclusive required", "INDEX");
  require_writable("INDEX");
  if (!driver_) fail(EG_CREATE, SUB_CREATE, "No index driver for tag " + spec.name, "INDEX");
  // Other handles of a shared table opened it without an index and would never keep a
  // new one up to date.
  if (!index_ && !exclusive()) fail(EG_SHARED, SUB_EXCLUSIVE, "Exclusive required", "INDEX");
  Binding b;
  b.key = compile(spec.key);
  if (!spec.forExpr.empty()) {
    b.cond = compile(spec.forExpr);
    if (b.cond.type() != Type::Logical)
      throw RtError("BASE", EG_ARG, SUB_EXPR, "Argument error: FOR condition is not logical", path_,
                    spec.forExpr);
  }
  TagInfo info;
  info.name = upper10(spec.name);
  info.key_expr = spec.key;
  info.for_expr = spec.forExpr;
  info.descending = spec.descending;
  info.unique = spec.unique;
  info.key_type = b.key.type() == Type::Logical ? Type::Char : b.key.type();
  if (info.key_type == Type::Char) {
    int w = b.key.type() == Type::Logical ? 1 : b.key.width();
    if (w < 0) {
      // The width varies (TRIM and the like): take it from the first record, or a
      // blank one, as desktop engines do.
      refresh_count();
      const char* r = load(1, 0) ? rec_ : blank_.data();
      w = static_cast<int>(b.key.eval(RecordRef{r, 1}, env()).str().size());
      forget_records();
    }
    if (w < 1 || w > 240)
      fail(EG_CREATE, SUB_CREATE, "Key of tag " + info.name + " has an unusable length", "INDEX");
    info.key_len = w;
  } else {
    info.key_len = 8;
  }
  if (!index_) {
    index_ = driver_->create(path_, settings_);
    if (!(hdr_.flags & kFlagStructuralIndex)) {
      hdr_.flags |= kFlagStructuralIndex;
      char f = static_cast<char>(hdr_.flags);
      pwrite_exact(&f, 1, 28);
    }
  }
  std::string current = order();
  Tag& tag = index_->create_tag(info);
  // Rebind: create_tag may have replaced a tag of the same name.
  uint32_t keep = recno_;
  bool was_eof = eof_;
  bind_tags();
  for (Binding& nb : tags_)
    if (nb.tag == &tag) index_->rebuild(tag, entries_for(nb));
  if (!current.empty()) set_order(current);
  if (was_eof)
    set_eof();
  else
    go_to(keep);
}

// --- copies -------------------------------------------------------------------------------------

void Table::copy_structure(const std::string& path, CreateMode mode) const {
  std::string h = hdr_.raw;
  put_u32(h.data() + 4, 0);
  h[28] = static_cast<char>(h[28] & ~kFlagStructuralIndex);
  std::string d = today_bytes();
  std::memcpy(h.data() + 1, d.data(), 3);
  h.push_back(kEofByte);
  Fd f;
  f.fd = open_for_create(path, mode, settings_.locks);
  write_all(f.fd, h.data(), h.size(), 0, path);
}

size_t Table::copy_to(const std::string& path, const Expr* condition, CreateMode mode) {
  copy_structure(path, mode);
  Fd f;
  f.fd = os_open(path, O_RDWR);
  if (f.fd < 0) throw RtError(DRIVER_NAME, EG_CREATE, SUB_CREATE, "Create error", path, "COPY", errno);
  uint32_t keep = recno_;
  bool was_eof = eof_;
  std::string buf;
  uint64_t off = hdr_.header_len;
  uint32_t n = 0;
  for (go_top(); !eof_; skip(1)) {
    if (condition && !test(*condition)) continue;
    buf.append(rec_, hdr_.record_len);
    ++n;
    if (buf.size() >= kWindowBytes) {
      write_all(f.fd, buf.data(), buf.size(), off, path);
      off += buf.size();
      buf.clear();
    }
  }
  buf.push_back(kEofByte);
  write_all(f.fd, buf.data(), buf.size(), off, path);
  char c[4];
  put_u32(c, n);
  write_all(f.fd, c, 4, 4, path);
  if (was_eof)
    set_eof();
  else
    go_to(keep);
  return n;
}

}  // namespace engine
