// The journal's file format across builds: a journal that a program of an earlier build left
// when it died in a change (entries checked with the CRC-32 of zlib) is still rolled back.
#include "engine/journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/engine/temp_dir.h"

namespace {

using enginetest::read_file;
using enginetest::TempDir;

// The CRC-32 of zlib, bit by bit (independent of the engine's own).
uint32_t zlib_crc(const std::string& s, uint32_t crc) {
  crc = ~crc;
  for (unsigned char c : s) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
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

}  // namespace
