/*
 * Walks an index file page by page and gathers what is wrong as lines of text rather than stopping
 * at the first fault. check_cdx takes a shared lock if none is held, parses the file header, then
 * runs the same tree walk over the tag directory and over each tag whose header parses. Every page
 * reached is entered in one ownership map, which exposes pages used twice. The free list comes
 * next, and the sweep for unowned pages must come last because it relies on that map being filled.
 */
#include "engine/cdx/check.h"

#include <map>
#include <set>

#include "engine/cdx/cdx.h"
#include "engine/cdx/format.h"
#include "engine/error.h"

namespace engine::cdx {

namespace {

// The longest result, 0xFFFFFFFF, takes 11 bytes with its terminator; 255 gives 0xFF.
std::string hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%X", v);
  return b;
}

class Checker {
 public:
  Checker(PageFile& f, const CheckOptions& o, CheckReport& r) : file_(f), opt_(o), rep_(r) {
    size_ = file_.size();
    // Rounds down: a file of two and a half pages counts as 2, and only strict mode reports the
    // odd half.
    rep_.file_pages = size_ / PAGE_SIZE;
    if (opt_.strict && size_ % PAGE_SIZE) problem("file", "size is not a whole number of pages");
    own(0, "file header");
    own(PAGE_SIZE, "file header");
  }

  void problem(const std::string& where, const std::string& what) {
    // Past 200 entries further problems are dropped, so a badly damaged file cannot flood the
    // report; ok() is false by then anyway.
    if (rep_.problems.size() < 200) rep_.problems.push_back(where + ": " + what);
  }

  bool own(uint32_t off, const std::string& who) {
    // emplace leaves an existing entry alone, so the first user keeps the page and the message
    // names it.
    auto [it, fresh] = owner_.emplace(off, who);
    if (!fresh) problem(who, "page " + hex(off) + " already used by " + it->second);
    return fresh;
  }

  bool read(uint32_t off, uint8_t* page, const std::string& who) {
    // The sum is widened to 64 bits because an offset near 4 GiB would wrap and pass the test.
    if (!valid_node_offset(off) || uint64_t(off) + PAGE_SIZE > size_) {
      problem(who, "page " + hex(off) + " outside the file");
      return false;
    }
    file_.read(off, page, PAGE_SIZE, "check index");
    return true;
  }

