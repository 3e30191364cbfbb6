// Any template file either loads or is refused with std::invalid_argument, and what loads
// writes back to a file that loads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "statements/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  statements::ReportTemplate t;
  try {
    t = statements::parse_template(text);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  std::string again = statements::write_template(t);
  if (statements::write_template(statements::parse_template(again)) != again) std::abort();
  return 0;
}
