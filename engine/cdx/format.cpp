/*
 * Turns CDX headers and node pages into Header and Node structs and back. Decoding checks a page
 * while unpacking it and returns nullptr or a reason string. For leaves, the dup and trail counts
 * link the two directions: decode_node fills them, compress and compress_entry recompute them from
 * the keys, and encode_node and stored_of take them as current. The functions share no state
 * beyond the buffers and structs passed in, and the size arithmetic used to judge a leaf's fit is
 * the same that encode_node lays it out with.
 */
#include "engine/cdx/format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace engine::cdx {

namespace {

// The expression text stored at p, up to its NUL, within at most `len` bytes.
std::string pool_text(const uint8_t* p, int len) {
  int n = 0;
  while (n < len && p[n]) n++;
  // The scan stops at len, so text that lacks its NUL gives len bytes and never runs past the
  // pool.
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Count of bytes at the end of key equal to pad, eight at a time.
int trailing_pad(const uint8_t* key, int len, uint8_t pad) {
  // The multiplication copies pad into all eight bytes (a blank gives 0x2020202020202020), so a
  // word made only of padding xors to zero.
  const uint64_t pattern = 0x0101010101010101ull * pad;
  int t = 0;
  while (len - t >= 8) {
    uint64_t w;
    std::memcpy(&w, key + len - t - 8, 8);
    uint64_t x = w ^ pattern;
    if (x) return t + __builtin_clzll(x) / 8;  // little-endian: the high bytes are the last
    t += 8;
  }
  while (t < len && key[len - 1 - t] == pad) t++;
  return t;
}

// Length of the common start of a and b, at most limit bytes.
int common_prefix(const uint8_t* a, const uint8_t* b, int limit) {
  int n = 0;
  while (limit - n >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    // In a little-endian load the lowest differing bit belongs to the first differing byte: if
    // that is bit 17, 17 / 8 = 2 more bytes match.
    if (x != y) return n + __builtin_ctzll(x ^ y) / 8;
    n += 8;
  }
  while (n < limit && a[n] == b[n]) n++;
  return n;
}

}  // namespace

// A failed check leaves h partly filled, so its fields count only after a nullptr return.
const char* parse_header(const uint8_t* p, bool directory, Header& h) {
  h.root = get32(p);
  h.free_list = get32(p + 4);
  // Both 0 and -1 mean an empty list on disk; folding them here leaves callers one value to test.
  if (h.free_list == 0) h.free_list = NO_PAGE;
  h.version = get32(p + 8);
  h.key_len = get16(p + 12);
  h.options = p[14];
  h.signature = p[15];
  h.descending = get16(p + 502) != 0;
  int for_len = get16(p + 506);
  int key_pool = get16(p + 510);
  if (!valid_node_offset(h.root)) return "bad root offset in header";
  // Only the file header's list is ours to follow; a tag header's field is kept as found.
  if (directory && h.free_list != NO_PAGE && !valid_node_offset(h.free_list)) return "bad free list head";
  if (h.key_len < 1 || h.key_len > MAX_KEY_LEN) return "bad key length in header";
  if (directory && h.key_len != DIR_KEY_LEN) return "bad key length of the tag directory";
  // Bounds both texts inside the 512-byte pool before they are read. With key_pool 12 (11
  // characters and a NUL) the FOR text starts at byte 524.
  if (key_pool > 512 || for_len > 512 || key_pool + for_len > 512) return "bad expression pool";
  h.key_expr = pool_text(p + 512, key_pool);
  h.for_expr = pool_text(p + 512 + key_pool, for_len);
  if (!directory && h.key_expr.empty()) return "tag without key expression";
  return nullptr;
}

void write_header(uint8_t* p, const Header& h) {
  // Zeroing first also supplies the NUL after each expression, since only the characters are
  // copied below.
  std::memset(p, 0, HEADER_SIZE);
  put32(p, h.root);
  put32(p + 4, h.free_list);
  put32(p + 8, h.version);
  put16(p + 12, uint16_t(h.key_len));
  p[14] = h.options;
  p[15] = h.signature;
  put16(p + 16, HEADER_SIZE);
  put16(p + 18, PAGE_SIZE);
  put16(p + 502, h.descending ? 1 : 0);
  // The caps make both texts and their NULs fit the pool exactly at worst: 255 + 1 + 255 + 1 =
  // 512. Longer text is cut.
  size_t key_len = std::min<size_t>(h.key_expr.size(), 255);
  size_t for_len = std::min<size_t>(h.for_expr.size(), 510 - key_len);
  put16(p + 504, uint16_t(key_len + 1));
  put16(p + 506, uint16_t(for_len + 1));
  put16(p + 510, uint16_t(key_len + 1));
  std::memcpy(p + 512, h.key_expr.data(), key_len);
  std::memcpy(p + 512 + key_len + 1, h.for_expr.data(), for_len);
}

int bits_for(uint32_t v) { return std::bit_width(v); }

// Or-ing keeps the highest set bit, so the result has the right width but need not be a real
// record number: 5 and 8 give 13, four bits like 8. Starting from recno_floor keeps the layout
// from getting narrower than the page had.
uint32_t recno_width(const Node& n) {
  const uint32_t* r = n.recnos.data();
  uint32_t a = n.recno_floor, b = 0, c = 0, d = 0;
  int i = 0;
  for (; i + 4 <= n.n; i += 4) {
    a |= r[i];
    b |= r[i + 1];
    c |= r[i + 2];
    d |= r[i + 3];
  }
  for (; i < n.n; i++) a |= r[i];
  return a | b | c | d;
}

namespace {

// The sum of n bytes (an entry's shared or padding counts), eight at a time.
int byte_sum(const uint8_t* p, int n) {
  // Sums neighbouring lanes in place. A 16-bit lane reaches at most 510 and a 32-bit half 1020, so
  // no carry spills into the next lane.
  constexpr uint64_t kBytes = 0x00FF00FF00FF00FFull, kHalves = 0x0000FFFF0000FFFFull;
  uint64_t total = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    w = (w & kBytes) + ((w >> 8) & kBytes);  // four sums of two bytes, 16 bits each
    w = (w & kHalves) + ((w >> 16) & kHalves);
    total += (w & 0xFFFFFFFFu) + (w >> 32);
  }
  for (; i < n; i++) total += p[i];
  return int(total);
}

}  // namespace