  // Checks one tree level by level; returns the number of keys.
  TagCheck tree(const std::string& who, uint32_t root, int klen, uint8_t pad, bool directory) {
    TagCheck tc;
    tc.name = who;
    std::vector<uint32_t> level{root};
    bool leaf_level = false;
    for (int depth = 0; !level.empty() && !leaf_level; depth++) {
      if (depth > 64) {
        problem(who, "more than 64 levels");
        break;
      }
      tc.levels = depth + 1;
      std::vector<Node> nodes;
      for (uint32_t off : level) {
        uint8_t page[PAGE_SIZE];
        // Claiming a page before reading it also ends the walk on a child pointer that leads back
        // into the tree. The early return leaves the counts partial.
        if (!own(off, who) || !read(off, page, who)) return tc;
        Node n;
        if (const char* why = decode_node(page, off, klen, pad, n)) {
          problem(who, "node " + hex(off) + ": " + why);
          return tc;
        }
        tc.pages++;
        if (n.root() != (depth == 0)) problem(who, "node " + hex(off) + ": wrong root attribute");
        // The first node of a level decides whether it is the leaf level; the rest must agree.
        if (nodes.empty()) leaf_level = n.leaf();
        if (n.leaf() != leaf_level) {
          problem(who, "leaves at different depths near " + hex(off));
          return tc;
        }
        if (n.leaf()) {
          int nb = page[23];
          // Ten entries of 4 bytes with 25 stored key bytes should leave LEAF_AREA - 65 free.
          int expect = LEAF_AREA - n.n * nb - n.stored;
          if (opt_.strict && get16(page + 12) != expect)
            problem(who, "leaf " + hex(off) + ": free-space field " + std::to_string(get16(page + 12)) +
                             ", should be " + std::to_string(expect));
          if (opt_.strict && !n.n && depth) problem(who, "leaf " + hex(off) + ": empty leaf below the root");
          if (opt_.strict && !directory)
            for (int i = 0; i < n.n; i++)
              if (n.recnos[i] == 0) problem(who, "leaf " + hex(off) + ": record number 0");
          tc.keys += uint64_t(n.n);
        }
        nodes.push_back(std::move(n));
      }
      // Sibling chain and order along the level.
      for (size_t k = 0; k < nodes.size(); k++) {
        const Node& n = nodes[k];
        // Nodes stand in the order their parents list them, so for A, B, C the links of B must be
        // A and C, and the outer ends NO_PAGE.
        uint32_t want_left = k ? nodes[k - 1].offset : NO_PAGE;
        uint32_t want_right = k + 1 < nodes.size() ? nodes[k + 1].offset : NO_PAGE;
        if (n.left != want_left) problem(who, "node " + hex(n.offset) + ": wrong left link");
        if (n.right != want_right) problem(who, "node " + hex(n.offset) + ": wrong right link");
      }
      const Node* last = nullptr;
      for (const Node& n : nodes) {
        // An empty node is skipped without moving last, so its neighbours are compared with each
        // other. Equal entries count as out of order too.
        if (!n.n) continue;
        if (last && compare_entry(last->key(last->n - 1, klen), last->recnos[last->n - 1], n.key(0, klen),
                                  n.recnos[0], klen) >= 0)
          problem(who, "keys out of order between " + hex(last->offset) + " and " + hex(n.offset));
        last = &n;
      }
      if (leaf_level) break;
      // Children of this level, with their separators checked once they are read.
      std::vector<uint32_t> below;
      seps_.clear();
      for (const Node& n : nodes)
        for (int i = 0; i < n.n; i++) {
          // below and seps_ grow together: seps_[i] describes the child at below[i], and
          // check_children depends on it.
          below.push_back(n.children[i]);
          seps_.push_back({std::vector<uint8_t>(n.key(i, klen), n.key(i, klen) + klen), n.recnos[i],
                           i ? n.recnos[i - 1] : 0,
                           i ? std::vector<uint8_t>(n.key(i - 1, klen), n.key(i - 1, klen) + klen)
                             : std::vector<uint8_t>(),
                           n.offset});
        }
      check_children(who, below, klen, pad);
      level = std::move(below);
    }
    return tc;
  }

  void free_list(uint32_t head) {
    std::set<uint32_t> seen;
    for (uint32_t off = head; off != NO_PAGE && off != 0;) {
      // Tested before own(), so a circular list is reported as a loop and not as a page used
      // twice.
      if (!seen.insert(off).second) {
        problem("free list", "loops at " + hex(off));
        return;
      }
      uint8_t page[PAGE_SIZE];
      if (!own(off, "free list") || !read(off, page, "free list")) return;
      // The first four bytes hold the link to the next free page; the rest must be zero.
      for (uint32_t i = 4; i < PAGE_SIZE; i++)
        if (page[i]) {
          problem("free list", "page " + hex(off) + " is not blank");
          break;
        }
      rep_.free_pages++;
      off = get32(page);
    }
  }

  void unused() {
    // The 64-bit counter keeps the loop from wrapping at the top of a 4 GiB file.
    for (uint64_t off = 0; off + PAGE_SIZE <= size_; off += PAGE_SIZE)
      if (!owner_.count(uint32_t(off))) {
        rep_.unused_pages++;
        if (opt_.strict) problem("file", "page " + hex(uint32_t(off)) + " belongs to nothing");
      }
  }

 private:
  struct Sep {
    std::vector<uint8_t> key;
    uint32_t recno;
    uint32_t prev_recno;
    std::vector<uint8_t> prev_key;  // empty for a parent's first entry
    uint32_t parent;
  };

