// Key encodings and the page codec, checked against the reference file's own pages.
#include <fstream>
#include <iterator>

#include "cdx_test_util.h"
#include "engine/cdx/format.h"
#include "engine/cdx/keys.h"

namespace cdx = engine::cdx;

namespace {

// Checks the key encoders by the order and round trip of their results, and the page codec by
// decoding and encoding real pages of the reference index. The pages are taken from the whole file
// held in memory, starting from a parsed header and following root and child offsets. The parse
// and decode functions return nullptr on success, so the tests on damaged pages only ask for a
// non-null result.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CdxKeys, NumericKeysSortLikeTheirValues) {
  // Must stay in ascending order, since each key is compared with the one before it.
  const double values[] = {-1e300, -12345.678, -49.89, -1,  -0.5, -1e-9,     0,
                           1e-9,   0.09,       1,      2.5, 100,  12345.678, 1e300};
  std::string prev;
  for (double v : values) {
    std::string k = cdx::numeric_key(v);
    ASSERT_EQ(k.size(), 8u);
    EXPECT_EQ(cdx::numeric_from_key(k), v);
    if (!prev.empty()) {
      EXPECT_LT(prev, k) << v;  // std::string compares as unsigned bytes
    }
    prev = k;
  }
  // The two zeros are equal as numbers but differ in their sign bit, so without this rule equal
  // values would get different keys.
  EXPECT_EQ(cdx::numeric_key(-0.0), cdx::numeric_key(0.0));
  // Zero starts with 0x80 because the sign bit is flipped for values that are not negative, which
  // places them above the negative ones in byte order.
  EXPECT_EQ(uint8_t(cdx::numeric_key(0)[0]), 0x80);
}

TEST(CdxKeys, DateKeysAreJulianDays) {
  EXPECT_EQ(cdx::julian_day(2000, 1, 1), 2451545);
  EXPECT_EQ(cdx::julian_day(1990, 3, 1) - cdx::julian_day(1990, 2, 28), 1);
  EXPECT_EQ(cdx::julian_day(2024, 3, 1) - cdx::julian_day(2024, 2, 28), 2);
  // A date that does not exist gives 0, the same number that is encoded below as the blank date
  // and sorts before real dates.
  EXPECT_EQ(cdx::julian_day(2023, 2, 29), 0);
  EXPECT_EQ(cdx::julian_day(2023, 13, 1), 0);
  std::string blank = cdx::date_key(0);
  std::string d1 = cdx::date_key(cdx::julian_day(1999, 12, 31));
  std::string d2 = cdx::date_key(cdx::julian_day(2000, 1, 1));
  EXPECT_LT(blank, d1);
  EXPECT_LT(d1, d2);
  EXPECT_EQ(cdx::date_from_key(d2), 2451545);
}

TEST(CdxKeys, CharacterKeysArePaddedOrCut) {
  EXPECT_EQ(cdx::char_key("AB", 5), "AB   ");
  EXPECT_EQ(cdx::char_key("ABCDEFG", 4), "ABCD");
}

