// The on-disk layout of a compound (CDX) index file, and the pure functions that turn its
// 512-byte pages into decoded nodes and back.  Nothing here does I/O.
//
// File layout
//   A CDX file is a sequence of 512-byte pages addressed by byte offset.  Offset 0 holds the
//   file header: the header of a small index (the tag directory) whose keys are the tag names
//   (10 bytes, upper case, blank padded) and whose "record numbers" are the byte offsets of the
//   tag headers.  Every tag has a header of its own (two pages: fields, then the expression
//   pool) and a B+tree of pages.
//
// Header (1024 bytes, little-endian)
//     0  u32  root node offset
//     4  i32  free-node list head (0 or -1: empty).  We keep one list for the whole file, in
//             the file header; the free-list fields of the tag headers are left alone.
//     8  u32  version counter, bumped on every change (file header: any change in the file;
//             tag header: any change of that tag)
//    12  u16  key length (1..240; 10 for the directory)
//    14  u8   options: 0x01 unique, 0x08 has FOR, 0x20 compact, 0x40 compound, 0x80 directory
//    15  u8   signature (1)
//    16  u16  1024 and u16 512 (header and page size; what the reference writer puts there)
//   502  u16  0 ascending, 1 descending
//   504  u16  key expression length including its NUL
//   506  u16  FOR expression length including its NUL (1 when there is none)
//   510  u16  key expression pool length (the FOR expression starts this far into the pool)
//   512  ...  expression pool: key expression, NUL, FOR expression, NUL
//
// Node page header (both kinds)
//     0  u16  attributes: bit 0 root, bit 1 leaf
//     2  u16  number of keys
//     4  i32  left sibling on the same level (-1: none)
//     8  i32  right sibling on the same level (-1: none)
//
// Interior node: from byte 12, per key: the full key (key length bytes), then the record
// number and the child offset, both big-endian u32.  The entry for a child holds the highest
// (key, record number) of that child's subtree.  At most 500 / (key length + 8) entries.
//
// Leaf node
//    12  u16  free bytes in the node
//    14  u32  record-number mask
//    18  u8   duplicate-count mask     19  u8  trailing-count mask
//    20  u8   record-number bits       21  u8  duplicate-count bits
//    22  u8   trailing-count bits      23  u8  bytes per entry
//    24  ...  entries, each `bytes per entry` little-endian bytes holding, from the low bit,
//             the record number, the count of leading bytes shared with the previous key and
//             the count of trailing pad bytes (blanks for character keys, zero bytes for
//             numeric and date keys).  The rest of each key is stored from the end of the page
//             backwards, first key last.  free = 488 - n * entry bytes - stored key bytes.
//
// Order: keys compare as unsigned bytes, ties by record number; every (key, record number)
// occurs once.  Descending tags are stored in ascending order and read backwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace engine::cdx {

inline constexpr uint32_t PAGE_SIZE = 512;
inline constexpr uint32_t HEADER_SIZE = 1024;
inline constexpr int MAX_KEY_LEN = 240;
inline constexpr int DIR_KEY_LEN = 10;
inline constexpr int LEAF_HEAD = 24;
inline constexpr int LEAF_AREA = PAGE_SIZE - LEAF_HEAD;  // 488
inline constexpr int INTERIOR_HEAD = 12;
inline constexpr int INTERIOR_AREA = PAGE_SIZE - INTERIOR_HEAD;  // 500

inline constexpr uint16_t ATTR_ROOT = 1;
inline constexpr uint16_t ATTR_LEAF = 2;

inline constexpr uint8_t OPT_UNIQUE = 0x01;
inline constexpr uint8_t OPT_FOR = 0x08;
inline constexpr uint8_t OPT_COMPACT = 0x20;
inline constexpr uint8_t OPT_COMPOUND = 0x40;
inline constexpr uint8_t OPT_DIRECTORY = 0x80;

inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t get32be(const uint8_t* p) {
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
inline void put32be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[3 - i] = uint8_t(v >> (8 * i));
}

// "No page" in sibling and free-list fields.
inline constexpr uint32_t NO_PAGE = 0xFFFFFFFFu;

// A page offset that can hold a node: aligned, past the file header.
inline bool valid_node_offset(uint32_t off) {
  return off != NO_PAGE && off % PAGE_SIZE == 0 && off >= HEADER_SIZE;
}