  void check_children(const std::string& who, const std::vector<uint32_t>& below, int klen, uint8_t pad) {
    for (size_t i = 0; i < below.size(); i++) {
      uint8_t page[PAGE_SIZE];
      // Unreadable, undecodable or empty children are passed over quietly here, since tree()
      // judges them when it visits the next level.
      if (!valid_node_offset(below[i]) || uint64_t(below[i]) + PAGE_SIZE > size_) continue;
      file_.read(below[i], page, PAGE_SIZE, "check index");
      Node c;
      if (decode_node(page, below[i], klen, pad, c) || !c.n) continue;
      const Sep& s = seps_[i];
      // Under separator M, a child ending in K gives a negative hi, which only strict mode
      // reports; one ending in P is wrong in either mode.
      int hi = compare_entry(c.key(c.n - 1, klen), c.recnos[c.n - 1], s.key.data(), s.recno, klen);
      if (opt_.strict ? hi != 0 : hi > 0)
        problem(who, "separator in " + hex(s.parent) + " does not match child " + hex(below[i]));
      // A parent's first entry has no lower bound here; order across parents is covered by the key
      // comparison in tree().
      if (!s.prev_key.empty() &&
          compare_entry(c.key(0, klen), c.recnos[0], s.prev_key.data(), s.prev_recno, klen) <= 0)
        problem(who, "child " + hex(below[i]) + " starts below the previous separator");
    }
  }

  PageFile& file_;
  const CheckOptions& opt_;
  CheckReport& rep_;
  uint64_t size_ = 0;
  std::map<uint32_t, std::string> owner_;
  std::vector<Sep> seps_;
};

}  // namespace

std::string CheckReport::text() const {
  std::string s;
  for (auto& p : problems) s += p + "\n";
  return s;
}

CheckReport check_cdx(Cdx& cdx, const CheckOptions& opt) {
  CheckReport rep;
  PageFile& f = cdx.file();
  bool locked_here = false;
  if (f.lock_held() == PageFile::Lock::None) {
    // Outside the try block, so a refused lock reaches the caller as an exception and not as a
    // problem in the report.
    f.lock(PageFile::Lock::Shared, "check index");
    locked_here = true;
  }
  try {
    Checker c(f, opt, rep);
    uint8_t h[HEADER_SIZE];
    f.read(0, h, HEADER_SIZE, "check index");
    Header fh;
    if (const char* why = parse_header(h, true, fh)) {
      c.problem("file header", why);
    } else {
      rep.tags.push_back(c.tree("tag directory", fh.root, DIR_KEY_LEN, ' ', true));
      for (size_t i = 0; i < cdx.tag_count(); i++) {
        Tag& t = cdx.tag(i);
        std::string who = "tag " + t.name();
        uint32_t off = t.info().header_offset;
        c.own(off, who + " header");
        c.own(off + PAGE_SIZE, who + " header");
        uint8_t th[HEADER_SIZE];
        f.read(off, th, HEADER_SIZE, "check index");
        Header hd;
        if (const char* why = parse_header(th, false, hd)) {
          c.problem(who, why);
          // The tag's tree stays unclaimed, so strict mode will also list its pages as belonging
          // to nothing.
          continue;
        }
        if (hd.key_len != t.key_len()) c.problem(who, "key length changed");
        TagCheck tc = c.tree(who, hd.root, hd.key_len, t.pad(), false);
        tc.name = t.name();
        rep.tags.push_back(tc);
      }
      c.free_list(fh.free_list);
      c.unused();
    }
  } catch (const RtError& e) {
    // Added directly, past the limit of 200, so an aborted check always leaves a trace.
    rep.problems.push_back(e.operation.empty() ? e.description : e.operation);
  }
  // unlock() drops the lock altogether, so one the caller already held must be left alone.
  if (locked_here) f.unlock();
  return rep;
}

}  // namespace engine::cdx