// Needs dup and trail current for the whole range; an empty or reversed range stores nothing.
int stored_of(const Node& n, int from, int to, int key_len) {
  if (to <= from) return 0;
  return (to - from) * key_len - byte_sum(n.dup.data() + from, to - from) -
         byte_sum(n.trail.data() + from, to - from);
}

// Both counts can reach key_len, so each gets enough bits to hold it. For key_len 10 and record
// 1000 that is 10 + 2 * 4 = 18 bits, rounded up to 3 bytes.
int leaf_entry_bytes(uint32_t max_recno, int key_len) {
  int count_bits = bits_for(uint32_t(key_len));
  return (bits_for(max_recno) + 2 * count_bits + 7) / 8;
}

int stored_len(const uint8_t* prev, const uint8_t* key, int key_len, uint8_t pad) {
  int trail = trailing_pad(key, key_len, pad);
  // Padding is counted first and the shared prefix is limited to what remains, so no byte is
  // counted twice. "ABC" blank-padded to 10 after "AB" has 7 trailing and 2 shared bytes, and
  // stores 1.
  int dup = prev ? common_prefix(prev, key, key_len - trail) : 0;
  return key_len - dup - trail;
}

// The result depends on entry i - 1, so changing a key also makes the counts of the entry after it
// stale. Writes only dup[i] and trail[i], which must exist already; n.stored is left to the
// caller.
int compress_entry(Node& n, int i, int key_len, uint8_t pad) {
  const uint8_t* k = n.key(i, key_len);
  int trail = trailing_pad(k, key_len, pad);
  int dup = i ? common_prefix(n.key(i - 1, key_len), k, key_len - trail) : 0;
  n.dup[i] = uint8_t(dup);
  n.trail[i] = uint8_t(trail);
  return key_len - dup - trail;
}

void compress(Node& n, int key_len, uint8_t pad) {
  n.dup.resize(n.n);
  n.trail.resize(n.n);
  n.stored = 0;
  for (int i = 0; i < n.n; i++) n.stored += compress_entry(n, i, key_len, pad);
}

// The leaf fits when this is at most LEAF_AREA. Pass recno_width as max_recno to get the entry
// size encode_node will use.
int leaf_bytes(int n, int stored, uint32_t max_recno, int key_len) {
  return n * leaf_entry_bytes(max_recno, key_len) + stored;
}

int interior_capacity(int key_len) { return INTERIOR_AREA / (key_len + 8); }

