// Numbers formatted through an xBase picture such as "###,###.##" (TRANSFORM).
//
// Each "#" or "9" is a digit position, "." the decimal point, "," a thousands mark that
// shows only when a digit stands left of it (a blank otherwise). The value is rounded
// half away from zero to the picture's decimals and right-aligned; the integer digit
// before the point is always shown ("0.50"); a minus sign takes the position left of the
// first digit. A value with more digits than the picture has shows asterisks in every
// digit position, the point and the commas kept.
//
//   46.875     "#####.##"    ->  "   46.88"
//   1234.5     "###,###.##"  ->  "  1,234.50"
//   -234       "###,###.##"  ->  "   -234.00"
//   1234567    "###,###.##"  ->  "***,***.**"
#pragma once

#include <string>
#include <string_view>

#include "engine/decimal.h"

namespace payroll {

std::string picture(const engine::Decimal& value, std::string_view pic);

}  // namespace payroll
