// The journal's file format across builds: a journal that a program of an earlier build left
// when it died in a change (entries checked with the CRC-32 of zlib) is still rolled back, and
// the entries written now carry the CRC-32C that every build since checks.
#include "engine/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/temp_dir.h"

namespace {

using enginetest::read_file;
using enginetest::TempDir;

// A reflected CRC-32, bit by bit (independent of the engine's own): zlib's, or CRC-32C.
uint32_t bitwise_crc(const std::string& s, uint32_t crc, uint32_t poly) {
  crc = ~crc;
  for (unsigned char c : s) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? poly ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}
uint32_t zlib_crc(const std::string& s, uint32_t crc) { return bitwise_crc(s, crc, 0xEDB88320u); }
uint32_t crc32c(const std::string& s, uint32_t crc) { return bitwise_crc(s, crc, 0x82F63B78u); }

uint64_t get_le(const std::string& s, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + size_t(i)]);
  return v;
}

std::string le(uint64_t v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// An entry of the earlier format: head, data, crc over the nonce and the entry.
std::string entry(int kind, uint64_t off, const std::string& data, const std::string& nonce,
                  bool damaged = false) {
  std::string e = std::string(1, char(kind)) + std::string(1, '\0') + std::string(2, '\0') +
                  le(data.size(), 4) + le(off, 8) + data;
  uint32_t crc = zlib_crc(e, zlib_crc(nonce, 0));
  return e + le(damaged ? crc ^ 1 : crc, 4);
}

TEST(Journal, AJournalOfTheEarlierFormatIsRolledBack) {
  for (bool damaged : {false, true}) {
    TempDir dir;
    std::string table = dir / "T.dbf";
    std::ofstream(table, std::ios::binary) << "0123456789";
    const std::string nonce = le(0x1122334455667788ull, 8);
    // The dead change had overwritten bytes 2-3 and 5 and grown the file from 8 bytes.
    std::string j = std::string("PJRNL002") + nonce + entry(1, 0, "T.dbf", nonce) + entry(2, 2, "ab", nonce) +
                    entry(3, 8, "", nonce, damaged) + entry(2, 5, "Z", nonce);
    std::ofstream(engine::Journal::path_for(table), std::ios::binary) << j;
    EXPECT_TRUE(engine::Journal::recover(table, false));
    // An entry whose crc does not match ends the journal: what follows it is not applied.
    EXPECT_EQ(read_file(table), damaged ? "01ab456789" : "01ab4Z67");
    EXPECT_FALSE(std::ifstream(engine::Journal::path_for(table)).good());
  }
}

// Entries of many lengths, short and long (the checksums are computed several at a time):
// each one's crc is the CRC-32C of the nonce and the entry, and a rollback puts every region
// back.
TEST(Journal, EveryEntryCarriesTheCrc32cOverTheNonceAndItself) {
  TempDir dir;
  std::string table = dir / "T.dbf";
  std::string original;
  for (int i = 0; i < 8000; ++i) original += char('A' + i % 23);
  std::ofstream(table, std::ios::binary) << original;
  int fd = ::open(table.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  engine::Journal j(table, false);
  j.begin(fd);
  std::vector<std::pair<uint64_t, uint64_t>> regions;
  uint64_t at = 0;
  for (uint64_t len : {1, 2, 3, 7, 8, 9, 15, 16, 17, 100, 512, 512, 512, 511, 513, 5, 600, 31, 64, 1}) {
    regions.emplace_back(at, len);
    at += len + 3;  // apart: an entry each
  }
  for (auto [off, len] : regions) j.protect(0, off, len);
  j.flush();

  std::string jf = read_file(engine::Journal::path_for(table));
  ASSERT_EQ(jf.substr(0, 8), "PJRNL003");
  const uint32_t seed = crc32c(jf.substr(8, 8), 0);
  size_t pos = 16, entries = 0;
  while (pos + 20 <= jf.size()) {
    size_t len = get_le(jf, pos + 4, 4);
    ASSERT_LE(pos + 16 + len + 4, jf.size());
    EXPECT_EQ(get_le(jf, pos + 16 + len, 4), crc32c(jf.substr(pos, 16 + len), seed)) << "entry " << entries;
    pos += 16 + len + 4;
    ++entries;
  }
  EXPECT_EQ(pos, jf.size());
  EXPECT_EQ(entries, regions.size() + 1);  // and the table's name

  for (auto [off, len] : regions) ASSERT_EQ(::pwrite(fd, std::string(len, 'x').data(), len, off), ssize_t(len));
  j.rollback();
  EXPECT_EQ(read_file(table), original);
  ::close(fd);
}

}  // namespace
