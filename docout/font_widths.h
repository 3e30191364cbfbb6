// Character widths of the base PDF fonts, for right-aligning and centring text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace docout {

// Families in the order the fonts.dat file holds them.
enum FontFamily { TIMES = 0, HELVETICA = 1, COURIER = 2 };

// [family][code - 32][style], thousandths of the font size, codes 32..255 of WinAnsi.
using WidthTable = std::array<std::array<std::array<int16_t, 4>, 224>, 3>;

// Generated from the standard metrics (font_widths.cpp).
extern const WidthTable BUILTIN_WIDTHS;

// The widths from a fonts.dat file: 3 families x 224 codes x 4 styles of signed 16-bit
// little-endian numbers (5376 bytes). Returns false, leaving `out` alone, when the file
// is missing or not of that size.
bool load_fonts_dat(const std::string& path, WidthTable& out);

}  // namespace docout
