// An export file read back with python3-dbfread (read_export.py), a DBF reader
// independent of ours: its field descriptors beside those of the table it was made from,
// the structural-index flag, the header's record count, the live records and the last
// byte of the file. The script's path comes from the build (READ_EXPORT_SCRIPT).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/cgi_harness.h"

namespace payroll::test {

struct ReadBack {
  std::vector<std::string> fields, source;  // "<name> <type> <length> <decimals>"
  int flag = -1, count = -1, read = -1;
  std::string last;                                         // the last byte, in hex
  std::vector<std::map<std::string, std::string>> records;  // values as stored, blanks stripped

  // The first record of the employee.
  const std::map<std::string, std::string>& of(const std::string& emp) const {
    for (const auto& r : records)
      if (r.at("EMP_NO") == emp) return r;
    static const std::map<std::string, std::string> none;
    ADD_FAILURE() << "no record of " << emp;
    return none;
  }
};

inline ReadBack read_back(const std::string& export_path, const std::string& source_path) {
  harness::ProcessResult p =
      harness::run_program("/usr/bin/python3", {READ_EXPORT_SCRIPT, export_path, source_path});
  EXPECT_EQ(p.exit_status, 0) << p.stderr_text;
  ReadBack b;
  std::istringstream in(p.stdout_text);
  for (std::string line; std::getline(in, line);) {
    const std::string kind = line.substr(0, line.find(' ')), rest = line.substr(kind.size() + 1);
    if (kind == "FIELD") b.fields.push_back(rest);
    if (kind == "SOURCE") b.source.push_back(rest);
    if (kind == "FLAG") b.flag = std::stoi(rest);
    if (kind == "COUNT") b.count = std::stoi(rest);
    if (kind == "READ") b.read = std::stoi(rest);
    if (kind == "LAST") b.last = rest;
    if (kind == "REC") {
      std::map<std::string, std::string> r;
      std::istringstream items(rest);
      for (std::string item; std::getline(items, item, ';');)
        r[item.substr(0, item.find('='))] = item.substr(item.find('=') + 1);
      b.records.push_back(r);
    }
  }
  return b;
}

}  // namespace payroll::test
