#include "engine/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "engine/dbf.h"
#include "engine/error.h"
#include "engine/io/io.h"
#include "engine/locks.h"
#include "engine/paths.h"

namespace engine {

namespace {

// Journals written now check their entries with CRC-32C (the Castagnoli polynomial, which
// the processor computes eight bytes an instruction); journals of the earlier format, left by
// a program of an older build that died in a change, with the CRC-32 of zlib.
constexpr char kMagic[8] = {'P', 'J', 'R', 'N', 'L', '0', '0', '3'};
constexpr char kMagicZlib[8] = {'P', 'J', 'R', 'N', 'L', '0', '0', '2'};
constexpr size_t kHead = 16;  // the magic, then the change's nonce
constexpr size_t kEntryHead = 16;
enum Kind : int { kName = 1, kBytes = 2, kSize = 3, kKept = 4, kBump = 5 };

// Regions closer than this are read with one read when saved together.
constexpr uint64_t kReadGap = 4096;
constexpr uint64_t kReadSpan = 64 * 1024;  // and no more than this with one read

using Crc = uint32_t (*)(const char* p, size_t n, uint32_t crc);

// A reflected CRC-32 of the polynomial, eight bytes a step ("slicing by 8").
template <uint32_t Poly>
uint32_t crc_sliced(const char* p, size_t n, uint32_t crc) {
  static const auto table = [] {
    std::vector<std::array<uint32_t, 256>> t(8);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? Poly ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  crc = ~crc;
  for (; n >= 8; n -= 8, b += 8) {
    uint32_t lo = crc ^ (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    crc = table[7][lo & 0xFF] ^ table[6][(lo >> 8) & 0xFF] ^ table[5][(lo >> 16) & 0xFF] ^
          table[4][lo >> 24] ^ table[3][b[4]] ^ table[2][b[5]] ^ table[1][b[6]] ^ table[0][b[7]];
  }
  for (; n > 0; --n, ++b) crc = table[0][(crc ^ *b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The CRC-32 of zlib and PNG (the earlier format).
uint32_t crc32_zlib(const char* p, size_t n, uint32_t crc) { return crc_sliced<0xEDB88320u>(p, n, crc); }

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t crc32c_sse42(const char* p, size_t n, uint32_t crc) {
  uint64_t c = ~crc;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    c = __builtin_ia32_crc32di(c, v);
  }
  uint32_t c32 = static_cast<uint32_t>(c);
  for (; n > 0; --n, ++p) c32 = __builtin_ia32_crc32qi(c32, static_cast<unsigned char>(*p));
  return ~c32;
}

// Three at once: the instruction takes three cycles to give its result but starts a new one
// every cycle, so three independent sums cost little more than one.
__attribute__((target("sse4.2"))) void crc32c_sse42_x3(const char* const p[3], const size_t n[3], uint32_t crc,
                                                       uint32_t out[3]) {
  uint64_t a = ~crc, b = ~crc, c = ~crc;
  const char *pa = p[0], *pb = p[1], *pc = p[2];
  for (size_t left = std::min({n[0], n[1], n[2]}) / 8; left > 0; --left, pa += 8, pb += 8, pc += 8) {
    uint64_t va, vb, vc;
    std::memcpy(&va, pa, 8);
    std::memcpy(&vb, pb, 8);
    std::memcpy(&vc, pc, 8);
    a = __builtin_ia32_crc32di(a, va);
    b = __builtin_ia32_crc32di(b, vb);
    c = __builtin_ia32_crc32di(c, vc);
  }
  out[0] = crc32c_sse42(pa, n[0] - size_t(pa - p[0]), ~uint32_t(a));
  out[1] = crc32c_sse42(pb, n[1] - size_t(pb - p[1]), ~uint32_t(b));
  out[2] = crc32c_sse42(pc, n[2] - size_t(pc - p[2]), ~uint32_t(c));
}
#endif

// CRC-32C, by the processor where it can.
uint32_t crc32c(const char* p, size_t n, uint32_t crc = 0) {
#if defined(__x86_64__)
  static const bool hw = __builtin_cpu_supports("sse4.2");
  if (hw) return crc32c_sse42(p, n, crc);
#endif
  return crc_sliced<0x82F63B78u>(p, n, crc);
}

// The CRC-32C of three buffers, each from `crc`.
void crc32c_x3(const char* const p[3], const size_t n[3], uint32_t crc, uint32_t out[3]) {
#if defined(__x86_64__)
  static const bool hw = __builtin_cpu_supports("sse4.2");
  if (hw) return crc32c_sse42_x3(p, n, crc, out);
#endif
  for (int k = 0; k < 3; ++k) out[k] = crc_sliced<0x82F63B78u>(p[k], n[k], crc);
}

// The checksum a journal with this magic uses; null for none that this build knows.
Crc crc_for(const char* magic) {
  if (std::memcmp(magic, kMagic, sizeof kMagic) == 0)
    return [](const char* p, size_t n, uint32_t c) { return crc32c(p, n, c); };
  if (std::memcmp(magic, kMagicZlib, sizeof kMagicZlib) == 0) return crc32_zlib;
  return nullptr;
}

void put_u64(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint64_t get_u64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

void read_exact(int fd, char* buf, size_t len, uint64_t off, const std::string& path) {
  while (len > 0) {
    ssize_t n = ::pread(fd, buf, len, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw RtError(DRIVER_NAME, EG_READ, SUB_READ, "Read error", path, "JOURNAL", n < 0 ? errno : 0);
    buf += n;
    len -= static_cast<size_t>(n);
    off += static_cast<uint64_t>(n);
  }
}

uint64_t size_of_fd(int fd, const std::string& path) {
  io::FileId id;
  if (!io::identify(fd, id))
    throw RtError(DRIVER_NAME, EG_READ, SUB_READ, "Read error", path, "JOURNAL", errno);
  return id.size;
}

// The journal lock: a lock on the journal file's first byte.
bool try_lock_fd(int fd) { return try_lock(fd, LockRange{0, 1}, true, "journal"); }
void unlock_fd(int fd) { unlock(fd, LockRange{0, 1}); }

bool same_inode(int fd, const std::string& path) {
  io::FileId a, b;
  return io::identify(fd, a) && io::identify(path, b) && a.same_file(b);
}

struct Entry {
  int kind;
  int slot;
  uint64_t off;
  std::string data;
};

// True when the journal file holds a change (a valid header): an emptied one starts with
// zeros.
bool holds_change(int fd) {
  char h[sizeof kMagic];
  return ::pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) && crc_for(h) != nullptr;
}

// Empties the journal: its magic overwritten in place (no block of the file is freed or
// taken, which costs a file system far more than a write).
void empty_file(int fd, const std::string& path, bool sync) {
  static const char zeros[sizeof kMagic] = {};
  io::write_at(fd, zeros, sizeof zeros, 0, path, "JOURNAL");
  if (sync) io::sync(fd, path, "JOURNAL");
}

// The entries of a journal file, up to the first that is incomplete or damaged. Each
// entry's crc covers the change's nonce too, so that what an earlier, longer change left
// further on in the file never passes for part of this one.
std::vector<Entry> read_entries(int fd, const std::string& path) {
  uint64_t size = size_of_fd(fd, path);
  std::string all(size, '\0');
  if (size) read_exact(fd, all.data(), size, 0, path);
  std::vector<Entry> out;
  if (all.size() < kHead) return out;
  const Crc crc32 = crc_for(all.data());
  if (!crc32) return out;
  const uint32_t seed = crc32(all.data() + sizeof kMagic, kHead - sizeof kMagic, 0);
  size_t at = kHead;
  while (at + kEntryHead + 4 <= all.size()) {
    const char* h = all.data() + at;
    uint32_t len = get_u32(h + 4);
    if (at + kEntryHead + len + 4 > all.size()) break;
    uint32_t crc = get_u32(h + kEntryHead + len);
    if (crc != crc32(h, kEntryHead + len, seed)) break;
    out.push_back(Entry{static_cast<unsigned char>(h[0]), static_cast<unsigned char>(h[1]), get_u64(h + 8),
                        std::string(h + kEntryHead, len)});
    at += kEntryHead + len + 4;
  }
  return out;
}

// Puts back what the entries describe, last first. `own(slot)` is the descriptor the caller
// has for a slot (-1: open the file by its name in `folder`).
void apply(const std::vector<Entry>& entries, const std::string& folder, const std::function<int(int)>& own,
           bool sync) {
  std::map<int, std::string> names;
  for (const Entry& e : entries)
    if (e.kind == kName) names[e.slot] = e.data;
  std::map<int, int> opened;
  std::map<int, bool> replaced;
  auto path_of = [&](int slot) { return (folder.empty() ? std::string() : folder + "/") + names[slot]; };
  auto fd_of = [&](int slot) -> int {
    if (!replaced[slot]) {
      int fd = own(slot);
      if (fd >= 0) return fd;
    }
    auto it = opened.find(slot);
    if (it != opened.end()) return it->second;
    if (!names.count(slot))
      throw RtError(DRIVER_NAME, EG_CORRUPTION, SUB_WRITE, "Journal names no file for its slot", folder,
                    "ROLLBACK");
    int fd = ::open(path_of(slot).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN, "Open error", path_of(slot), "ROLLBACK", errno);
    opened[slot] = fd;
    return fd;
  };
  struct Closer {
    std::map<int, int>& m;
    ~Closer() {
      for (auto& [slot, fd] : m) ::close(fd);
    }
  } closer{opened};
  std::vector<std::pair<int, uint64_t>> bumps;
  std::vector<int> touched;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Entry& e = *it;
    switch (e.kind) {
      case kBytes:
        io::write_at(fd_of(e.slot), e.data.data(), e.data.size(), e.off, path_of(e.slot), "ROLLBACK");
        touched.push_back(e.slot);
        break;
      case kSize: {
        int fd = fd_of(e.slot);
        if (size_of_fd(fd, path_of(e.slot)) > e.off) io::truncate(fd, e.off, path_of(e.slot), "ROLLBACK");
        touched.push_back(e.slot);
        break;
      }
      case kKept: {
        std::string kept = (folder.empty() ? std::string() : folder + "/") + e.data;
        if (::access(kept.c_str(), F_OK) == 0) {
          io::rename(kept, path_of(e.slot), "ROLLBACK");
          if (auto o = opened.find(e.slot); o != opened.end()) {
            ::close(o->second);
            opened.erase(o);
          }
          replaced[e.slot] = true;
          touched.push_back(e.slot);
        }
        break;
      }
      case kBump:
        bumps.emplace_back(e.slot, e.off);
        break;
      default:
        break;
    }
  }
  for (auto [slot, off] : bumps) {
    int fd = fd_of(slot);
    char b[4];
    if (size_of_fd(fd, path_of(slot)) < off + 4) continue;
    read_exact(fd, b, 4, off, path_of(slot));
    put_u32(b, get_u32(b) + 1);
    io::write_at(fd, b, 4, off, path_of(slot), "ROLLBACK");
  }
  if (sync) {
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int slot : touched) io::sync(fd_of(slot), path_of(slot), "ROLLBACK");
  }
}

}  // namespace

Journal::Journal(std::string table_path, bool sync, int lock_timeout_ms)
    : table_path_(std::move(table_path)),
      path_(path_for(table_path_)),
      folder_(dir_name(table_path_)),
      sync_(sync),
      timeout_ms_(lock_timeout_ms),
      pid_(static_cast<uint64_t>(::getpid())) {}

Journal::~Journal() {
  if (locked_) {
    try {
      rollback();
    } catch (...) {
    }
  }
  if (fd_ < 0) return;
  // The empty journal goes with the last user of the table; one that another process is
  // filling right now stays.
  if (try_lock_fd(fd_)) {
    if (!holds_change(fd_) && same_inode(fd_, path_)) ::unlink(path_.c_str());
    unlock_fd(fd_);
  }
  ::close(fd_);
}

std::string Journal::path_for(const std::string& table_path) { return table_path + "-journal"; }

bool Journal::recover(const std::string& table_path, bool sync) {
  std::string path = path_for(table_path);
  io::FileId id;
  if (!io::identify(path, id)) return false;
  int fd = io::open_file(path, O_RDWR);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (!try_lock_fd(fd)) return false;  // its writer is still at work
  struct Unlock {
    int fd;
    ~Unlock() { unlock_fd(fd); }
  } unlock{fd};
  if (!same_inode(fd, path))
    return false;  // An emptied one is what a writer leaves that died before its first write, or a table's
  // user between two changes: it only goes.
  bool rolled_back = holds_change(fd);
  if (rolled_back) {
    apply(
        read_entries(fd, path), dir_name(table_path), [](int) { return -1; }, sync);
    empty_file(fd, path, sync);
  }
  ::unlink(path.c_str());
  return rolled_back;
}

void Journal::open_file() {
  struct stat st;
  mode_t mode = ::stat(table_path_.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0666;
  fd_ = io::open_file(path_, O_RDWR | O_CREAT, mode);
  if (fd_ < 0) throw RtError(DRIVER_NAME, EG_CREATE, SUB_CREATE, "Create error", path_, "JOURNAL", errno);
  created_ = true;
}

bool Journal::lock(bool wait) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms_);
  auto pause = std::chrono::microseconds(50);
  while (!try_lock_fd(fd_)) {
    if (!wait || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
  return true;
}

void Journal::unlock() {
  if (fd_ >= 0) unlock_fd(fd_);
  locked_ = false;
}

// Whether fd_ is still the file at path_ (the last user of the table may have removed it
// and another process made a new one). Our own descriptor's file never changes: only the
// path is looked up.
bool Journal::same_file() {
  if (!ino_) {
    io::FileId id;
    if (!io::identify(fd_, id)) return false;
    dev_ = id.dev;
    ino_ = id.ino;
  }
  io::FileId at;
  return io::identify(path_, at) && at.dev == dev_ && at.ino == ino_;
}

void Journal::reset() {
  while (!slots_.empty()) {
    spare_.push_back(std::move(slots_.back()));
    slots_.pop_back();
  }
  kept_.clear();
  buf_.clear();
  unsummed_.clear();
  end_ = 0;
}

bool Journal::begin(int table_fd) {
  if (locked_) throw RtError(DRIVER_NAME, EG_ARG, 0, "Journal already in a change", path_, "JOURNAL");
  for (;;) {
    if (fd_ < 0) open_file();
    if (!lock(true))
      throw RtError(DRIVER_NAME, EG_LOCK, SUB_OPEN, "Table busy: another program's change did not end",
                    table_path_, "JOURNAL", EAGAIN);
    if (same_file()) break;
    // The last user of the table removed this journal after we opened it: a new one.
    unlock_fd(fd_);
    ::close(fd_);
    fd_ = -1;
    ino_ = 0;
  }
  locked_ = true;
  if (created_ && sync_) io::sync_folder(folder_);
  created_ = false;
  reset();
  bool recovered = false;
  try {
    if (holds_change(fd_)) {
      // Under the lock: its writer is gone.
      apply(
          read_entries(fd_, path_), folder_, [](int) { return -1; }, sync_);
      empty_file(fd_, path_, sync_);
      recovered = true;
    }
  } catch (...) {
    unlock();
    throw;
  }
  new_slot(table_fd, table_path_);
  return recovered;
}

// A slot of this change, made from one of the last change's when there is one (the
// same files, mostly: their name and saved list keep their storage).
int Journal::new_slot(int fd, const std::string& path) {
  if (spare_.empty()) {
    slots_.emplace_back();
  } else {
    slots_.push_back(std::move(spare_.back()));
    spare_.pop_back();
  }
  Slot& s = slots_.back();
  s.fd = fd;
  s.path.assign(path);
  s.named = s.sized = s.size_logged = s.size_fresh = false;
  s.size0 = 0;
  s.saved.clear();
  return static_cast<int>(slots_.size() - 1);
}

int Journal::add_file(int fd, const std::string& path, std::optional<uint64_t> size) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].path == path) {
      Slot& s = slots_[i];
      s.fd = fd;
      if (size && !s.sized) {
        s.sized = s.size_fresh = true;
        s.size0 = *size;
      }
      return static_cast<int>(i);
    }
  int i = new_slot(fd, path);
  if (size) {
    Slot& s = slots_[size_t(i)];
    s.sized = s.size_fresh = true;
    s.size0 = *size;
  }
  return i;
}

void Journal::entry(int kind, int slot, uint64_t off, const char* data, size_t len) {
  if (end_ == 0 && buf_.empty()) {
    // A nonce of this change: this process, its changes counted, the time.
    static uint64_t changes = 0;
    uint64_t nonce = (pid_ << 40) ^ (++changes << 20) ^
                     uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    char head[kHead];
    std::memcpy(head, kMagic, sizeof kMagic);
    put_u64(head + sizeof kMagic, nonce);
    buf_.append(head, kHead);
    seed_ = crc32c(head + sizeof kMagic, kHead - sizeof kMagic);
  }
  char h[kEntryHead] = {};
  h[0] = static_cast<char>(kind);
  h[1] = static_cast<char>(slot);
  put_u32(h + 4, static_cast<uint32_t>(len));
  put_u64(h + 8, off);
  unsummed_.push_back(buf_.size());  // its crc follows in flush()
  // Appended piece by piece: the saved bytes are copied once, not cleared first.
  buf_.append(h, kEntryHead);
  if (len) buf_.append(data, len);
  buf_.append(4, '\0');
}

// The crcs of the entries in buf_ that have none yet, three at a time (entries that follow
// each other are mostly of one length: index pages, then the tag headers' counters).
void Journal::sum_entries() {
  std::vector<size_t>& at = unsummed_;
  auto len = [&](size_t a) { return kEntryHead + get_u32(buf_.data() + a + 4); };
  size_t i = 0;
  for (; i + 3 <= at.size(); i += 3) {
    const char* p[3];
    size_t n[3];
    uint32_t crc[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = buf_.data() + at[i + size_t(k)];
      n[k] = len(at[i + size_t(k)]);
    }
    crc32c_x3(p, n, seed_, crc);
    for (int k = 0; k < 3; ++k) put_u32(buf_.data() + at[i + size_t(k)] + n[k], crc[k]);
  }
  for (; i < at.size(); ++i) {
    size_t n = len(at[i]);
    put_u32(buf_.data() + at[i] + n, crc32c(buf_.data() + at[i], n, seed_));
  }
  at.clear();
}

void Journal::name(int slot) {
  Slot& s = slots_.at(static_cast<size_t>(slot));
  if (s.named) return;
  s.named = true;
  std::string base = base_name(s.path);
  entry(kName, slot, 0, base.data(), base.size());
}

void Journal::size_of(Slot& s, int slot) {
  if (s.sized) return;
  s.sized = true;
  s.size0 = size_of_fd(s.fd, s.path);
  (void)slot;
}

void Journal::protect(int slot, uint64_t off, uint64_t len) {
  const Region r{off, len};
  protect(slot, std::span<const Region>(&r, 1));
}

void Journal::protect(int slot, std::span<const Region> regions, uint64_t known_off,
                      std::span<const uint8_t> known) {
  const Known k{known_off, known};
  protect(slot, regions, known.empty() ? std::span<const Known>() : std::span<const Known>(&k, 1));
}

void Journal::protect(int slot, std::span<const Region> regions_in, std::span<const Known> known_in) {
  if (!locked_) throw RtError(DRIVER_NAME, EG_ARG, 0, "Journal not in a change", path_, "JOURNAL");
  Slot& s = slots_.at(static_cast<size_t>(slot));
  bool looked = !s.sized || s.size_fresh;  // the size is the file's as of now
  s.size_fresh = false;
  size_of(s, slot);
  std::vector<Region>& regions = regions_;
  regions.assign(regions_in.begin(), regions_in.end());
  if (!std::is_sorted(regions.begin(), regions.end())) std::sort(regions.begin(), regions.end());
  bool past_end = false;
  for (auto [off, len] : regions) past_end = past_end || (len && off + len > s.size0);
  if (past_end && !s.size_logged) {
    // The size the file has now, just before this change makes it longer (under the append
    // lock, or the index lock): what another program appended since we first looked stays.
    if (!looked) s.size0 = std::max(s.size0, size_of_fd(s.fd, s.path));
    name(slot);
    entry(kSize, slot, s.size0, nullptr, 0);
    s.size_logged = true;
  }
  // What is not saved yet, below the old end of the file.
  std::vector<Region>& need = need_;
  need.clear();
  for (auto [off, len] : regions) {
    if (!len) continue;
    uint64_t from = off, to = std::min(off + len, s.size0);
    auto it = std::upper_bound(s.saved.begin(), s.saved.end(), std::make_pair(from, UINT64_MAX));
    if (it != s.saved.begin()) --it;
    for (; from < to && it != s.saved.end() && it->first < to; ++it) {
      if (it->second <= from) continue;
      if (it->first > from) need.emplace_back(from, it->first);
      from = std::max(from, it->second);
    }
    if (from < to) need.emplace_back(from, to);
  }
  if (need.empty()) return;
  if (!std::is_sorted(need.begin(), need.end())) std::sort(need.begin(), need.end());
  name(slot);
  // What the caller knows is saved from memory; the rest is read.
  std::vector<Known>& known = known_;
  known.assign(known_in.begin(), known_in.end());
  auto by_off = [](const Known& a, const Known& b) { return a.off < b.off; };
  if (!std::is_sorted(known.begin(), known.end(), by_off)) std::sort(known.begin(), known.end(), by_off);
  // reach[i]: of the stretches up to i, the one that ends last.
  std::vector<size_t>& reach = reach_;
  reach.resize(known.size());
  for (size_t i = 0; i < known.size(); ++i)
    reach[i] =
        i && known[reach[i - 1]].off + known[reach[i - 1]].bytes.size() > known[i].off + known[i].bytes.size()
            ? reach[i - 1]
            : i;
  std::vector<Region>& unknown = unknown_;
  unknown.clear();
  for (auto& r : need) {
    uint64_t from = r.first;
    while (from < r.second) {
      auto it = std::upper_bound(known.begin(), known.end(), from,
                                 [](uint64_t v, const Known& k) { return v < k.off; });
      uint64_t next_known = it == known.end() ? UINT64_MAX : it->off;
      const Known* in = nullptr;
      if (it != known.begin()) {
        const Known& k = known[reach[size_t(it - known.begin()) - 1]];
        if (k.off + k.bytes.size() > from) in = &k;
      }
      if (in) {
        uint64_t to = std::min<uint64_t>(r.second, in->off + in->bytes.size());
        entry(kBytes, slot, from, reinterpret_cast<const char*>(in->bytes.data() + (from - in->off)),
              to - from);
        from = to;
      } else {
        uint64_t to = std::min(r.second, next_known);
        unknown.emplace_back(from, to);
        from = to;
      }
    }
  }
  std::string span;
  for (size_t i = 0; i < unknown.size();) {
    size_t j = i + 1;
    while (j < unknown.size() && unknown[j].first <= unknown[j - 1].second + kReadGap &&
           unknown[j].second - unknown[i].first <= kReadSpan)
      ++j;
    uint64_t a = unknown[i].first, b = unknown[j - 1].second;
    span.resize(b - a);
    read_exact(s.fd, span.data(), span.size(), a, s.path);
    for (size_t k = i; k < j; ++k) {
      if (unknown[k].second <= unknown[k].first) continue;
      entry(kBytes, slot, unknown[k].first, span.data() + (unknown[k].first - a),
            unknown[k].second - unknown[k].first);
    }
    i = j;
  }
  for (auto& r : need) mark_saved(s, r.first, r.second);
}

// Keeps the saved list sorted and merged; a batch saves one region after another, so each
// goes in where it belongs and joins its neighbours there.
void Journal::mark_saved(Slot& s, uint64_t from, uint64_t to) {
  std::pair<uint64_t, uint64_t> r{from, to};
  auto it = std::lower_bound(s.saved.begin(), s.saved.end(), r);
  it = s.saved.insert(it, r);
  if (it != s.saved.begin() && std::prev(it)->second >= it->first) {
    std::prev(it)->second = std::max(std::prev(it)->second, it->second);
    it = std::prev(s.saved.erase(it));
  }
  while (std::next(it) != s.saved.end() && std::next(it)->first <= it->second) {
    it->second = std::max(it->second, std::next(it)->second);
    s.saved.erase(std::next(it));
  }
}

void Journal::flush() {
  if (buf_.empty()) return;
  sum_entries();
  io::write_at(fd_, buf_.data(), buf_.size(), end_, path_, "JOURNAL");
  end_ += buf_.size();
  buf_.clear();
  if (sync_) io::sync(fd_, path_, "JOURNAL");
}

void Journal::write(int slot, const void* buf, size_t len, uint64_t off, const char* op) {
  protect(slot, off, len);
  flush();
  const Slot& s = slots_[static_cast<size_t>(slot)];
  io::write_at(s.fd, buf, len, off, s.path, op);
}

void Journal::truncate(int slot, uint64_t size, const char* op) {
  Slot& s = slots_.at(static_cast<size_t>(slot));
  size_of(s, slot);
  uint64_t now = size_of_fd(s.fd, s.path);
  if (now > size) protect(slot, size, now - size);
  if (size > s.size0) protect(slot, s.size0, size - s.size0);  // logs the old size
  flush();
  io::truncate(s.fd, size, s.path, op);
}

void Journal::keep_replaced(int slot) {
  Slot& s = slots_.at(static_cast<size_t>(slot));
  std::string kept = path_ + "." + std::to_string(slot) + "-" + std::to_string(::getpid());
  ::unlink(kept.c_str());
  if (!io::link(s.path, kept))
    throw RtError(DRIVER_NAME, EG_WRITE, SUB_WRITE, "Write error", kept, "JOURNAL", errno);
  kept_.push_back(kept);
  name(slot);
  std::string base = base_name(kept);
  entry(kKept, slot, 0, base.data(), base.size());
  flush();
}

void Journal::bump_on_rollback(int slot, uint64_t off) {
  name(slot);
  entry(kBump, slot, off, nullptr, 0);
}

void Journal::commit() {
  if (!locked_) return;
  try {
    if (sync_)
      for (const Slot& s : slots_)
        if (s.sized && s.fd >= 0) io::sync(s.fd, s.path, "COMMIT");
    if (end_ > 0) empty_file(fd_, path_, sync_);
  } catch (...) {
    rollback();
    throw;
  }
  for (const std::string& k : kept_) ::unlink(k.c_str());
  reset();
  unlock();
}

void Journal::rollback() {
  if (!locked_) return;
  std::optional<RtError> failed;
  try {
    if (end_ > 0) {
      std::vector<int> fds;
      for (const Slot& s : slots_) fds.push_back(s.fd);
      apply(
          read_entries(fd_, path_), folder_,
          [&](int slot) { return slot >= 0 && size_t(slot) < fds.size() ? fds[size_t(slot)] : -1; }, sync_);
      empty_file(fd_, path_, sync_);
    }
    for (const std::string& k : kept_) ::unlink(k.c_str());
  } catch (const RtError& e) {
    // The journal stays as it is: the next change or open rolls it back.
    failed = e;
  }
  reset();
  unlock();
  if (failed) throw *failed;
}

}  // namespace engine
