// Any captured page must come out as tables (or none) and fill a workbook model without
// crashing or running away.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "docout/html_tables.h"
#include "docout/xlsx_export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view page(reinterpret_cast<const char*>(data), size);
  auto tables = docout::EXTRACTTABLEDATA(page);
  for (const auto& table : tables)
    for (const auto& row : table)
      for (const auto& cell : row) {
        double v = 0;
        docout::ISDOLLARAMOUNT(cell.text, v);
      }
  docout::xl::Workbook book;
  docout::fill_workbook(book, tables, "ABC_20240131_R05_X.XLSX", true);
  return 0;
}
