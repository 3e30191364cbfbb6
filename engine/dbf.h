// The DBF file format, as dBASE III and FoxPro 2.x write it (no memo files).
//
//   offset  size  header
//   0       1     version byte (0x03 dBASE III / FoxPro 2.x; 0x30..0x32 Visual FoxPro,
//                 whose header ends with a 263-byte backlink after the terminator).
//                 Kept as found.
//   1       3     date of last update: year − 1900, month, day
//   4       4     number of records, little-endian
//   8       2     header length = offset of record 1
//   10      2     record length, deletion flag included
//   28      1     table flags: bit 0 = a structural (compound) index belongs to it
//   29      1     code page mark (0x03 Windows ANSI); kept as found
//   32      32×n  field descriptors: name (11 bytes, NUL-padded), type, displacement
//                 (4, FoxPro), length, decimals, flags, 13 bytes reserved
//   32+32n  1     0x0D terminator
//
// Records follow at `header length`, each a deletion flag (' ' live, '*' deleted) and
// the fields in order. A 0x1A byte follows the last record. Field values are
// stored as text: C blank-padded bytes, N right-aligned digits, L 'T'/'F'
// ('Y'/'y'/'t' also read as true; ' ' or '?' as unset, false), D "YYYYMMDD" or
// blanks. Fields of any other type are kept byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field.h"

namespace engine {

struct DbfField {
  std::string name;  // upper case as stored, at most 10 characters
  char type = 'C';
  uint32_t offset = 0;  // from the start of the record (the deletion flag is byte 0)
  uint16_t len = 0;
  uint8_t dec = 0;
};

struct DbfHeader {
  uint8_t version = 0x03;
  uint8_t yy = 0, mm = 1, dd = 1;
  uint32_t count = 0;
  uint16_t header_len = 0;
  uint16_t record_len = 0;
  uint8_t flags = 0;
  uint8_t codepage = 0x03;
  std::vector<DbfField> fields;
  std::string raw;  // the header bytes as read (descriptors and backlink kept byte for byte)
};

inline constexpr uint8_t kFlagStructuralIndex = 0x01;
inline constexpr char kEofByte = 0x1A;
inline constexpr size_t kMaxFields = 2046;  // what fits a 16-bit header length

// Parses the fixed 32-byte prefix; throws RtError when it cannot be a table.
DbfHeader parse_prefix(std::string_view first32, const std::string& filename);
// Parses the complete header (`h.header_len` bytes) into h.fields and h.raw.
void parse_fields(DbfHeader& h, std::string_view header, const std::string& filename);

// Header bytes of a new, empty table of this layout. Names are cut to 10 characters
// and upper-cased; throws RtError for a layout no table can hold.
std::string build_header(const Layout& layout, uint8_t version, uint8_t codepage);

// The layout recorded in a header.
Layout layout_of(const DbfHeader& h);

// The value stored in a field (`rec` points at the record, deletion flag first).
// Types other than C, N, F, L and D read as their raw bytes.
class Value;
Value decode_field(const DbfField& f, const char* rec);
// Writes `v` into the field's bytes at `rec`: C padded with blanks or cut, N
// rounded half away from zero to the field's decimals, L 'T'/'F', D "YYYYMMDD".
// Throws RtError "Data type error" for a value of the wrong type and "Data width
// error" for a number too wide for the field; `rec` is then unchanged.
void encode_field(const DbfField& f, const Value& v, char* rec, const std::string& filename);

// Field names compare on their first ten characters, ignoring case.
std::string field_key(std::string_view name);

// Little-endian helpers for the header fields.
inline uint32_t get_u32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
}
inline uint16_t get_u16(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline void put_u32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put_u16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

}  // namespace engine