// Leaves raw, clean, tail, raw_stored and verified as they were, so a caller reusing a Node must
// set them itself. After an error, out is only partly filled.
const char* decode_node(const uint8_t* page, uint32_t offset, int key_len, uint8_t pad, Node& out) {
  out.offset = offset;
  out.attr = get16(page);
  out.n = get16(page + 2);
  out.left = get32(page + 4);
  out.right = get32(page + 8);
  out.dirty = false;
  out.stored = 0;
  if (out.attr > 3) return "bad node attributes";
  if (out.left != NO_PAGE && !valid_node_offset(out.left)) return "bad left sibling";
  if (out.right != NO_PAGE && !valid_node_offset(out.right)) return "bad right sibling";
  const int n = out.n;
  out.keys.resize(size_t(n) * key_len);
  out.recnos.resize(n);
  if (!(out.attr & ATTR_LEAF)) {
    if (n == 0) return "interior node without keys";
    if (n > interior_capacity(key_len)) return "too many keys in interior node";
    out.children.resize(n);
    const uint8_t* e = page + INTERIOR_HEAD;
    for (int i = 0; i < n; i++, e += key_len + 8) {
      std::memcpy(out.key(i, key_len), e, key_len);
      out.recnos[i] = get32be(e + key_len);
      out.children[i] = get32be(e + key_len + 4);
      if (!valid_node_offset(out.children[i]) || out.children[i] == offset) return "bad child offset";
      // The comparison is strict, so a repeated (key, record number) pair is rejected as well as a
      // reversed one.
      if (i && compare_entry(out.key(i - 1, key_len), out.recnos[i - 1], out.key(i, key_len), out.recnos[i],
                             key_len) >= 0)
        return "interior keys out of order";
    }
    return nullptr;
  }
  out.children.clear();
  const uint32_t mask = get32(page + 14);
  // The mask has the full width of the record field, so encoding the leaf again keeps at least
  // that width even if its records are small.
  out.recno_floor = mask;
  const uint32_t dup_mask = page[18], trail_mask = page[19];
  const int rec_bits = page[20], dup_bits = page[21], trail_bits = page[22], nb = page[23];
  // Entries are gathered in a 64-bit word, hence at most 8 bytes, and the three fields must fit in
  // them.
  if (nb < 1 || nb > 8 || dup_bits > 8 || trail_bits > 8 || rec_bits + dup_bits + trail_bits > nb * 8)
    return "bad leaf bit fields";
  if (dup_mask >= (1u << dup_bits) || trail_mask >= (1u << trail_bits)) return "bad leaf count masks";
  if (n * nb > LEAF_AREA) return "too many keys in leaf";
  const int entries_end = LEAF_HEAD + n * nb;
  out.dup.resize(n);
  out.trail.resize(n);
  // Key bytes are taken from the page end downwards while entries grow upwards; pos must never
  // drop below entries_end.
  int pos = PAGE_SIZE;
  const uint8_t* e = page + LEAF_HEAD;
  uint8_t* prev = nullptr;
  for (int i = 0; i < n; i++, e += nb) {
    uint64_t v = 0;
    // With 16 record bits and 4-bit counts, the bytes 05 00 72 give 0x720005: record 5, 2 shared
    // bytes, 7 trailing.
    for (int b = nb - 1; b >= 0; b--) v = v << 8 | e[b];
    uint32_t recno = uint32_t(v & mask);
    int dup = int((v >> rec_bits) & dup_mask);
    int trail = int((v >> (rec_bits + dup_bits)) & trail_mask);
    if (dup + trail > key_len || (i == 0 && dup)) return "bad leaf counts";
    int len = key_len - dup - trail;
    pos -= len;
    if (pos < entries_end) return "leaf keys overlap entries";
    uint8_t* k = out.key(i, key_len);
    // prev points into out.keys, which was sized before the loop, so it stays valid. The first
    // entry has no predecessor and was refused above if it claimed shared bytes.
    if (dup) std::memcpy(k, prev, dup);
    std::memcpy(k + dup, page + pos, len);
    std::memset(k + dup + len, pad, trail);
    out.recnos[i] = recno;
    out.dup[i] = uint8_t(dup);
    out.trail[i] = uint8_t(trail);
    out.stored += len;
    if (prev && compare_entry(prev, out.recnos[i - 1], k, recno, key_len) >= 0)
      return "leaf keys out of order";
    prev = k;
  }
  return nullptr;
}

