// Windows-1252, the text encoding of the whole system, and its way out to UTF-8
// (the workbook boundary) and back in from Unicode code points (HTML entities).
#pragma once

#include <string>
#include <string_view>

namespace docout {

// The code point of one Windows-1252 byte. The five bytes the code page leaves unused
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same number, as Windows does.
char32_t cp1252_code_point(unsigned char byte);

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int cp1252_from_code_point(char32_t cp);

std::string cp1252_to_utf8(std::string_view text);

}  // namespace docout