struct Header {
  uint32_t root = 0;
  uint32_t free_list = NO_PAGE;
  uint32_t version = 0;
  int key_len = 0;
  uint8_t options = 0;
  uint8_t signature = 1;
  bool descending = false;
  std::string key_expr;
  std::string for_expr;
};

// Reads a 1024-byte header; returns nullptr or the reason it cannot be right.
// `directory` relaxes the rules for the file header (empty key expression, key length 10).
const char* parse_header(const uint8_t* p, bool directory, Header& out);
// Writes a complete 1024-byte header (expression pool included).
void write_header(uint8_t* p, const Header& h);

// A decoded node.  Keys are stored flat: entry i is keys[i*key_len .. (i+1)*key_len).
struct Node {
  uint32_t offset = 0;
  uint16_t attr = 0;
  uint32_t left = NO_PAGE;
  uint32_t right = NO_PAGE;
  int n = 0;
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // interior nodes only
  // Leaves: how each entry is compressed (leading bytes shared with the previous key,
  // trailing pad bytes) and the key bytes the compressed form stores in all, kept current by
  // the writer so that neither the fit of a changed leaf nor its encoding needs a pass over
  // every key.
  std::vector<uint8_t> dup, trail;
  int stored = 0;
  // Leaves: the record numbers the layout keeps room for.  A page read from the file keeps
  // the widths it was written with (its record-number mask), so that rewriting it changes no
  // more than the entries; a build sets it from the table's record count.
  uint32_t recno_floor = 0;
  bool dirty = false;
  // The page as the file holds it, when this handle kept it (read under the index lock for a
  // change, or written by this handle): what a journal saves before the page is overwritten,
  // and, for a leaf, the encoding of its first `clean` entries, which a change after them
  // leaves as they are, and of its last `tail` entries (raw's last ones; `raw_stored`: the key
  // bytes raw stores in all).
  std::vector<uint8_t> raw;
  int clean = 0;
  int tail = 0;
  int raw_stored = 0;
  // Checked against its parent's entry (and its depth) since it was read; the writer keeps
  // that true for the nodes it changes.
  bool verified = false;

  bool leaf() const { return attr & ATTR_LEAF; }
  bool root() const { return attr & ATTR_ROOT; }
  const uint8_t* key(int i, int key_len) const { return keys.data() + size_t(i) * key_len; }
  uint8_t* key(int i, int key_len) { return keys.data() + size_t(i) * key_len; }
};

// Decodes a page.  Returns nullptr or the reason the page cannot be right (bad attributes,
// counts, bit fields, key bytes outside the page, keys out of order, bad child offsets).
const char* decode_node(const uint8_t* page, uint32_t offset, int key_len, uint8_t pad, Node& out);
// Encodes a node into a full page (unused bytes zero); false (and the page unusable) when the
// node does not fit, which the writer never lets happen.
bool encode_node(const Node& node, int key_len, uint8_t pad, uint8_t* page);

// Sets the compression of every entry of a leaf (dup, trail, stored).
void compress(Node& n, int key_len, uint8_t pad);
// Sets the compression of entry i from its key and the previous one; returns its stored bytes.
int compress_entry(Node& n, int i, int key_len, uint8_t pad);
inline int entry_stored(const Node& n, int i, int key_len) { return key_len - n.dup[i] - n.trail[i]; }

// Size arithmetic of the compressed leaf form.
int bits_for(uint32_t v);  // bits needed to hold v (0 for 0)
int leaf_entry_bytes(uint32_t max_recno, int key_len);
// A leaf's record numbers (and the floor of its layout) or'ed together: as wide as the
// highest of them, which is all the size arithmetic asks of it.
uint32_t recno_width(const Node& n);
// Key bytes entries [from, to) of a leaf store.
int stored_of(const Node& n, int from, int to, int key_len);
// Key bytes stored for `key` after `prev` (nullptr for the first key of a leaf).
int stored_len(const uint8_t* prev, const uint8_t* key, int key_len, uint8_t pad);
// Bytes a leaf of these entries needs in the 488-byte area.
int leaf_bytes(int n, int stored, uint32_t max_recno, int key_len);
int interior_capacity(int key_len);

// (key, recno) order; `len` bytes of key.
inline int compare_entry(const uint8_t* a, uint32_t ra, const uint8_t* b, uint32_t rb, int len) {
  int c = std::memcmp(a, b, len);
  if (c) return c;
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

}  // namespace engine::cdx
