/*
 * Runs one inspection command on a table: the words are parsed into a command with its options,
 * the table name is resolved to an existing file, and one function prints the answer. Each command
 * opens the table or runs the audit for itself, so no state is shared between them. Failures
 * travel as exceptions to run, which turns them into a message and exit code 2; a missing tag is
 * reported directly with the same code. Exit code 1 is left to the check command, for an index
 * that disagrees with its records.
 */
#include "tools/cdxtool/examine.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "engine/cdx/cdx.h"
#include "engine/cdx_index.h"
#include "engine/error.h"
#include "engine/paths.h"
#include "engine/table.h"

namespace cdxtool {

// A const pointer at namespace scope is normally local to its source file; the extern declaration
// in the included header is what lets other files link to it.
const char* const USAGE =
    "usage:\n"
    "  portal-dbf structure TABLE\n"
    "  portal-dbf records TABLE [--tag NAME] [--live] [--first N]\n"
    "  portal-dbf tags TABLE\n"
    "  portal-dbf check TABLE [--strict]\n";

namespace {

// Thrown for mistakes on the command line. It does not derive from std::exception, so run catches
// it separately and prints the usage text only for this kind of error.
struct Usage {
  std::string why;
};

struct Args {
  std::string command, table, tag;
  bool live = false, strict = false;
  // -1 means no limit, which differs from 0: "--first 0" prints the heading and no records.
  long first = -1;
};

// Each option is accepted only together with its command, so "--strict" after records falls
// through to the unknown option error. The table name may stand before or after the options, but
// only once.
Args parse(const std::vector<std::string>& args) {
  if (args.empty()) throw Usage{"no command"};
  Args a;
  a.command = args[0];
  if (a.command != "structure" && a.command != "records" && a.command != "tags" && a.command != "check")
    throw Usage{"unknown command \"" + a.command + "\""};
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& o = args[i];
    // Moves the loop's own index forward, so that the value is not read again as a table name in
    // the next round.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw Usage{o + " needs a value"};
      return args[++i];
    };
    if (o == "--tag" && a.command == "records") {
      a.tag = value();
    } else if (o == "--live" && a.command == "records") {
      a.live = true;
    } else if (o == "--first" && a.command == "records") {
      const std::string& v = value();
      char* end = nullptr;
      a.first = std::strtol(v.c_str(), &end, 10);
      // The empty text needs its own test because strtol returns 0 for it with nothing left over;
      // "12x" is caught by the leftover x.
      if (v.empty() || *end || a.first < 0) throw Usage{"--first takes a number, not \"" + v + "\""};
    } else if (o == "--strict" && a.command == "check") {
      a.strict = true;
    } else if (!o.empty() && o[0] == '-') {
      throw Usage{"unknown option " + o + " for " + a.command};
    } else if (a.table.empty()) {
      a.table = o;
    } else {
      throw Usage{"one table at a time (\"" + o + "\")"};
    }
  }
  if (a.table.empty()) throw Usage{"no table named"};
  return a;
}

// The table file, its name's case ignored, ".dbf" added when it has no extension.
std::string resolve(const std::string& name) {
  // The name is split so that the search runs in the folder given, or in the current one. ABC_DET
  // is looked for as ABC_DET.dbf, while a base name with a dot is kept as typed.
  engine::Settings here;
  std::string dir = engine::dir_name(name);
  here.default_folder = dir.empty() ? "." : dir;
  std::string base = engine::base_name(name);
  if (base.find('.') == std::string::npos) base += ".dbf";
  auto found = engine::find_existing(here, base);
  if (!found) throw std::runtime_error("no table " + name);
  return *found;
}

std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
  return b;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A field's value as a person reads it: text without trailing blanks, numbers as stored,
// dates as YYYY-MM-DD, logicals as T/F.
std::string shown(const engine::Table& t, size_t i) {
  const engine::DbfField& f = t.fields()[i];
  std::string raw(t.raw(i));
  switch (f.type) {
    case 'C':
      return trimmed(raw);
    case 'D': {
      engine::Date d = engine::Date::from_dtos(raw);
      if (d.blank()) return "";
      std::string s = d.dtos();
      // The eight digits are cut at fixed places: 20260102 becomes 2026-01-02. A blank date has
      // already returned an empty text.
      return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
    }
    case 'L':
      // A question mark or a blank is a logical that was not filled in; it is shown as empty, not
      // as F.
      return raw == "?" || raw == " " ? "" : t.get(i).logical() ? "T" : "F";
    default: {
      size_t a = raw.find_first_not_of(' ');
      return a == std::string::npos ? "" : raw.substr(a);
    }
  }
}

std::unique_ptr<engine::Table> open_table(const std::string& path, const engine::Settings& s) {
  // A null table means that the shared open was refused; the exception saves every caller from
  // checking for it.
  auto t = engine::Table::open(path, engine::OpenMode::Shared, s, &engine::cdx_driver());
  if (!t) throw std::runtime_error(path + " is held exclusively by another program");
  return t;
}

