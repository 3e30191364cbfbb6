// Changing a tag: inserting and deleting entries, splitting full nodes, merging and removing
// thin ones, and handing pages to and from the file's free-node list.
//
// Invariants kept by every change (and checked by check.h):
//   - the entry for a child in an interior node holds that child's highest (key, recno);
//   - every level is one chain of left/right links, ends marked -1;
//   - all leaves lie at the same depth; only the root may be an empty leaf;
//   - the root node, and only it, carries the root attribute.
#include <algorithm>

#include "engine/cdx/cdx.h"
#include "engine/error.h"

namespace engine::cdx {

template <class F>
auto Cdx::write_op(const char* op, F&& f) {
  (void)op;
  if (txn_) return f();
  begin();
  try {
    auto r = f();
    commit();
    return r;
  } catch (...) {
    if (txn_) rollback();
    throw;
  }
}

uint32_t Cdx::alloc_page() {
  if (!freed_.empty()) {
    uint32_t off = freed_.back();
    freed_.pop_back();
    return off;
  }
  // A page from the list is taken only when it looks like a page this list format freed
  // (next pointer, then zeros); anything else ends the list here, leaking the rest rather
  // than handing out a page that may still be in use.
  while (free_head_ != NO_PAGE) {
    uint32_t off = free_head_;
    free_head_ = NO_PAGE;
    if (uint64_t(off) + PAGE_SIZE > file_.size()) break;
    uint8_t page[PAGE_SIZE];
    file_.read(off, page, PAGE_SIZE, "allocate page");
    bool zeros = std::all_of(page + 4, page + PAGE_SIZE, [](uint8_t b) { return b == 0; });
    uint32_t next = get32(page);
    if (next == 0) next = NO_PAGE;
    if (!zeros || (next != NO_PAGE && !valid_node_offset(next))) break;
    free_head_ = next;
    return off;
  }
  if (file_end_ == 0) file_end_ = (file_.size() + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
  if (file_end_ + PAGE_SIZE > 0xFFFFFE00u)
    throw RtError(DRIVER_NAME, EG_WRITE, 1011, "Index file full", path(), "allocate page");
  uint32_t off = uint32_t(file_end_);
  file_end_ += PAGE_SIZE;
  return off;
}

void Cdx::release_page(uint32_t off) { freed_.push_back(off); }

// ---------------------------------------------------------------------------------------

void Tag::touch(Node* n) {
  if (!n->dirty) {
    n->dirty = true;
    dirty_.push_back(n->offset);
  }
  touched_ = true;
  // A change of any of its entries: encoded anew (insert_at and erase_at say which
  // entries stay as they were).
  n->clean = 0;
  n->tail = 0;
}

Node* Tag::new_node(uint16_t attr) {
  uint32_t off = cdx_.alloc_page();
  auto n = std::make_unique<Node>();
  n->offset = off;
  n->attr = attr;
  n->verified = true;
  Node* p = cache_.put(off, std::move(n));
  touch(p);
  return p;
}

void Tag::free_node(Node* n) {
  uint32_t off = n->offset;
  cache_.erase(off);
  cdx_.release_page(off);
}

void Tag::recount(Node* n) const {
  if (n->leaf()) compress(*n, klen_, pad_);
}

void Tag::insert_at(Node* n, int pos, const uint8_t* key, uint32_t recno, uint32_t child) {
  const bool leaf = n->leaf();
  const int clean = std::min(n->clean, pos);
  // Entries after pos + 1 are the ones after pos before, unchanged.
  const int tail = std::max(0, std::min(n->tail, n->n - pos - 1));
  if (leaf && pos < n->n) n->stored -= entry_stored(*n, pos, klen_);
  n->keys.insert(n->keys.begin() + size_t(pos) * klen_, key, key + klen_);
  n->recnos.insert(n->recnos.begin() + pos, recno);
  if (!leaf) n->children.insert(n->children.begin() + pos, child);
  n->n++;
  if (leaf) {
    n->dup.insert(n->dup.begin() + pos, 0);
    n->trail.insert(n->trail.begin() + pos, 0);
    n->stored += compress_entry(*n, pos, klen_, pad_);
    if (pos + 1 < n->n) n->stored += compress_entry(*n, pos + 1, klen_, pad_);
  }
  touch(n);
  n->clean = clean;
  n->tail = tail;
}

void Tag::erase_at(Node* n, int pos) {
  const bool leaf = n->leaf();
  const int clean = std::min(n->clean, pos);
  // Entries after pos are the ones after pos + 1 before, unchanged.
  const int tail = std::max(0, std::min(n->tail, n->n - pos - 2));
  if (leaf) {
    n->stored -= entry_stored(*n, pos, klen_);
    if (pos + 1 < n->n) n->stored -= entry_stored(*n, pos + 1, klen_);
    n->dup.erase(n->dup.begin() + pos);
    n->trail.erase(n->trail.begin() + pos);
  }
  auto kb = n->keys.begin() + size_t(pos) * klen_;
  n->keys.erase(kb, kb + klen_);
  n->recnos.erase(n->recnos.begin() + pos);
  if (!leaf) n->children.erase(n->children.begin() + pos);
  n->n--;
  if (leaf && pos < n->n) n->stored += compress_entry(*n, pos, klen_, pad_);
  touch(n);
  n->clean = clean;
  n->tail = tail;
}

bool Tag::fits(const Node* n) const {
  if (!n->leaf()) return n->n <= interior_capacity(klen_);
  return leaf_bytes(n->n, n->stored, recno_width(*n), klen_) <= LEAF_AREA;
}

bool Tag::underfull(const Node* n) const {
  if (!n->leaf()) return n->n * 3 <= interior_capacity(klen_) || n->n <= 1;
  return leaf_bytes(n->n, n->stored, recno_width(*n), klen_) * 3 <= LEAF_AREA;
}

bool Tag::can_merge(const Node* l, const Node* r) const {
  if (!l->leaf()) return l->n + r->n <= interior_capacity(klen_);
  int stored = l->stored + r->stored;
  if (l->n && r->n)
    stored += stored_len(l->key(l->n - 1, klen_), r->key(0, klen_), klen_, pad_) -
              stored_len(nullptr, r->key(0, klen_), klen_, pad_);
  uint32_t m = recno_width(*l) | recno_width(*r);
  return leaf_bytes(l->n + r->n, stored, m, klen_) <= LEAF_AREA;
}

bool Tag::set_separator(Node* parent, int i, const Node* child) {
  if (!child->n) return false;
  const uint8_t* k = child->key(child->n - 1, klen_);
  uint32_t r = child->recnos[child->n - 1];
  if (parent->recnos[i] == r && std::memcmp(parent->key(i, klen_), k, klen_) == 0) return false;
  std::memcpy(parent->key(i, klen_), k, klen_);
  parent->recnos[i] = r;
  touch(parent);
  return true;
}

void Tag::insert_entry(Node* parent, int i, const Node* child) {
  insert_at(parent, i, child->key(child->n - 1, klen_), child->recnos[child->n - 1], child->offset);
}

// Splits an over-full node in two; returns the new right half.  When keys arrive in order at
// the right edge of the tag, the old node is left full and the new one starts with the last
// entry, as a build would have laid them out.
Node* Tag::split(Node* n, bool appending) {
  int s;
  if (appending && n->right == NO_PAGE) {
    s = n->n - 1;
  } else if (!n->leaf()) {
    s = n->n / 2;
  } else {
    std::vector<int> sz(n->n), full(n->n);
    int total = 0;
    for (int i = 0; i < n->n; i++) {
      sz[i] = entry_stored(*n, i, klen_);
      full[i] = klen_ - n->trail[i];
      total += sz[i];
    }
    int nb = leaf_entry_bytes(recno_width(*n), klen_);
    int best = -1, best_size = 1 << 30, prefix = sz[0];
    for (int i = 1; i < n->n; i++) {
      int left = i * nb + prefix;
      int right = (n->n - i) * nb + total - prefix - sz[i] + full[i];
      int worst = std::max(left, right);
      if (worst < best_size) {
        best_size = worst;
        best = i;
      }
      prefix += sz[i];
    }
    s = best;
  }
  s = std::clamp(s, 1, n->n - 1);
  Node* r = new_node(uint16_t(n->attr & ATTR_LEAF));
  r->recno_floor = n->recno_floor;
  r->n = n->n - s;
  r->keys.assign(n->keys.begin() + size_t(s) * klen_, n->keys.end());
  r->recnos.assign(n->recnos.begin() + s, n->recnos.end());
  if (!n->leaf()) r->children.assign(n->children.begin() + s, n->children.end());
  n->n = s;
  n->keys.resize(size_t(s) * klen_);
  n->recnos.resize(s);
  if (!n->leaf()) n->children.resize(s);
  recount(n);
  recount(r);
  r->left = n->offset;
  r->right = n->right;
  if (n->right != NO_PAGE) {
    Node* after = node(n->right);
    after->left = r->offset;
    touch(after);
  }
  n->right = r->offset;
  touch(n);
  return r;
}

// Splits n until every piece fits; returns n and its new right neighbours in order.  One
// split is nearly always enough; more are needed when a leaf's record-number fields grew wider
// with the new entry.
std::vector<Node*> Tag::split_until_fits(Node* n, bool appending) {
  std::vector<Node*> seq{n};
  for (size_t k = 0; k < seq.size();) {
    if (fits(seq[k])) {
      k++;
      continue;
    }
    Node* r = split(seq[k], appending && k + 1 == seq.size());
    seq.insert(seq.begin() + long(k) + 1, r);
  }
  return seq;
}

// A new root above the given top-level nodes.
Node* Tag::grow_root(const std::vector<Node*>& seq) {
  Node* root = new_node(ATTR_ROOT);
  for (size_t k = 0; k < seq.size(); k++) {
    insert_entry(root, int(k), seq[k]);
    seq[k]->attr &= uint16_t(~ATTR_ROOT);
    touch(seq[k]);
  }
  root_ = root->offset;
  depth_ = -1;
  return root;
}

// After an insert into n (the node at the end of path): splits what overflowed and carries
// new highest keys and new children up, stopping at the first level that did not change.
void Tag::fix_up(std::vector<PathEl>& path, Node* n, bool appending) {
  size_t level = path.size();
  for (;;) {
    if (fits(n)) {  // nearly always: only a new highest entry to carry up
      if (level == 0) return;
      auto [p, i] = path[level - 1];
      if (!set_separator(p, i, n)) return;
      appending = false;
      n = p;
      level--;
      continue;
    }
    std::vector<Node*> seq = split_until_fits(n, appending);
    if (level == 0) {
      if (seq.size() == 1) return;
      n = grow_root(seq);  // may itself be too full when more than two nodes came out
      appending = false;
      continue;
    }
    auto [p, i] = path[level - 1];
    bool changed = set_separator(p, i, n);
    for (size_t k = 1; k < seq.size(); k++) {
      insert_entry(p, i + int(k), seq[k]);
      changed = true;
    }
    appending = appending && seq.size() > 1 && i + int(seq.size()) == p->n;
    if (!changed) return;
    n = p;
    level--;
  }
}

void Tag::unlink(Node* n) {
  if (n->left != NO_PAGE) {
    Node* a = node(n->left);
    a->right = n->right;
    touch(a);
  }
  if (n->right != NO_PAGE) {
    Node* b = node(n->right);
    b->left = n->left;
    touch(b);
  }
}

// Moves r's entries into l (its right neighbour under the same parent, entries il, il + 1).
void Tag::merge(Node* parent, int il, Node* l, Node* r) {
  l->keys.insert(l->keys.end(), r->keys.begin(), r->keys.end());
  l->recnos.insert(l->recnos.end(), r->recnos.begin(), r->recnos.end());
  if (!l->leaf()) l->children.insert(l->children.end(), r->children.begin(), r->children.end());
  l->n += r->n;
  l->recno_floor = std::max(l->recno_floor, r->recno_floor);
  recount(l);
  l->right = r->right;
  if (r->right != NO_PAGE) {
    Node* after = node(r->right);
    after->left = l->offset;
    touch(after);
  }
  touch(l);
  free_node(r);
  parent->children[il + 1] = l->offset;
  erase_at(parent, il);
}

// After a delete from n: removes empty nodes, merges thin ones with a neighbour under the same
// parent, carries changed highest keys up and shortens the tree when the root has one child.
void Tag::fix_after_delete(std::vector<PathEl>& path, Node* n) {
  for (size_t level = path.size();; level--) {
    if (level == 0) {
      if (!n->leaf() && n->n == 0) {  // the last leaf went: the root becomes an empty leaf
        n->attr = ATTR_ROOT | ATTR_LEAF;
        n->children.clear();
        recount(n);
        touch(n);
        depth_ = -1;
      }
      while (!n->leaf() && n->n == 1) {
        Node* c = node(n->children[0]);
        c->attr |= ATTR_ROOT;
        touch(c);
        root_ = c->offset;
        free_node(n);
        n = c;
        depth_ = -1;
      }
      return;
    }
    auto [p, i] = path[level - 1];
    if (n->n == 0) {
      unlink(n);
      free_node(n);
      erase_at(p, i);
      n = p;
      continue;
    }
    bool changed = false;
    if (underfull(n) && p->n > 1) {
      int j = i + 1 < p->n ? i + 1 : i - 1;
      Node* s = child(p, j, int(level));
      Node* l = j > i ? n : s;
      Node* r = j > i ? s : n;
      int il = std::min(i, j);
      if (can_merge(l, r)) {
        merge(p, il, l, r);
        n = l;
        i = il;
        changed = true;
      }
    }
    changed |= set_separator(p, i, n);
    if (!changed) return;
    n = p;
  }
}

// Whether entry i of n is the first at or after (key, recno) (i == n.n: none is): where
// search() with Bound::EntryGE puts it.
bool Tag::first_at_or_after(const Node& n, int i, const uint8_t* key, uint32_t recno) const {
  if (i < 0 || i > n.n) return false;
  if (i > 0 && compare_entry(n.key(i - 1, klen_), n.recnos[i - 1], key, recno, klen_) >= 0) return false;
  return i == n.n || compare_entry(n.key(i, klen_), n.recnos[i], key, recno, klen_) >= 0;
}

// The descent looks first where the last one went on each level (the next record's keys
// mostly go beside the last one's: appends of blank records, records written in key order),
// and searches a node only when that place is not the one a search would find.
Node* Tag::descend_for_write(const uint8_t* key, uint32_t recno, std::vector<PathEl>& path, int& pos) {
  path.reserve(8);  // deeper than any tag of a table this engine serves: one allocation
  Node* n = node(root_);
  int depth = 0;
  while (!n->leaf()) {
    int i = depth < HINT_LEVELS ? hint_[depth] : -1;
    // The child whose highest entry is the first at or after the new one; a new highest
    // entry of the node goes to the last child.
    bool guessed =
        i >= 0 && i < n->n &&
        (first_at_or_after(*n, i, key, recno) || (i == n->n - 1 && first_at_or_after(*n, n->n, key, recno)));
    if (!guessed) {
      i = search(*n, key, klen_, recno, Bound::EntryGE);
      if (i == n->n) i = n->n - 1;
    }
    if (depth < HINT_LEVELS) hint_[depth] = i;
    path.push_back({n, i});
    n = child(n, i, ++depth);
  }
  if (first_at_or_after(*n, hint_pos_, key, recno))
    pos = hint_pos_;
  else
    pos = search(*n, key, klen_, recno, Bound::EntryGE);
  hint_pos_ = pos + 1;  // after the entry an insert puts there
  return n;
}

bool Tag::do_insert(const uint8_t* key, uint32_t recno) {
  if (info_.unique) {
    Pos p = locate(key, klen_, 0, Bound::PrefixGE);
    if (!p.end && std::memcmp(cached(p.leaf)->key(p.idx, klen_), key, klen_) == 0) return false;
  }
  std::vector<PathEl> path;
  int pos;
  Node* leaf = descend_for_write(key, recno, path, pos);
  if (pos < leaf->n && compare_entry(leaf->key(pos, klen_), leaf->recnos[pos], key, recno, klen_) == 0)
    return false;
  bool appending = pos == leaf->n;
  insert_at(leaf, pos, key, recno, 0);
  fix_up(path, leaf, appending);
  gen_++;
  return true;
}

bool Tag::do_remove(const uint8_t* key, uint32_t recno) {
  std::vector<PathEl> path;
  int pos;
  Node* leaf = descend_for_write(key, recno, path, pos);
  if (pos >= leaf->n || compare_entry(leaf->key(pos, klen_), leaf->recnos[pos], key, recno, klen_) != 0)
    return false;
  erase_at(leaf, pos);
  if (!fits(leaf))  // the next key may store more bytes against its new neighbour
    fix_up(path, leaf, false);
  else
    fix_after_delete(path, leaf);
  gen_++;
  return true;
}

bool Tag::insert(std::string_view key, uint32_t recno) {
  std::string k = make_key(key);
  return cdx_.write_op("insert", [&] {
    sync();
    return do_insert(reinterpret_cast<const uint8_t*>(k.data()), recno);
  });
}

bool Tag::remove(std::string_view key, uint32_t recno) {
  std::string k = make_key(key);
  return cdx_.write_op("delete", [&] {
    sync();
    return do_remove(reinterpret_cast<const uint8_t*>(k.data()), recno);
  });
}

void Tag::commit_pages(std::vector<PageOut>& out) {
  for (uint32_t off : dirty_)
    if (Node* n = cached(off); n && n->dirty) out.push_back({off, n, this});
}

void Tag::after_commit(uint32_t new_version, bool poke) {
  for (uint32_t off : dirty_)
    if (Node* n = cached(off)) n->dirty = false;
  dirty_.clear();
  seen_.root = root_;
  seen_.version++;
  if (poke) file_.poke(info_.header_offset, seen_);
  seen_file_ = new_version;
}

}  // namespace engine::cdx
