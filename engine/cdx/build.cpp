/*
 * Lays out index trees bottom-up from key lists, then writes them as a whole new file or adds one
 * to an open file. entry_order yields sorted row numbers without duplicates, and TagImage packs
 * them into leaves and stacks interior levels until a single root remains. build_cdx works in a
 * temporary file and writes the directory after the tags, because its entries are their header
 * offsets. Cdx::replace_tag and Cdx::drop_tag change an open file inside one transaction and roll
 * back on failure.
 */
#include "engine/cdx/build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

#include "engine/cdx/cdx.h"
#include "engine/cdx/format.h"
#include "engine/error.h"
#include "engine/io/io.h"

namespace engine::cdx {

namespace {

constexpr int SUB_CREATE_FAILED = 1004;
constexpr int SUB_WRITE_FAILED = 1011;

[[noreturn]] void bad_tag(const std::string& path, const std::string& why) {
  throw RtError(DRIVER_NAME, EG_ARG, 0, why, path, "create index");
}

// One level of nodes under construction: the entries each node ends with, for the level above.
struct Upper {
  // The three lists run in parallel, one entry per finished node: its last key (key length bytes,
  // flat), that key's record number and the node's file offset.
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> offsets;
};

// Makes one tag's header and pages in memory. Node offsets are absolute, counted from pages_at, so
// the caller must write the pages at exactly that place; the header may go elsewhere. The BuildTag
// is held by reference and must outlive the object.
class TagImage {
 public:
  TagImage(const BuildTag& t, uint32_t pages_at, double fill, uint32_t floor)
      : t_(t), klen_(t.key_len), pad_(pad_byte(t.type)), first_(pages_at), fill_(fill), floor_(floor) {}

  // Lays out the tag's pages (leaves, then interior levels) from first_; returns the header
  // followed by the pages.
  std::vector<uint8_t> build(const std::vector<uint32_t>& order) {
    // starts holds one boundary more than there are leaves: {0, 40, 75} means two leaves, with 40
    // and 35 entries.
    std::vector<size_t> starts = pack_leaves(order);
    size_t leaves = starts.size() - 1;
    uint32_t first = first_;
    // Room for the header, which can be filled only at the end, when the root is known.
    image_.assign(HEADER_SIZE, 0);
    Upper up;
    for (size_t l = 0; l < leaves; l++) {
      Node n;
      n.offset = first + uint32_t(l) * PAGE_SIZE;
      n.attr = ATTR_LEAF | (leaves == 1 ? ATTR_ROOT : 0);
      // Leaves lie one after another, so the neighbours' offsets are known before those pages
      // exist. This holds only while nodes are emitted in offset order.
      n.left = l ? n.offset - PAGE_SIZE : NO_PAGE;
      n.right = l + 1 < leaves ? n.offset + PAGE_SIZE : NO_PAGE;
      n.recno_floor = floor_;
      for (size_t i = starts[l]; i < starts[l + 1]; i++) add(n, order[i]);
      emit(n, up);
    }
    uint32_t root = first;
    uint32_t next = first + uint32_t(leaves) * PAGE_SIZE;
    const int cap = interior_capacity(klen_);
    // Each round makes one level from the nodes below. With a capacity of 20, 45 leaves give (45 +
    // 19) / 20 = 3 nodes of 20, 20 and 5 children, and the next round one root. A single leaf
    // skips the loop and stays the root.
    while (up.offsets.size() > 1) {
      Upper below = std::move(up);
      up = Upper{};
      size_t count = below.offsets.size();
      size_t nodes = (count + cap - 1) / cap;
      for (size_t k = 0; k < nodes; k++) {
        Node n;
        n.offset = next + uint32_t(k) * PAGE_SIZE;
        n.attr = nodes == 1 ? ATTR_ROOT : 0;
        n.left = k ? n.offset - PAGE_SIZE : NO_PAGE;
        n.right = k + 1 < nodes ? n.offset + PAGE_SIZE : NO_PAGE;
        for (size_t i = k * cap; i < std::min(count, (k + 1) * cap); i++) {
          n.keys.insert(n.keys.end(), below.keys.begin() + i * klen_, below.keys.begin() + (i + 1) * klen_);
          n.recnos.push_back(below.recnos[i]);
          n.children.push_back(below.offsets[i]);
          n.n++;
        }
        emit(n, up);
        root = n.offset;
      }
      next += uint32_t(nodes) * PAGE_SIZE;
    }
    Header h;
    h.root = root;
    h.free_list = NO_PAGE;
    h.key_len = klen_;
    h.options = OPT_COMPACT | OPT_COMPOUND | (t_.spec.unique ? OPT_UNIQUE : 0) |
                (t_.spec.forExpr.empty() ? 0 : OPT_FOR);
    h.descending = t_.spec.descending;
    h.key_expr = t_.spec.key;
    h.for_expr = t_.spec.forExpr;
    write_header(image_.data(), h);
    return std::move(image_);
  }

