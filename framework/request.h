// Reading a Windows CGI request.
//
// The web server writes the request as a profile (INI-style "CGI data file"), starts the
// program with the profile's path as its only argument and returns what the program
// wrote into the output file that the profile names. This file reads the profile into
//
//   VARARRAY     100 text slots, each at a fixed number (slot table in request.cpp);
//                every slot starts as "NIL", which is also what a missing value reads as;
//   AFIELDARRAY  the posted form fields in the order read; names keep their case,
//                look-ups ignore it, duplicates stay and the first one wins;
//   YUSERAGENT   the browser's User-Agent header, when the profile carries one.
//
// The core functions work on explicit values (strings in, RequestData out) so that
// tests and the fuzzer need no process state; CGIINIT, CGIFORM, CGIFIELD, VARINIT,
// PARSEINIVAR and FORMATMSGDATA are the thin routines every program calls.
//
// Decisions that differ from the old gateway code, each for a reason:
//   - the profile and the content file are read whole (a big grid post used to lose
//     every field past 64,000 bytes while the program went on to report success);
//   - a slot is filled from the line whose key, the text before "=", is the slot's key
//     (a key text inside some value no longer overwrites a slot);
//   - a section header is a line of its own, "[" at its start and "]" at its end, with no
//     "=" in it, so a posted value holding "[" never starts a section;
//   - [Form External] names only files inside the profile's own folder (real paths
//     compared, size capped); a field whose file is refused or unreadable is absent.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace framework {

inline constexpr std::string_view kNil = "NIL";

// Slot numbers that programs read by name.
namespace slot {
inline constexpr int kRequestProtocol = 1;
inline constexpr int kRequestMethod = 2;
inline constexpr int kExecutablePath = 3;
inline constexpr int kServerSoftware = 4;
inline constexpr int kServerName = 5;
inline constexpr int kServerPort = 6;
inline constexpr int kRemoteAddress = 9;
inline constexpr int kContentType = 10;
inline constexpr int kContentLength = 11;
inline constexpr int kDebugMode = 12;
inline constexpr int kOutputFile = 13;
inline constexpr int kContentFile = 14;
inline constexpr int kUserAgent = 34;
inline constexpr int kReferer = 37;
inline constexpr int kQueryString = 40;
inline constexpr int kCookie = 50;
inline constexpr int kGmtOffset = 52;
inline constexpr int kRemoteHost = 58;
}  // namespace slot

// The request variables: slots 1 to 100. Any other number raises the run-time
// bound error (engine::RtError), as an array access out of range does.
class VarArray {
 public:
  static constexpr int kSize = 100;
  VarArray() { reset(); }
  void reset() { slots_.fill(std::string(kNil)); }
  std::string& operator[](int n);
  const std::string& operator[](int n) const;

 private:
  std::array<std::string, kSize> slots_;
};

struct FormField {
  std::string name;
  std::string value;
};

// The form-field list. Look-up by name ignores ASCII case and finds the first field of
// that name; an index is built as fields are looked up, so a grid post of thousands of
// fields read field by field stays linear.
class FieldList {
 public:
  FieldList() = default;
  FieldList(const FieldList&) = default;
  FieldList& operator=(const FieldList&) = default;
  FieldList(FieldList&& other) noexcept;
  FieldList& operator=(FieldList&& other) noexcept;

  void add(std::string name, std::string value);
  void clear();
  // The first field's value, or nullptr.
  const std::string* find(std::string_view name) const;
  // The first field's value, or "NIL".
  std::string get(std::string_view name) const;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const FormField& operator[](size_t i) const { return items_[i]; }
  std::vector<FormField>::const_iterator begin() const { return items_.begin(); }
  std::vector<FormField>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<FormField> items_;
  mutable std::unordered_map<std::string, size_t> index_;  // upper-cased name -> first
  mutable size_t indexed_ = 0;                             // items_ covered by index_
};

// Where [Form External] files may come from.
struct ExternalPolicy {
  std::string folder;                             // "" refuses every external file
  std::size_t max_bytes = std::size_t{16} << 20;  // larger files are refused
};

// What one request profile yields.
struct RequestData {
  VarArray vars;
  FieldList fields;
  std::optional<std::string> user_agent;  // set only when the profile has the header
  bool form_section = false;              // a [Form Literal] or [Form External] was met
};

// The fixed escape decoding of every value taken from the profile: "+" and 15
// upper-case %XX escapes, one left-to-right pass, nothing decoded twice.
std::string format_msg_data(std::string_view text);

// The decoded text behind the first "=" of a line, trimmed; "" when there is none.
std::string parse_ini_var(std::string_view line);

// Parses the text of a profile (stopping at a zero byte) into `into`; returns
// into.form_section. Reads [Form External] files under `external`.
bool parse_profile(std::string_view text, RequestData& into, const ExternalPolicy& external = {});

// Adds the fields of a posted content file: its lines up to the first empty one, each
// ended by a carriage return, each split at "&" into name=value pairs. Text after the
// last carriage return is not a line.
void parse_content(std::string_view text, FieldList& into);

// Reads the profile at `data_file` and, when it has no form section but names a content
// file, that file's fields. A file that cannot be read reads as empty. Externals are
// allowed from the profile's own folder.
RequestData read_request(const std::string& data_file);

// ---- the routines every program calls (they work on the current process, P()) ----

// Fresh request names: empty form-field list, 100 slots of "NIL", no output file.
bool CGIINIT();
class OutputPage;
// Reads the request, creates the output file named in slot 13 and writes the HTTP
// header and the maker's banner into it; returns the output page (P().NHOUT). Without
// an output file in the profile nothing is created and every write is dropped.
OutputPage& CGIFORM(const std::string& data_file_path);
// The value of the first field of that name ignoring case, "NIL" when there is none.
std::string CGIFIELD(std::string_view name);
// Parses a profile's text into the current names; externals are read from
// `request_folder` only ("" refuses them).
bool VARINIT(std::string_view text, const std::string& request_folder = {});
std::string PARSEINIVAR(std::string_view line);
std::string FORMATMSGDATA(std::string_view text);

}  // namespace framework
