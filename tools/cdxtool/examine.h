// portal-dbf: looks at a table and its compound index without changing either, for the
// people who look after a data folder.
//
//   portal-dbf structure TABLE              header and field list
//   portal-dbf records TABLE [options]      records, in a tag's order with --tag
//   portal-dbf tags TABLE                   each tag's key and FOR expression and key count
//   portal-dbf check TABLE [--strict]       every tag against the records
//
// TABLE is a table file (".dbf" may be left out; the name's case does not matter). The
// table is opened shared, so it may be in use by the portal and the desktop product; one
// held exclusively is refused.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cdxtool {

// Runs one command; `args` are the words after the program name. Returns the exit code:
// 0 done (check: every tag consistent), 1 check found problems, 2 a usage error or a
// table that could not be read (the reason on `err`).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const USAGE;

}  // namespace cdxtool
