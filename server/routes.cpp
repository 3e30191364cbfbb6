#include "server/routes.h"

#include "server/programs.h"
#include "server/text.h"

#include <cctype>
#include <initializer_list>
#include <span>
#include <utility>

namespace server {
namespace {

std::string extension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? "" : lower(name.substr(dot + 1));
}

using FileType = std::pair<std::string_view, std::string_view>;

// Served from the web root only.
constexpr FileType page_types[] = {
    {"htm", "text/html; charset=windows-1252"},  {"html", "text/html; charset=windows-1252"},
    {"css", "text/css; charset=windows-1252"},   {"js", "text/javascript; charset=windows-1252"},
    {"txt", "text/plain; charset=windows-1252"}, {"svg", "image/svg+xml"},
};

constexpr FileType image_types[] = {
    {"gif", "image/gif"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
    {"png", "image/png"}, {"bmp", "image/bmp"},  {"ico", "image/x-icon"},
};

constexpr FileType document_types[] = {
    {"pdf", "application/pdf"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
};

// The content type of `name` by its extension in the first table that has it; "" for none.
std::string look_up(std::initializer_list<std::span<const FileType>> tables, std::string_view name) {
  std::string ext = extension(name);
  if (ext.empty()) return "";
  for (std::span<const FileType> table : tables)
    for (const auto &[e, type] : table)
      if (e == ext) return std::string(type);
  return "";
}

// A path segment that names a file or folder and nothing else.
bool plain_segment(std::string_view s) {
  if (s.empty() || s.front() == '.') return false;  // "..", ".", hidden files
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
  }
  return true;
}

bool year_folder(std::string_view s, std::string &year) {
  if (s.size() != 6 || lower(s.substr(0, 4)) != "dlls") return false;
  if (!std::isdigit(static_cast<unsigned char>(s[4])) || !std::isdigit(static_cast<unsigned char>(s[5])))
    return false;
  year = std::string(s.substr(4));
  return true;
}

// "name.ext" with the given extension (ignoring case): the lower-case name.
bool program_name(std::string_view file, std::string_view ext, std::string &name) {
  if (file.size() <= ext.size() + 1) return false;
  std::string l = lower(file);
  if (l.compare(l.size() - ext.size() - 1, std::string::npos, "." + std::string(ext)) != 0) return false;
  name = l.substr(0, l.size() - ext.size() - 1);
  return true;
}

}  // namespace

std::string web_file_type(std::string_view name) { return look_up({page_types, image_types}, name); }
std::string year_file_type(std::string_view name) { return look_up({image_types, document_types}, name); }

Route classify(std::string_view path) {
  Route r;
  if (path == "/") {
    r.kind = RouteKind::default_page;
    return r;
  }
  if (path.empty() || path.front() != '/') return r;
  std::vector<std::string> segs;
  std::string_view rest = path.substr(1);
  for (;;) {
    size_t slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    if (!plain_segment(seg)) return r;
    segs.emplace_back(seg);
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }

  std::string name;
  if (segs.size() == 1 && program_name(segs[0], "dll", name)) {
    if (is_signin_program(name)) {
      r.kind = RouteKind::signin_program;
      r.program = name;
    }
    return r;
  }
  if (lower(segs[0]) == "exes") {
    if (segs.size() == 2) {
      std::string ext = extension(segs[1]);
      if (ext != "pdf" && ext != "xlsx" && !year_file_type(segs[1]).empty()) {
        r.kind = RouteKind::exes_picture;
        r.file_name = segs[1];
      }
      return r;
    }
    if (segs.size() != 3 || !year_folder(segs[1], r.year)) return r;
    const std::string &file = segs[2];
    if (program_name(file, "dll", name)) {
      if (is_year_program(name) && name != standard_cgi_program) {
        r.kind = RouteKind::year_program;
        r.program = name;
      }
    } else if (program_name(file, "exe", name)) {
      if (name == standard_cgi_program) {
        r.kind = RouteKind::standard_cgi;
        r.program = name;
      }
    } else {
      std::string ext = extension(file);
      if (ext == "pdf" || ext == "xlsx") {
        r.kind = RouteKind::document;
        r.file_name = file;
      } else if (!year_file_type(file).empty()) {
        r.kind = RouteKind::year_picture;
        r.file_name = file;
      }
    }
    return r;
  }
  if (web_file_type(segs.back()).empty()) return r;
  r.kind = RouteKind::web_file;
  r.segments = std::move(segs);
  return r;
}

}  // namespace server