 private:
  // i is a row of the BuildTag, not a position in the sorted order.
  const uint8_t* key(uint32_t i) const { return t_.keys.data() + size_t(i) * klen_; }

  // Leaf boundaries: entries [starts[l], starts[l+1]) go to leaf l.
  std::vector<size_t> pack_leaves(const std::vector<uint32_t>& order) {
    // The fill share sets the limit: 488 bytes at 0.5 give 244. It is at least 1 here, and the min
    // below holds a share above 1.0 to the real leaf area.
    const int limit = std::max(1, int(LEAF_AREA * fill_));
    std::vector<size_t> starts{0};
    int count = 0, stored = 0;
    uint32_t maxrec = floor_;
    for (size_t i = 0; i < order.size(); i++) {
      const uint8_t* k = key(order[i]);
      // A key's stored length depends on the key before it in the same leaf. The first key of a
      // leaf has none, so s is worked out again below when the entry opens a new leaf.
      int s = stored_len(count ? key(order[i - 1]) : nullptr, k, klen_, pad_);
      uint32_t m = std::max(maxrec, t_.recnos[order[i]]);
      // The test on count lets a leaf take its first entry whatever the limit, so a tiny fill
      // share gives one entry per leaf and never an empty one. The widest record number so far
      // counts too, since it can widen all entries of the leaf.
      if (count && leaf_bytes(count + 1, stored + s, m, klen_) > std::min(limit, LEAF_AREA)) {
        starts.push_back(i);
        count = 0;
        s = stored_len(nullptr, k, klen_, pad_);
        m = std::max(floor_, t_.recnos[order[i]]);
      }
      count++;
      stored += s;
      // The first entry of a leaf replaces the total, dropping the bytes of the leaf before.
      if (count == 1) stored = s;
      maxrec = m;
    }
    starts.push_back(order.size());
    if (order.empty()) starts = {0, 0};  // one empty root leaf
    return starts;
  }

  void add(Node& n, uint32_t i) {
    n.keys.insert(n.keys.end(), key(i), key(i) + klen_);
    n.recnos.push_back(t_.recnos[i]);
    n.n++;
  }

  // Appends the node's page to the image and records its last, and so highest, key for the level
  // above.
  void emit(const Node& n, Upper& up) {
    size_t at = image_.size();
    image_.resize(at + PAGE_SIZE);
    if (!encode_node(n, klen_, pad_, image_.data() + at))
      throw RtError(DRIVER_NAME, EG_WRITE, 0, "Index node overflow", {}, "create index");
    if (n.n) {
      up.keys.insert(up.keys.end(), n.keys.end() - klen_, n.keys.end());
      up.recnos.push_back(n.recnos.back());
    } else {
      // An empty node occurs only as the single leaf of an empty tag. The blank entry keeps the
      // lists parallel and is not used, as no level is built over one leaf.
      up.keys.insert(up.keys.end(), size_t(klen_), pad_);
      up.recnos.push_back(0);
    }
    up.offsets.push_back(n.offset);
  }