// Walks every node of every tree of the reference file, decoding each page and encoding it
// again: the bytes must come out as the other writer wrote them.
TEST(CdxFormat, ReencodesTheReferencePagesByteForByte) {
  std::vector<uint8_t> file = read_file(cdxtest::fixture("TESTA.cdx"));
  // read_file returns an empty vector when the file cannot be opened, so this must come before
  // anything indexes into it.
  ASSERT_GT(file.size(), 4096u);
  struct Tree {
    uint32_t header;
    uint8_t pad;
  };
  // Starts with the directory, whose header is at offset 0; it is a tree like the others, with tag
  // names as its keys.
  std::vector<Tree> trees{{0, ' '}};
  cdx::Header fh;
  ASSERT_EQ(cdx::parse_header(file.data(), true, fh), nullptr);
  // Tag headers from the directory (a single leaf in this file).
  cdx::Node dir;
  ASSERT_EQ(cdx::decode_node(file.data() + fh.root, fh.root, 10, ' ', dir), nullptr);
  for (int i = 0; i < dir.n; i++) {
    std::string name(reinterpret_cast<const char*>(dir.key(i, 10)), 10);
    bool binary = name.rfind("GROSS", 0) == 0 || name.rfind("HIRED", 0) == 0;
    // In the directory the record number of an entry is the file offset of that tag's header.
    // Binary keys are padded with zero bytes and text with blanks; a wrong pad byte would change
    // how trailing bytes are packed and break the comparison.
    trees.push_back({dir.recnos[i], uint8_t(binary ? 0 : ' ')});
  }
  int pages = 0;
  for (const Tree& t : trees) {
    cdx::Header h;
    ASSERT_EQ(cdx::parse_header(file.data() + t.header, t.header == 0, h), nullptr);
    // A stack of page offsets still to visit. Child offsets are added as interior nodes are
    // decoded, and the walk ends when it is empty.
    std::vector<uint32_t> todo{h.root};
    while (!todo.empty()) {
      uint32_t off = todo.back();
      todo.pop_back();
      cdx::Node n;
      ASSERT_EQ(cdx::decode_node(file.data() + off, off, h.key_len, t.pad, n), nullptr) << off;
      uint8_t again[cdx::PAGE_SIZE];
      cdx::encode_node(n, h.key_len, t.pad, again);
      ASSERT_EQ(0, std::memcmp(again, file.data() + off, cdx::PAGE_SIZE)) << "page " << off;
      todo.insert(todo.end(), n.children.begin(), n.children.end());
      pages++;
    }
  }
  // Guards against a walk that stops early and passes after comparing only a few pages.
  EXPECT_GT(pages, 400);
}

TEST(CdxFormat, RejectsPagesThatCannotBeNodes) {
  std::vector<uint8_t> file = read_file(cdxtest::fixture("TESTA.cdx"));
  cdx::Header h;
  ASSERT_EQ(cdx::parse_header(file.data() + 0x7c00, false, h), nullptr);  // tag EMP_NO
  // The first leaf of that tag and its root (an interior node).
  cdx::Node root;
  ASSERT_EQ(cdx::decode_node(file.data() + h.root, h.root, 4, ' ', root), nullptr);
  ASSERT_FALSE(root.leaf());
  const uint32_t leaf_off = root.children[0];
  struct Case {
    const char* what;
    uint32_t page;
    int at;
    std::vector<uint8_t> bytes;
  };
  // Each row breaks one field at an offset within the page. The key count becomes 0x01FF = 511,
  // and the sibling link 0x0201 = 513, which is not on a page boundary. Key bytes of "9999" at the
  // front of the root break its ascending order.
  const std::vector<Case> cases = {
      {"attributes", leaf_off, 0, {7, 0}},
      {"key count", leaf_off, 2, {0xFF, 0x01}},
      {"entry bytes", leaf_off, 23, {0}},
      {"bit widths", leaf_off, 20, {30}},
      {"shared bytes in first key", leaf_off, 24 + 2, {0xFF}},
      {"right sibling", leaf_off, 8, {0x01, 0x02, 0x00, 0x00}},
      {"interior without keys", h.root, 2, {0, 0}},
      {"interior child", h.root, 12 + 4 + 4, {0, 0, 0, 7}},
      {"interior order", h.root, 12, {'9', '9', '9', '9'}},
  };
  for (const Case& c : cases) {
    // Patches a copy of the page, so the rows stay independent and the file in memory keeps its
    // original bytes.
    std::vector<uint8_t> page(file.begin() + c.page, file.begin() + c.page + cdx::PAGE_SIZE);
    std::copy(c.bytes.begin(), c.bytes.end(), page.begin() + c.at);
    cdx::Node n;
    EXPECT_NE(cdx::decode_node(page.data(), c.page, 4, ' ', n), nullptr) << c.what;
  }
}

}  // namespace
