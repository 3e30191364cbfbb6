// portal-dbf: a table's structure, its records in a tag's order, its tags, and a check of
// its compound index against the records (see tools/cdxtool/examine.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/cdxtool/examine.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return cdxtool::run(args, std::cout, std::cerr);
}
