// Reading a workbook back with openpyxl (tests/docout/read_xlsx.py) for the tests.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/docout/tools.h"

namespace docout_test {

// The first sheet of the workbook as openpyxl sees it; fails the test when the file does
// not read or holds something Excel would repair.
inline nlohmann::json read_sheet(const std::string& path) {
  auto r = run("/usr/bin/python3 " SOURCE_DIR "/tests/docout/read_xlsx.py " + quote(path));
  EXPECT_EQ(r.status, 0) << r.out;
  if (r.status != 0) return nlohmann::json::object();
  nlohmann::json book = nlohmann::json::parse(r.out);
  EXPECT_TRUE(book["problems"].empty()) << book["problems"].dump();
  return book["sheets"][0];
}

// Column width as openpyxl reports it, back in pixels (7 per character unit).
inline double width_px(const nlohmann::json& sheet, const std::string& column) {
  if (!sheet["widths"].contains(column)) return -1;
  return sheet["widths"][column].get<double>() * 7;
}

// Width of a column number (1-based) from the stored <col> ranges, in pixels.
inline double span_width_px(const nlohmann::json& sheet, int column) {
  for (const auto& span : sheet["column_spans"])
    if (span[0].get<int>() <= column && column <= span[1].get<int>()) return span[2].get<double>() * 7;
  return -1;
}

}  // namespace docout_test
