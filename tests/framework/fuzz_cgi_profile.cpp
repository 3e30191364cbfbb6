// Fuzz target: a hostile or malformed request profile (binary bytes, huge lines, no
// sections) must never crash the reader. The same bytes also go through the content
// file reader, the configuration line rule and the settings reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/config.h"
#include "framework/request.h"
#include "framework/settings.h"

using namespace framework;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  RequestData request;
  parse_profile(text, request);  // no request folder: no external file is opened
  for (const FormField& f : request.fields) {
    const std::string* found = request.fields.find(f.name);
    if (!found) __builtin_trap();  // every field can be found by its own name
  }
  for (int n = 1; n <= VarArray::kSize; ++n) (void)request.vars[n].size();

  FieldList posted;
  parse_content(text, posted);
  (void)posted.get("x");

  (void)config_value(text, "[PATHS]");
  (void)Settings::parse(text).get("debug");
  return 0;
}