int structure(const std::string& path, std::ostream& out) {
  engine::Settings s;
  auto t = open_table(path, s);
  out << "table        " << path << "\n"
      << "version      " << hex2(t->version()) << "\n"
      << "records      " << t->reccount() << "\n"
      << "last update  " << t->last_update().dtos() << "\n"
      << "record size  " << t->record_len() << "\n"
      << "code page    " << hex2(t->codepage()) << "\n"
      << "index        ";
  // The index file is searched for independently of the header flag, and both results are printed,
  // so a disagreement between them is visible.
  std::string cdx = engine::find_structural_index(path);
  out << (cdx.empty() ? std::string("none") : cdx)
      << (t->has_structural_index_flag() ? " (flagged in the header)" : "") << "\n\n";
  char line[96];
  std::snprintf(line, sizeof line, "%-4s %-10s %-4s %5s %3s\n", "#", "field", "type", "width", "dec");
  out << line;
  for (size_t i = 0; i < t->fields().size(); ++i) {
    const engine::DbfField& f = t->fields()[i];
    std::snprintf(line, sizeof line, "%-4zu %-10s %-4c %5u %3u\n", i + 1, f.name.c_str(), f.type,
                  unsigned(f.len), unsigned(f.dec));
    out << line;
  }
  return 0;
}

int records(const Args& a, const std::string& path, std::ostream& out, std::ostream& err) {
  engine::Settings s;
  // This has to be set before the table is opened, because the settings are handed over with the
  // open call.
  s.deleted_hidden = a.live;
  auto t = open_table(path, s);
  if (!a.tag.empty() && !t->set_order(a.tag)) {
    err << "portal-dbf: " << path << " has no tag " << a.tag << "\n";
    return 2;
  }
  out << "recno|del";
  for (const auto& f : t->fields()) out << "|" << f.name;
  out << "\n";
  long n = 0;
  // The order was chosen above, so go_top starts at the first record of the tag if one was named.
  // n counts printed records and ends the loop at the limit.
  for (t->go_top(); !t->eof() && (a.first < 0 || n < a.first); t->skip(), ++n) {
    out << t->recno() << "|" << (t->deleted() ? "*" : "");
    for (size_t i = 0; i < t->fields().size(); ++i) out << "|" << shown(*t, i);
    out << "\n";
  }
  return 0;
}

int tags(const std::string& path, std::ostream& out) {
  std::string cdx_path = engine::find_structural_index(path);
  if (cdx_path.empty()) {
    out << path << " has no index file\n";
    return 0;
  }
  engine::Settings s;
  auto t = open_table(path, s);
  // The table's own handle on its index knows each tag's key type (from the key expression
  // over the table's fields); a numeric or date tag read as character keys would look out
  // of order.
  auto* index = dynamic_cast<engine::CdxIndexFile*>(t->index_file());
  engine::cdx::Cdx* cdx = index ? index->file() : nullptr;
  if (!cdx) throw std::runtime_error(cdx_path + " could not be opened as the table's index");
  out << "index " << cdx_path << ": " << t->tag_count() << (t->tag_count() == 1 ? " tag\n" : " tags\n");
  for (size_t i = 0; i < t->tag_count(); ++i) {
    const engine::TagInfo& info = t->tag_info(i);
    engine::cdx::Tag* tag = cdx->find_tag(info.name);
    out << "\n"
        << info.name << "\n"
        << "  key   " << info.key_expr << "\n"
        << "  for   " << (info.for_expr.empty() ? "(none)" : info.for_expr) << "\n"
        << "  type  " << engine::type_name(info.key_type) << ", " << info.key_len << " bytes"
        << (info.descending ? ", descending" : "") << (info.unique ? ", unique" : "") << "\n"
        << "  keys  " << (tag ? std::to_string(tag->count()) : std::string("?")) << "\n";
  }
  return 0;
}

// Problems are printed at three levels: the index file's structure, the table as a whole, and each
// tag. A table without an index counts as done and returns 0.
int check(const Args& a, const std::string& path, std::ostream& out) {
  engine::Settings s;
  engine::IndexAudit audit = engine::audit_index(path, s, a.strict);
  if (audit.index_path.empty()) {
    out << path << " has no index file\n";
    return 0;
  }
  out << "index " << audit.index_path << ": " << audit.check.file_pages << " pages, "
      << audit.check.free_pages << " free\n";
  for (const std::string& p : audit.check.problems) out << "file: " << p << "\n";
  for (const std::string& p : audit.problems) out << "table: " << p << "\n";
  for (const engine::TagAudit& t : audit.tags) {
    out << t.info.name << ": " << t.keys << " keys, the records call for " << t.expected << ": "
        << (t.problems.empty() ? "consistent" : "NOT consistent") << "\n";
    for (const std::string& p : t.problems) out << "  " << p << "\n";
  }
  out << (audit.ok() ? "every tag agrees with the records\n" : "the index does not agree with the records\n");
  return audit.ok() ? 0 : 1;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    Args a = parse(args);
    std::string path = resolve(a.table);
    if (a.command == "structure") return structure(path, out);
    if (a.command == "records") return records(a, path, out, err);
    if (a.command == "tags") return tags(path, out);
    // No comparison is needed for check, since parse lets only the four known commands through.
    return check(a, path, out);
  } catch (const Usage& u) {
    err << "portal-dbf: " << u.why << "\n" << USAGE;
  } catch (const engine::RtError& e) {
    err << "portal-dbf: " << e.description << (e.filename.empty() ? "" : " (" + e.filename + ")")
        << (e.operation.empty() ? "" : " in " + e.operation) << "\n";
  } catch (const std::exception& e) {
    err << "portal-dbf: " << e.what() << "\n";
  }
  return 2;
}

}  // namespace cdxtool
