/*
 * Translates between the bytes of a table file and the engine's header, field and value types.
 * Reading a header takes two steps: parse_prefix() checks the fixed 32 bytes and yields
 * header_len, which tells how many bytes parse_fields() needs to list the fields. build_header()
 * goes the other way and produces a complete header for an empty table. decode_field() and
 * encode_field() then work on one record buffer, relying on the offsets and widths that
 * parse_fields() has checked against the record length. Bad input ends in an RtError.
 */
#include "engine/dbf.h"

#include <cstring>
#include <set>

#include "engine/date.h"
#include "engine/error.h"
#include "engine/value.h"

namespace engine {

namespace {

[[noreturn]] void damaged(const std::string& filename, const std::string& why) {
  throw RtError(DRIVER_NAME, EG_CORRUPTION, SUB_BADTABLE, "Not a valid table: " + why, filename, "OPEN");
}

[[noreturn]] void bad_layout(const std::string& why) {
  throw RtError(DRIVER_NAME, EG_CREATE, SUB_CREATE, "Create error: " + why, {}, "CREATE");
}

}  // namespace

// Gives the form in which field names are stored and compared: ASCII letters in upper case, cut to
// 10 bytes. Longer names can therefore collide: "customer_name" and "customer_number" both become
// "CUSTOMER_N", which build_header() rejects as a duplicate.
std::string field_key(std::string_view name) {
  std::string k;
  for (size_t i = 0; i < name.size() && k.size() < 10; ++i) {
    char c = name[i];
    k.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  return k;
}

DbfHeader parse_prefix(std::string_view b, const std::string& filename) {
  if (b.size() < 32) damaged(filename, "file shorter than a header");
  DbfHeader h;
  h.version = static_cast<uint8_t>(b[0]);
  h.yy = static_cast<uint8_t>(b[1]);
  h.mm = static_cast<uint8_t>(b[2]);
  h.dd = static_cast<uint8_t>(b[3]);
  h.count = get_u32(b.data() + 4);
  h.header_len = get_u16(b.data() + 8);
  h.record_len = get_u16(b.data() + 10);
  h.flags = static_cast<uint8_t>(b[28]);
  h.codepage = static_cast<uint8_t>(b[29]);
  // Versions seen in the wild keep their low bits for the dBASE level (2..5) or are
  // the FoxPro family (0x30..0x32, 0xF5, 0xFB).
  uint8_t level = h.version & 0x07;
  // These need a list of their own because the low-bits test would turn some away: 0x30 & 7 is 0
  // and 0x31 & 7 is 1. A byte such as 0x83 passes by its level, 3.
  bool fox =
      h.version == 0x30 || h.version == 0x31 || h.version == 0x32 || h.version == 0xF5 || h.version == 0xFB;
  if (!fox && (level < 2 || level > 5)) damaged(filename, "unknown version byte");
  // The smallest header is the prefix, one 32-byte descriptor and the terminator byte.
  if (h.header_len < 32 + 32 + 1) damaged(filename, "header too short");
  if (h.record_len < 2) damaged(filename, "record length too short");
  return h;
}

void parse_fields(DbfHeader& h, std::string_view b, const std::string& filename) {
  if (b.size() < h.header_len) damaged(filename, "header cut short");
  h.raw.assign(b.data(), h.header_len);
  h.fields.clear();
  h.fields.reserve(h.header_len / 32);
  // Byte 0 of each record is the deletion mark, so the first field starts at 1.
  uint32_t offset = 1;
  size_t pos = 32;
  while (true) {
    if (pos >= h.header_len) damaged(filename, "field list not terminated");
    // The terminator is tested before the room for a descriptor, since it is a single byte and may
    // be the last one of the header.
    if (b[pos] == 0x0D) break;
    if (pos + 32 > h.header_len) damaged(filename, "field descriptor cut short");
    const char* d = b.data() + pos;
    DbfField f;
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    f.name = field_key(std::string_view(d, n));
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    f.type = d[11];
    f.len = static_cast<uint8_t>(d[16]);
    f.dec = static_cast<uint8_t>(d[17]);
    f.offset = offset;
    if (f.len == 0) damaged(filename, "field of length 0");
    offset += f.len;
    // Checked after every field, so each accepted field lies wholly inside the record. A record
    // longer than its fields is accepted.
    if (offset > h.record_len) damaged(filename, "fields longer than the record");
    h.fields.push_back(std::move(f));
    pos += 32;
  }
  if (h.fields.empty()) damaged(filename, "no fields");
}

std::string build_header(const Layout& layout, uint8_t version, uint8_t codepage) {
  if (layout.empty()) bad_layout("no fields");
  if (layout.size() > kMaxFields) bad_layout("too many fields");
  // The zero fill matters: it leaves the record count at 0 and pads short names, and
  // parse_fields() stops reading a name at the first zero.
  std::string h(32 + 32 * layout.size() + 1, '\0');
  uint32_t offset = 1;
  std::set<std::string> names;
  for (size_t i = 0; i < layout.size(); ++i) {
    const FieldSpec& s = layout[i];
    std::string name = field_key(s.name);
    if (name.empty()) bad_layout("a field without a name");
    for (char c : name)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) bad_layout("field name " + name);
    if (!names.insert(name).second) bad_layout("field " + name + " twice");
    int len = s.len, dec = s.dec;
    switch (s.type) {
      case 'C':
        if (len < 1 || len > 254) bad_layout("width of " + name);
        dec = 0;
        break;
      case 'N':
      case 'F':
        // Decimals need room for the point and one digit before it: width 5 allows 3 decimals
        // ("9.999") but not 4.
        if (len < 1 || len > 20 || dec < 0 || dec > 18 || (dec > 0 && dec > len - 2))
          bad_layout("width or decimals of " + name);
        break;
      case 'L':
        len = 1;
        dec = 0;
        break;
      case 'D':
        len = 8;
        dec = 0;
        break;
      default:
        if (len < 1 || len > 255 || dec < 0 || dec > 255) bad_layout("width of " + name);
    }
    char* d = h.data() + 32 + 32 * i;
    std::memcpy(d, name.data(), name.size());
    d[11] = s.type;
    put_u32(d + 12, offset);
    d[16] = static_cast<char>(len);
    d[17] = static_cast<char>(dec);
    offset += len;
  }
  // The total includes the deletion mark and must fit the 16-bit record length written below. The
  // sum is kept in 32 bits so that it can exceed the limit and be caught.
  if (offset > 65535) bad_layout("record longer than 65535 bytes");
  h[0] = static_cast<char>(version);
  Date t = Date::today();
  // The year is stored in one byte as years since 1900, so 2024 is written as 124.
  h[1] = static_cast<char>(t.year() - 1900);
  h[2] = static_cast<char>(t.month());
  h[3] = static_cast<char>(t.day());
  put_u16(h.data() + 8, static_cast<uint16_t>(h.size()));
  put_u16(h.data() + 10, static_cast<uint16_t>(offset));
  h[29] = static_cast<char>(codepage);
  h.back() = 0x0D;
  return h;
}

Value decode_field(const DbfField& f, const char* rec) {
  const char* p = rec + f.offset;
  switch (f.type) {
    case 'C':
      return Value(std::string(p, f.len));
    case 'N':
    case 'F':
      return Value(Decimal::from_field(std::string_view(p, f.len)));
    case 'L':
      // Any other byte, including a blank or '?', reads as false.
      return Value(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    case 'D':
      // A field whose width is not 8 reads as the blank date, because from_dtos() insists on eight
      // characters.
      return Value(Date::from_dtos(std::string_view(p, f.len)));
    default:
      return Value(std::string(p, f.len));
  }
}

// Writes the value into its place in the record. Every check comes before the first byte is
// written, so a refused value leaves the record as it was.
void encode_field(const DbfField& f, const Value& v, char* rec, const std::string& filename) {
  char* p = rec + f.offset;
  auto type_error = [&]() {
    return RtError(DRIVER_NAME, EG_DATATYPE, SUB_DATATYPE,
                   "Data type error: " + std::string(type_name(v.type())) + " value for field " + f.name,
                   filename, "PUT");
  };
  switch (f.type) {
    case 'N':
    case 'F': {
      if (!v.is_number()) throw type_error();
      auto text = v.num().to_field(f.len, f.dec);
      if (!text)
        throw RtError(DRIVER_NAME, EG_DATAWIDTH, SUB_DATAWIDTH,
                      "Data width error: " + v.num().to_fixed(f.dec) + " does not fit field " + f.name +
                          " (" + std::to_string(f.len) + "," + std::to_string(f.dec) + ")",
                      filename, "PUT");
      std::memcpy(p, text->data(), f.len);
      return;
    }
    case 'L':
      if (!v.is_logical()) throw type_error();
      *p = v.logical() ? 'T' : 'F';
      return;
    case 'D': {
      if (!v.is_date()) throw type_error();
      std::string s = v.date().dtos();
      // The width limit keeps a date field narrower than 8 from overwriting its neighbour.
      std::memcpy(p, s.data(), f.len < 8 ? f.len : 8);
      return;
    }
    case 'C':
    default: {
      if (!v.is_char()) throw type_error();
      const std::string& s = v.str();
      // Types without a case of their own hold raw bytes, so a value of another length is refused
      // rather than cut or padded.
      if (f.type != 'C' && s.size() != f.len)
        throw RtError(
            DRIVER_NAME, EG_DATAWIDTH, SUB_DATAWIDTH,
            "Data width error: field " + f.name + " takes exactly " + std::to_string(f.len) + " bytes",
            filename, "PUT");
      // Only 'C' values can differ in length here: in a field of width 4, "ABCDEF" is stored as
      // "ABCD" and "AB" gets two trailing blanks. decode_field() returns those blanks as part of
      // the value.
      size_t n = s.size() < f.len ? s.size() : f.len;
      std::memcpy(p, s.data(), n);
      std::memset(p + n, ' ', f.len - n);
      return;
    }
  }
}

const char* type_name(Type t) {
  switch (t) {
    case Type::Char:
      return "character";
    case Type::Number:
      return "numeric";
    case Type::Logical:
      return "logical";
    case Type::Date:
      return "date";
  }
  return "?";
}

// Offsets are left out because build_header() computes them again from the widths.
Layout layout_of(const DbfHeader& h) {
  Layout l;
  for (const auto& f : h.fields) l.push_back(FieldSpec{f.name, f.type, f.len, f.dec});
  return l;
}

}  // namespace engine