// Every byte of the page is written: the header, the entries and the key bytes, and zeros in
// the free space between them (cleared alone, not the whole page first).
bool encode_node(const Node& node, int key_len, uint8_t pad, uint8_t* page) {
  put16(page, node.attr);
  put16(page + 2, uint16_t(node.n));
  put32(page + 4, node.left);
  put32(page + 8, node.right);
  if (!node.leaf()) {
    if (node.n > interior_capacity(key_len)) return false;
    uint8_t* e = page + INTERIOR_HEAD;
    for (int i = 0; i < node.n; i++, e += key_len + 8) {
      std::memcpy(e, node.key(i, key_len), key_len);
      put32be(e + key_len, node.recnos[i]);
      put32be(e + key_len + 4, node.children[i]);
    }
    std::memset(e, 0, size_t(page + PAGE_SIZE - e));
    return true;
  }
  const int count_bits = bits_for(uint32_t(key_len));
  const int nb = leaf_entry_bytes(recno_width(node), key_len);
  // Bits left over from rounding up to whole bytes go to the record number: 3 bytes less two 4-bit
  // counts leave 16.
  const int rec_bits = nb * 8 - 2 * count_bits;
  // Shifting a 32-bit value by 32 is undefined, so wide fields take the full mask directly.
  const uint32_t mask = rec_bits >= 32 ? 0xFFFFFFFFu : (1u << rec_bits) - 1;
  page[18] = page[19] = uint8_t((1u << count_bits) - 1);
  page[20] = uint8_t(rec_bits);
  page[21] = page[22] = uint8_t(count_bits);
  page[23] = uint8_t(nb);
  put32(page + 14, mask);
  const int entries_end = LEAF_HEAD + node.n * nb;
  // Checked before any entry is written, as the entries alone could run past the page.
  if (entries_end > int(PAGE_SIZE)) return false;
  const Node* c = &node;
  std::unique_ptr<Node> fresh;
  if (node.dup.size() != size_t(node.n) || node.trail.size() != size_t(node.n)) {
    fresh = std::make_unique<Node>(node);  // a node put together without its compression (a build)
    compress(*fresh, key_len, pad);
    c = fresh.get();
  }
  int pos = PAGE_SIZE;
  int first = 0, last = node.n;  // entries [first, last) are encoded here
  int tail_stored = 0;           // the key bytes of the entries after them
  const uint8_t* raw = node.raw.data();
  // Entry words can be reused only if mask, widths and entry size (bytes 14 to 23) are identical.
  // The free count at 12 is left out because it may differ.
  if (!fresh && node.raw.size() == PAGE_SIZE && (node.clean > 0 || node.tail > 0) &&
      std::memcmp(raw + 14, page + 14, LEAF_HEAD - 14) == 0) {
    // The leading and trailing entries that the page already holds in this layout are
    // copied, not encoded again: their entry words, and their key bytes (the leading
    // entries' at the end of the page, the trailing ones' lowest).
    const int raw_n = get16(raw + 2);
    first = std::max(0, std::min({node.clean, node.n, raw_n}));
    // The tail is limited to entries not already taken as leading ones, in both the node and raw,
    // so the two copies cannot overlap.
    int tail = std::max(0, std::min({node.tail, node.n - first, raw_n - first}));
    last = node.n - tail;
    const int stored = stored_of(*c, 0, first, key_len);
    pos -= stored;
    if (pos < entries_end || stored > node.raw_stored) return false;
    std::memcpy(page + LEAF_HEAD, raw + LEAF_HEAD, size_t(first) * nb);
    std::memcpy(page + pos, raw + pos, size_t(stored));
    if (tail) {
      tail_stored = stored_of(*c, last, node.n, key_len);
      const int raw_low = int(PAGE_SIZE) - node.raw_stored;
      if (raw_low < LEAF_HEAD + raw_n * nb || tail_stored > node.raw_stored - stored) return false;
      const int middle = stored_of(*c, first, last, key_len);
      // Say raw stores 60 bytes, 24 of them leading and 30 in the tail, and the middle now needs
      // 12. The tail moves from 512 - 60 = 452 to 488 - 12 - 30 = 446.
      const int low = pos - middle - tail_stored;
      if (low < entries_end) return false;
      std::memcpy(page + low, raw + raw_low, size_t(tail_stored));
      std::memcpy(page + LEAF_HEAD + size_t(last) * nb, raw + LEAF_HEAD + size_t(raw_n - tail) * nb,
                  size_t(tail) * nb);
    }
  }
  uint8_t* e = page + LEAF_HEAD + size_t(first) * nb;
  for (int i = first; i < last; i++, e += nb) {
    const uint8_t* k = node.key(i, key_len);
    int trail = c->trail[i];
    int dup = c->dup[i];
    int len = key_len - dup - trail;
    pos -= len;
    if (pos < entries_end) return false;
    std::memcpy(page + pos, k + dup, len);
    uint64_t v =
        uint64_t(node.recnos[i]) | uint64_t(dup) << rec_bits | uint64_t(trail) << (rec_bits + count_bits);
    for (int b = 0; b < nb; b++) e[b] = uint8_t(v >> (8 * b));
  }
  // The loop stopped just above the copied tail; stepping over it makes pos the lowest key byte,
  // so the free count is right and the clearing spares the tail.
  pos -= tail_stored;
  put16(page + 12, uint16_t(pos - entries_end));
  std::memset(page + entries_end, 0, size_t(pos - entries_end));
  return true;
}

}  // namespace engine::cdx