  const BuildTag& t_;
  int klen_;
  uint8_t pad_;
  uint32_t first_;
  double fill_;
  uint32_t floor_;
  std::vector<uint8_t> image_;
};

// Sorts row numbers, leaving the keys where they are: by key bytes as unsigned values, then by
// record number.
std::vector<uint32_t> entry_order(const BuildTag& t) {
  const int len = t.key_len;
  const uint8_t* keys = t.keys.data();
  auto less = [&](uint32_t a, uint32_t b) {
    int c = std::memcmp(keys + size_t(a) * len, keys + size_t(b) * len, len);
    return c < 0 || (c == 0 && t.recnos[a] < t.recnos[b]);
  };
  std::vector<uint32_t> order(t.recnos.size());
  std::iota(order.begin(), order.end(), 0u);
  // The sorted flag is checked against every neighbouring pair, so a wrong flag costs a sort and
  // not a broken tree. Equal pairs fail the check as well.
  bool in_order = t.sorted;
  for (size_t i = 1; in_order && i < order.size(); i++) in_order = less(order[i - 1], order[i]);
  if (!in_order) std::sort(order.begin(), order.end(), less);
  // Equal (key, recno) pairs and, for unique tags, equal keys are kept once.
  std::vector<uint32_t> kept;
  kept.reserve(order.size());
  for (uint32_t i : order) {
    // Equal keys arrive by rising record number, so the first one kept has the lowest: key "A" in
    // records 7 and 3 keeps 3 in a unique tag and both otherwise.
    if (!kept.empty()) {
      uint32_t p = kept.back();
      bool same_key = std::memcmp(keys + size_t(p) * len, keys + size_t(i) * len, len) == 0;
      if (same_key && (t.spec.unique || t.recnos[p] == t.recnos[i])) continue;
    }
    kept.push_back(i);
  }
  return kept;
}

// Names that differ only in case or after the tenth character become the same: "customer_id1" and
// "CUSTOMER_ID2" both give "CUSTOMER_I".
std::string stored_name(const std::string& name) {
  std::string s = name.substr(0, DIR_KEY_LEN);
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void check_tag(const std::string& path, const BuildTag& t) {
  std::string name = stored_name(t.spec.name);
  if (name.empty()) bad_tag(path, "Tag without a name");
  if (t.key_len < 1 || t.key_len > MAX_KEY_LEN) bad_tag(path, "Bad key length for tag " + name);
  if (t.spec.key.empty()) bad_tag(path, "Tag without key expression: " + name);
  if (t.spec.key.size() + t.spec.forExpr.size() > 508 || t.spec.key.size() > 255)
    bad_tag(path, "Expressions too long for tag " + name);
  // Rows are found at row number times key_len, so a key list that is too short would be read past
  // its end.
  if (t.keys.size() != t.recnos.size() * size_t(t.key_len))
    bad_tag(path, "Key list does not match the key length of tag " + name);
}

void write_all(int fd, const std::string& path, uint64_t off, const uint8_t* b, size_t len) {
  io::write_at(fd, b, len, off, path, "create index");
}

void write_all(int fd, const std::string& path, uint64_t off, const std::vector<uint8_t>& b) {
  write_all(fd, path, off, b.data(), b.size());
}

}  // namespace

// With key_len 10, "TAX" is stored as its 3 bytes and 7 pad bytes. The length is tested before
// either list grows, so a refused key leaves keys and recnos in step.
void BuildTag::add(std::string_view key, uint32_t recno) {
  if (key.size() > size_t(key_len))
    throw RtError(DRIVER_NAME, EG_DATAWIDTH, 0, "Key longer than the tag's key", {}, spec.name);
  keys.insert(keys.end(), key.begin(), key.end());
  keys.insert(keys.end(), size_t(key_len) - key.size(), pad_byte(type));
  recnos.push_back(recno);
}

void build_cdx(const std::string& path, std::vector<BuildTag>& tags, const BuildOptions& opt) {
  // Check the descriptions before anything is written.
  std::vector<std::pair<std::string, size_t>> names;
  for (size_t i = 0; i < tags.size(); i++) {
    check_tag(path, tags[i]);
    names.emplace_back(stored_name(tags[i].spec.name), i);
  }
  // Sorting brings equal names together for the check below and is also the directory's key order.
  // Each pair keeps the tag's position in tags, which header_at is indexed by.
  std::sort(names.begin(), names.end());
  for (size_t i = 1; i < names.size(); i++)
    if (names[i].first == names[i - 1].first) bad_tag(path, "Tag name used twice: " + names[i].first);

  // The directory goes right after the file header when it fits one leaf with the widest
  // offsets; a larger one goes at the end.
  BuildTag dir(TagSpec{"", "-", "", false, false}, DIR_KEY_LEN, KeyType::Character);
  // The header offsets are not known yet, so the widest number stands in for them. The size
  // reckoned from it cannot be too small for the real ones.
  for (auto& [name, i] : names) dir.add(name, 0xFFFFFFFFu);
  int dir_stored = 0;
  for (size_t i = 0; i < names.size(); i++)
    dir_stored += stored_len(i ? dir.keys.data() + (i - 1) * DIR_KEY_LEN : nullptr,
                             dir.keys.data() + i * DIR_KEY_LEN, DIR_KEY_LEN, ' ');
  bool dir_first = leaf_bytes(int(names.size()), dir_stored, 0xFFFFFFFFu, DIR_KEY_LEN) <= LEAF_AREA;

  // The temporary file shares the target's folder because a rename replaces a file only within one
  // file system. mkstemp writes the chosen name into tmpl, which the rename and the cleanup use.
  std::string tmpl = path + ".XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0)
    throw RtError(DRIVER_NAME, EG_CREATE, SUB_CREATE_FAILED, "Create error", path, "create index", errno);
  try {
    struct stat st;
    mode_t mode;
    // mkstemp makes a file only its owner can open, so the mode is set by hand: the old file's, or
    // for a new one the usual default, 0644 under a umask of 022. The umask can be read only by
    // setting it, hence the second call.
    if (stat(path.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    fchmod(fd, mode);

    // The tag headers stand together near the start of the file, the trees after them: a
    // writer looks at the headers of the tags it changes in one read (Cdx::begin).
    uint64_t next = HEADER_SIZE + (dir_first ? PAGE_SIZE : 0);
    std::vector<uint32_t> header_at(tags.size());
    for (size_t i = 0; i < tags.size(); i++) header_at[i] = uint32_t(next + i * HEADER_SIZE);
    next += tags.size() * HEADER_SIZE;
    for (size_t i = 0; i < tags.size(); i++) {
      // Keeps next within 32 bits, so the cast in the following line loses nothing.
      if (next + HEADER_SIZE > 0xF0000000u) bad_tag(path, "Index too large");
      TagImage img(tags[i], uint32_t(next), opt.leaf_fill, opt.max_recno);
      // build returns header and pages in one piece; they are written to two places, the header to
      // its slot in the row of headers.
      std::vector<uint8_t> bytes = img.build(entry_order(tags[i]));
      write_all(fd, path, header_at[i], bytes.data(), HEADER_SIZE);
      write_all(fd, path, next, bytes.data() + HEADER_SIZE, bytes.size() - HEADER_SIZE);
      next += bytes.size() - HEADER_SIZE;
    }
    // The real header offsets replace the placeholders, in the same name order as the keys already
    // in dir. In the directory the record number of an entry is a tag's header offset.
    dir.recnos.clear();
    for (auto& [name, i] : names) dir.recnos.push_back(header_at[i]);
    dir.sorted = true;
    uint32_t dir_at = dir_first ? HEADER_SIZE : uint32_t(next);
    TagImage dimg(dir, dir_at, 1.0, 0);
    std::vector<uint8_t> dbytes = dimg.build(entry_order(dir));
    // The directory's own header is the file header at offset 0.
    std::vector<uint8_t> header(HEADER_SIZE);
    Header h;
    // Only the root offset is taken from the image's header; the rest is written anew, with the
    // option that marks a directory.
    h.root = get32(dbytes.data());
    h.free_list = NO_PAGE;
    h.key_len = DIR_KEY_LEN;
    h.options = OPT_COMPACT | OPT_COMPOUND | OPT_DIRECTORY;
    write_header(header.data(), h);
    write_all(fd, path, 0, header);
    write_all(fd, path, dir_at, std::vector<uint8_t>(dbytes.begin() + HEADER_SIZE, dbytes.end()));
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (opt.sync && fsync(fd) != 0)
      throw RtError(DRIVER_NAME, EG_WRITE, SUB_WRITE_FAILED, "Write error", path, "create index", errno);
    if (close(fd) != 0) {
      fd = -1;
      throw RtError(DRIVER_NAME, EG_WRITE, SUB_WRITE_FAILED, "Write error", path, "create index", errno);
    }
    // Tells the handler below that the descriptor is closed, so that it is not closed twice.
    fd = -1;
    if (opt.before_replace && ::access(path.c_str(), F_OK) == 0) opt.before_replace();
    io::rename(tmpl, path, "rename index");
    // Flushing the folder makes the rename itself last through a crash. The result is ignored,
    // since the new file is already in place. "idx/a.cdx" gives "idx/", and a bare "a.cdx" gives
    // "" and so ".".
    if (opt.sync) {
      std::string dir_path = path.substr(0, path.find_last_of('/') + 1);
      int dfd = ::open(dir_path.empty() ? "." : dir_path.c_str(), O_RDONLY | O_DIRECTORY);
      if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
      }
    }
  } catch (...) {
    if (fd >= 0) close(fd);
    unlink(tmpl.c_str());
    throw;
  }
}

BuildTag export_tag(Tag& t) {
  const TagInfo& in = t.info();
  BuildTag b(TagSpec{in.name, in.key_expr, in.for_expr, in.descending, in.unique}, in.key_len, in.key_type);
  Cursor c = t.cursor();
  // A descending tag's cursor runs from high to low, so it is walked backwards: the entries come
  // out in ascending key order either way, as sorted says.
  for (bool ok = in.descending ? c.last() : c.first(); ok; ok = in.descending ? c.prev() : c.next()) {
    b.keys.insert(b.keys.end(), c.key().begin(), c.key().end());
    b.recnos.push_back(c.recno());
  }
  b.sorted = true;
  return b;
}

// ---------------------------------------------------------------------------------------
// Tags replaced, added and removed in an open file.

std::vector<uint32_t> Tag::tree_pages() {
  // Goes down level by level from the root, listing interior pages and leaves. A damaged file
  // whose child offsets lead back up would never end, so more pages than the file can hold counts
  // as corruption.
  std::vector<uint32_t> out, level{root_};
  while (!level.empty()) {
    if (out.size() > pages_bound()) corrupt("tree loops");
    std::vector<uint32_t> below;
    for (uint32_t off : level) {
      Node* n = node(off);
      out.push_back(off);
      if (!n->leaf()) below.insert(below.end(), n->children.begin(), n->children.end());
    }
    level = std::move(below);
  }
  return out;
}

// Puts a newly built tree in place of the tag of that name, or adds the tag if there is none. It
// opens its own transaction and so refuses to run inside another.
Tag& Cdx::replace_tag(BuildTag& b) {
  check_tag(path(), b);
  if (txn_) throw RtError(DRIVER_NAME, EG_ARG, 0, "Tag change inside a transaction", path(), b.spec.name);
  const std::string name = stored_name(b.spec.name);
  Tag* old = find_tag(name);
  TagInfo saved = old ? old->info_ : TagInfo{};
  bool added = false;
  begin();
  try {
    // Rounds the end up to a whole page: with 512-byte pages, a size of 5000 becomes 5120.
    if (file_end_ == 0) file_end_ = (file_.size() + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
    // A replaced tag keeps its header's place, so its directory entry stays valid. A new tag gets
    // its header at the end of the file and its pages right behind it.
    const uint32_t header_at = old ? old->info_.header_offset : uint32_t(file_end_);
    const uint32_t pages_at = uint32_t(file_end_) + (old ? 0 : HEADER_SIZE);
    uint32_t widest = 0;
    for (uint32_t r : b.recnos) widest = std::max(widest, r);
    TagImage img(b, pages_at, 1.0, widest);
    std::vector<uint8_t> bytes = img.build(entry_order(b));
    if (uint64_t(pages_at) + bytes.size() > 0xF0000000u) bad_tag(path(), "Index too large");
    // The new tree goes past the end of the file now; nothing points at it before commit.
    file_.write(pages_at, bytes.data() + HEADER_SIZE, bytes.size() - HEADER_SIZE);
    file_end_ = pages_at + bytes.size() - HEADER_SIZE;

    TagInfo info;
    info.name = name;
    info.key_expr = b.spec.key;
    info.for_expr = b.spec.forExpr;
    info.key_len = b.key_len;
    info.key_type = b.type;
    // Read from the header just built, so that the description in memory agrees with the file.
    info.options = bytes[14];
    info.unique = b.spec.unique;
    info.descending = b.spec.descending;
    info.has_for = !b.spec.forExpr.empty();
    info.compact = info.compound = true;
    info.header_offset = header_at;
    Tag* t = old;
    if (old) {
      // The old pages must be listed while root_ still points to the old tree, so this comes
      // before the new root is set below.
      old->sync();
      for (uint32_t off : old->tree_pages()) release_page(off);
      old->drop_cache();
    } else {
      tags_.push_back(std::make_unique<Tag>(*this, info, false));
      added = true;
      t = tags_.back().get();
      t->seen_ = {0, NO_PAGE, 0};
      t->seen_file_ = file_seen_.version;
      std::string key = name;
      // Directory keys have a fixed length, filled up with blanks; drop_tag has to form the same
      // key to find the entry.
      key.resize(DIR_KEY_LEN, ' ');
      dir_->sync();
      if (!dir_->do_insert(reinterpret_cast<const uint8_t*>(key.data()), header_at))
        dir_->corrupt("tag name listed twice");
    }
    t->info_ = info;
    t->klen_ = info.key_len;
    t->pad_ = pad_byte(info.key_type);
    t->root_ = get32(bytes.data());
    t->synced_ = true;
    t->touched_ = true;
    t->pending_header_.assign(bytes.begin(), bytes.begin() + HEADER_SIZE);
    commit();
    // Reached only after a successful commit, so a failed change leaves gen_ as it was.
    t->gen_++;
    return *t;
  } catch (...) {
    // txn_ is tested because the failure may have come when the transaction was no longer open. A
    // tag added here is the last in tags_, so pop_back removes the right one; a replaced tag gets
    // its old description back.
    if (txn_) rollback();
    if (added) tags_.pop_back();
    if (old) {
      old->info_ = saved;
      old->klen_ = saved.key_len;
      old->pad_ = pad_byte(saved.key_type);
      old->synced_ = false;
    }
    throw;
  }
}

// Gives back the tree's pages and the header's two, and removes the directory entry, all in one
// transaction. The Tag is destroyed at the end, so the caller's reference is invalid after
// success.
void Cdx::drop_tag(Tag& t) {
  if (txn_) throw RtError(DRIVER_NAME, EG_ARG, 0, "Tag change inside a transaction", path(), t.name());
  begin();
  try {
    t.sync();
    for (uint32_t off : t.tree_pages()) release_page(off);
    release_page(t.info_.header_offset);
    release_page(t.info_.header_offset + PAGE_SIZE);
    std::string key = t.info_.name;
    key.resize(DIR_KEY_LEN, ' ');
    dir_->sync();
    if (!dir_->do_remove(reinterpret_cast<const uint8_t*>(key.data()), t.info_.header_offset))
      dir_->corrupt("tag missing from the directory");
    commit();
  } catch (...) {
    if (txn_) rollback();
    throw;
  }
  // Done only after the commit, so a failed drop leaves the tag in the list. The loop must stop
  // after erase, which invalidates the iterator.
  for (auto it = tags_.begin(); it != tags_.end(); ++it)
    if (it->get() == &t) {
      tags_.erase(it);
      break;
    }
}

}  // namespace engine::cdx
