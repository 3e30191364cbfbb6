// Compiles arbitrary text as an xBase expression against a fixed field list and
// evaluates what compiles: failures must be RtErrors, never crashes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/expr.h"

namespace {

// Offsets start at 1, after the deletion byte, and each field follows the one before. The widths
// add up to 40, so a record takes 41 bytes.
std::vector<engine::DbfField> fields() {
  std::vector<engine::DbfField> f;
  uint32_t off = 1;
  auto add = [&](const char* name, char type, uint16_t len, uint8_t dec) {
    engine::DbfField d;
    d.name = name;
    d.type = type;
    d.len = len;
    d.dec = dec;
    d.offset = off;
    off += len;
    f.push_back(d);
  };
  add("NAME", 'C', 10, 0);
  add("DEPT", 'N', 4, 0);
  add("AMT", 'N', 9, 2);
  add("ACTIVE", 'L', 1, 0);
  add("HIRED", 'D', 8, 0);
  add("DATE", 'C', 8, 0);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<engine::DbfField> kFields = fields();
  // Has to match the field list byte for byte: evaluation gets a bare pointer with no length, so a
  // shorter string would be read past its end.
  static const std::string kRecord = " Smith       12   123.45T2024011501/15/24";
  // Built with the size, because the input has no terminator and may contain zero bytes.
  std::string text(reinterpret_cast<const char*>(data), size);
  // Only RtError is caught; any other exception leaves the function and is reported by the fuzzer
  // as a crash.
  try {
    engine::Expr e = engine::Expr::compile(text, kFields);
    engine::Value v = e.eval(engine::RecordRef{kRecord.data(), 3}, engine::EvalEnv{1990});
    if (e.type() == engine::Type::Logical)
      (void)e.test(engine::RecordRef{kRecord.data(), 3}, engine::EvalEnv{1990});
    (void)v;
  } catch (const engine::RtError&) {
  }
  return 0;
}
