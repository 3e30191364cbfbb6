// Descriptions of a table's fields and of an index tag, as used to create tables and
// their compound indexes. The field types are the DBF letters: 'C' character, 'N'
// numeric, 'L' logical, 'D' date; any other letter is kept byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct FieldSpec {
  std::string name;  // at most 10 characters in the file; longer names are cut
  char type = 'C';
  int len = 1;
  int dec = 0;
};

struct TagSpec {
  std::string name;     // at most 10 characters in the file; longer names are cut
  std::string key;      // xBase key expression
  std::string forExpr;  // xBase FOR condition, empty for none
  bool descending = false;
  bool unique = false;
};

using Layout = std::vector<FieldSpec>;

}  // namespace engine
