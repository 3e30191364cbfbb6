// Key encoders: the bytes a tag stores for a character, numeric or date value, built so that
// comparing the bytes (unsigned, left to right) gives the order of the values.
//
// Character keys are the text cut or blank-padded to the key length.  Numeric keys are the
// IEEE double in big-endian byte order with the sign bit set for values >= 0 and every bit
// inverted for negative values.  Date keys are the Julian day number encoded as a numeric key;
// a blank date is day 0, which sorts before every real date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::cdx {

enum class KeyType : uint8_t { Character, Numeric, Date };

// Byte that fills the unused end of a key of this type, and that the leaf compression drops.
inline uint8_t pad_byte(KeyType t) { return t == KeyType::Character ? ' ' : 0; }

std::string char_key(std::string_view text, int key_len);
std::string numeric_key(double value);
double numeric_from_key(std::string_view key);
std::string date_key(int32_t julian_day);
int32_t date_from_key(std::string_view key);

// Julian day number of a proleptic Gregorian date (2451545 for 2000-01-01); 0 when the date
// is not a real one.
int32_t julian_day(int year, int month, int day);

}  // namespace engine::cdx
