/*
 * Turns a request profile into slots, form fields and an optional user agent, and moves them into
 * the current process. read_request loads the profile and hands it to parse_profile, which
 * remembers the section each line falls in; parse_content runs only when no form section was met
 * and a content file is named. Values written in the profile or the content file are decoded by
 * parse_ini_var, while the contents of external files are taken as read. CGIFORM has to store the
 * slots before it can open the output page.
 */
#include "framework/request.h"

#include <stdlib.h>

#include <memory>

#include "engine/error.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"

namespace framework {

// ---- slots and fields ----

std::string& VarArray::operator[](int n) {
  // Slot n is kept at index n - 1: slot 1 is element 0 and slot 100 is element 99, so 0 and 101
  // both throw.
  if (n < 1 || n > kSize)
    throw engine::RtError("BASE", engine::EG_BOUND, 1132, "Bound error: array access", "", "VARARRAY");
  return slots_[static_cast<size_t>(n - 1)];
}

// The cast only borrows the range check above; the other operator changes nothing itself, so a
// const array is still just read.
const std::string& VarArray::operator[](int n) const { return const_cast<VarArray&>(*this)[n]; }

void FieldList::add(std::string name, std::string value) {
  items_.push_back(FormField{std::move(name), std::move(value)});
}

// Moving leaves the source's indexed_ as it was, since it is a plain number. Without the clear, a
// source that had indexed 3 fields would leave the next 3 added to it out of the index.
FieldList::FieldList(FieldList&& other) noexcept
    : items_(std::move(other.items_)), index_(std::move(other.index_)), indexed_(other.indexed_) {
  other.clear();
}

FieldList& FieldList::operator=(FieldList&& other) noexcept {
  // On self-assignment the clear below would empty the very list being kept.
  if (this != &other) {
    items_ = std::move(other.items_);
    index_ = std::move(other.index_);
    indexed_ = other.indexed_;
    other.clear();
  }
  return *this;
}

void FieldList::clear() {
  items_.clear();
  index_.clear();
  indexed_ = 0;
}

// Brings the index up to date before looking: with 5 fields indexed and 2 added since, the call
// indexes just those 2. The pointer returned points into items_, so a later add or clear can
// invalidate it. Although const, the call writes index_ and indexed_, so threads sharing a list
// must take turns.
const std::string* FieldList::find(std::string_view name) const {
  for (; indexed_ < items_.size(); ++indexed_)
    index_.emplace(ascii_upper(items_[indexed_].name), indexed_);  // keeps the first
  auto it = index_.find(ascii_upper(name));
  return it == index_.end() ? nullptr : &items_[it->second].value;
}

std::string FieldList::get(std::string_view name) const {
  const std::string* v = find(name);
  return v ? *v : std::string(kNil);
}

// ---- decoding ----

namespace {

// The escapes the gateway decodes; only the upper-case spelling counts.
char decode_escape(char hi, char lo) {
  // A result of 0 means "not an escape", which works because no entry decodes to a zero byte. Thus
  // "%2f" and "%3D" are left as they stand.
  switch (hi) {
    case '2':
      switch (lo) {
        case '0':
          return ' ';
        case '1':
          return '!';
        case '3':
          return '#';
        case '4':
          return '$';
        case '5':
          return '%';
        case '6':
          return '&';
        case '7':
          return '\'';
        case '8':
          return '(';
        case '9':
          return ')';
        case 'B':
          return '+';
        case 'C':
          return ',';
        case 'F':
          return '/';
      }
      return 0;
    case '5':
      return lo == 'E' ? '^' : 0;
    case '6':
      return lo == '0' ? '`' : 0;
    case '7':
      return lo == 'E' ? '~' : 0;
  }
  return 0;
}

}  // namespace

std::string format_msg_data(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // After a hit, i skips both digits, so decoded text is not looked at again: "%2526" becomes
  // "%26", not "&". A "%" with fewer than two characters behind it, as in "50%2", is copied
  // unchanged.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size()) {
      char d = decode_escape(text[i + 1], text[i + 2]);
      if (d) {
        out += d;
        i += 2;
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Decoding the whole line first cannot move the split, because no escape yields "=". For example
// "Rate=+12%25" decodes to "Rate= 12%" and gives "12%". The result is a copy because decoded ends
// with the call.
std::string parse_ini_var(std::string_view line) {
  std::string decoded = format_msg_data(line);
  size_t eq = decoded.find('=');
  if (eq == std::string::npos) return {};
  return std::string(trim(std::string_view(decoded).substr(eq + 1)));
}

// ---- the profile ----

namespace {

// None stands both for the lines before the first header and for sections that are skipped.
enum class Section { None, Cgi, System, Accept, ExtraHeaders, FormLiteral, FormExternal };

// The slot must be from 1 to 100, as slot_for uses 0 for "no such key". Programs read some of
// these numbers through the slot constants, so a number changed here must change there too.
struct SlotKey {
  int slot;
  std::string_view key;
  Section section;
};

// Where each key of the profile goes.
constexpr SlotKey kSlotKeys[] = {
    {1, "Request Protocol", Section::Cgi},
    {2, "Request Method", Section::Cgi},
    {3, "Executable Path", Section::Cgi},
    {4, "Server Software", Section::Cgi},
    {5, "Server Name", Section::Cgi},
    {6, "Server Port", Section::Cgi},
    {7, "Server Admin", Section::Cgi},
    {8, "CGI Version", Section::Cgi},
    {9, "Remote Address", Section::Cgi},
    {58, "Remote Host", Section::Cgi},
    {10, "Content Type", Section::Cgi},
    {11, "Content Length", Section::Cgi},
    {40, "Query String", Section::Cgi},
    {41, "Request Keep-Alive", Section::Cgi},
    {42, "Document Root", Section::Cgi},
    {34, "User Agent", Section::Cgi},
    {37, "Referer", Section::Cgi},
    {53, "Authenticated Username", Section::Cgi},
    {54, "Authenticated Password", Section::Cgi},
    {55, "Authentication Method", Section::Cgi},
    {56, "Authentication Realm", Section::Cgi},
    {57, "NT Username", Section::Cgi},
    {52, "GMT Offset", Section::System},
    {12, "Debug Mode", Section::System},
    {13, "Output File", Section::System},
    {14, "Content File", Section::System},
    {15, "audio/basic", Section::Accept},
    {16, "audio/x-midi", Section::Accept},
    {17, "application/x-rtf", Section::Accept},
    {18, "video/msvideo", Section::Accept},
    {19, "video/quicktime", Section::Accept},
    {20, "video/mpeg", Section::Accept},
    {21, "image/targa", Section::Accept},
    {22, "image/x-win-bmp", Section::Accept},
    {23, "image/jpeg", Section::Accept},
    {24, "image/gif", Section::Accept},
    {25, "application/postscript", Section::Accept},
    {26, "audio/wav", Section::Accept},
    {27, "text/plain", Section::Accept},
    {28, "text/html", Section::Accept},
    {29, "audio/x-aiff", Section::Accept},
    {30, "application/x-airmosaic-patch", Section::Accept},
    {31, "application/binary", Section::Accept},
    {32, "application/http", Section::Accept},
    {43, "application/vnd.ms-excel", Section::Accept},
    {44, "application/msword", Section::Accept},
    {33, "www/mime", Section::Accept},
    {35, "x-Serial-Number", Section::ExtraHeaders},
    {36, "From", Section::ExtraHeaders},
    {38, "Pragma", Section::ExtraHeaders},
    {39, "Accept-Language", Section::ExtraHeaders},
    {45, "Host", Section::ExtraHeaders},
    {46, "UA-pixels", Section::ExtraHeaders},
    {47, "UA-color", Section::ExtraHeaders},
    {48, "UA-OS", Section::ExtraHeaders},
    {49, "UA-CPU", Section::ExtraHeaders},
    {50, "Cookie", Section::ExtraHeaders},
    {51, "Extension", Section::ExtraHeaders},
};

Section section_named(std::string_view name) {
  if (iequals(name, "CGI")) return Section::Cgi;
  if (iequals(name, "SYSTEM")) return Section::System;
  if (iequals(name, "ACCEPT")) return Section::Accept;
  if (iequals(name, "EXTRA HEADERS")) return Section::ExtraHeaders;
  if (iequals(name, "FORM LITERAL")) return Section::FormLiteral;
  if (iequals(name, "FORM EXTERNAL")) return Section::FormExternal;
  return Section::None;  // [Form Huge], [Form File] and anything else are not read
}

// A section header stands alone on its line: "[Name]", blanks allowed after it. Form
// lines always carry "=", so a field whose name or value starts with "[" is never taken
// for a header.
bool header_name(std::string_view line, std::string_view* name) {
  // "[CGI]" followed by blanks gives the name "CGI", while a blank before the "[" makes it an
  // ordinary line. "[]" is a header with an empty name, which section_named maps to None.
  std::string_view t = trim_right(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  if (t.find('=') != std::string_view::npos) return false;
  *name = t.substr(1, t.size() - 2);
  return true;
}

// The text before the first "=" (the whole line when there is none).
std::string_view key_part(std::string_view line) {
  size_t eq = line.find('=');
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}

// Unlike section names, keys are compared with their exact case, and only within their own
// section: "Content File" under [CGI] fills nothing.
int slot_for(Section section, std::string_view key) {
  for (const SlotKey& k : kSlotKeys)
    if (k.section == section && k.key == key) return k.slot;
  return 0;
}

std::optional<std::string> read_external(const std::string& path, const ExternalPolicy& policy) {
  // The empty test also has to come before path[0] is looked at below.
  if (policy.folder.empty() || path.empty()) return std::nullopt;
  std::string full = path[0] == '/' ? path : policy.folder + "/" + path;
  // With a null buffer realpath allocates the result with malloc, hence free as the deleter. It
  // resolves ".." and symbolic links, and gives null for a path that does not exist.
  std::unique_ptr<char, decltype(&free)> real(realpath(full.c_str(), nullptr), &free);
  std::unique_ptr<char, decltype(&free)> dir(realpath(policy.folder.c_str(), nullptr), &free);
  if (!real || !dir) return std::nullopt;
  std::string_view r(real.get()), d(dir.get());
  if (d.size() > 1 && d.back() == '/') d.remove_suffix(1);
  // The character after the folder must be "/", otherwise a mere common prefix would match: for
  // folder "/data/req1" the file "/data/req10/f" has "0" there and is refused. The length test
  // comes first and keeps that index in range.
  if (r.size() <= d.size() + 1 || r.substr(0, d.size()) != d || r[d.size()] != '/') return std::nullopt;
  return read_whole_file(real.get(), policy.max_bytes);
}

// Calls fn(line) for each line of a profile: lines end at a line feed, the carriage
// return or soft line break (byte 141) before it is not part of the line.
template <class Fn>
void for_each_profile_line(std::string_view text, Fn fn) {
  // A last line without a line feed is still passed on; pos then becomes one more than the size
  // and ends the loop. Empty lines are passed on too, since they end a section.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && (line.back() == '\r' || line.back() == '\x8d')) line.remove_suffix(1);
    fn(line);
    pos = end + 1;
  }
}

std::string_view up_to_zero_byte(std::string_view text) {
  size_t z = text.find('\0');
  return z == std::string_view::npos ? text : text.substr(0, z);
}

// The name stays as spelled in the line: escapes and leading blanks are kept, and only the blanks
// after it go.
void add_form_field(FieldList& fields, std::string_view line, std::string value) {
  fields.add(std::string(trim_right(key_part(line))), std::move(value));
}

}  // namespace

// Adds to what `into` already holds: slots are overwritten, fields are appended, and form_section
// is set but not reset. For example "[CGI]" selects the section, "Request Method=POST" fills slot
// 2, and after an empty line everything is skipped until the next header.
bool parse_profile(std::string_view text, RequestData& into, const ExternalPolicy& external) {
  Section current = Section::None;
  for_each_profile_line(up_to_zero_byte(text), [&](std::string_view line) {
    std::string_view name;
    // Headers are tested first, so a new section may begin without an empty line before it.
    if (header_name(line, &name)) {
      current = section_named(name);
      // The header alone sets the flag, even when no field follows, and read_request then leaves
      // the content file unread.
      if (current == Section::FormLiteral || current == Section::FormExternal) into.form_section = true;
      return;
    }
    if (current == Section::None) return;
    if (is_empty_text(line)) {  // an empty line ends the section
      current = Section::None;
      return;
    }
    switch (current) {
      case Section::FormLiteral:
        add_form_field(into.fields, line, parse_ini_var(line));
        break;
      case Section::FormExternal: {
        // "name=path length": the length is not needed, the file is read whole.
        std::string spec = parse_ini_var(line);
        // The path ends at the first blank of the decoded text: "/data/f1.txt 120" gives
        // "/data/f1.txt". Without a blank, find returns npos and the whole text is the path.
        std::string path = spec.substr(0, spec.find(' '));
        // The contents become the value unchanged, neither decoded nor trimmed.
        if (std::optional<std::string> value = read_external(path, external))
          add_form_field(into.fields, line, std::move(*value));
        break;
      }
      default: {
        std::string_view key = trim(key_part(line));
        // When a key comes twice the later line replaces the earlier one, the reverse of form
        // fields, where the first one is found.
        if (int n = slot_for(current, key)) {
          into.vars[n] = parse_ini_var(line);
        } else if (current == Section::ExtraHeaders && iequals(key, "User-Agent")) {
          // This header has no slot; the "User Agent" key of [CGI] fills slot 34 and does not set
          // user_agent.
          into.user_agent = parse_ini_var(line);
        }
      }
    }
  });
  return into.form_section;
}

void parse_content(std::string_view text, FieldList& into) {
  text = up_to_zero_byte(text);
  size_t pos = 0;
  for (;;) {
    // A line ends at a carriage return or at a soft line break (byte 141, line feed).
    size_t cr = pos;
    // A line feed alone does not end a line, nor does byte 141 without a line feed behind it; both
    // stay in the text.
    while (cr < text.size() && text[cr] != '\r' &&
           !(text[cr] == '\x8d' && cr + 1 < text.size() && text[cr + 1] == '\n'))
      ++cr;
    if (cr >= text.size()) break;  // text behind the last line end is not a line
    std::string_view line = text.substr(pos, cr - pos);
    pos = cr + 1;
    // Takes the line feed of either kind of line end. Left in place, it would become the first
    // character of the next field's name.
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (is_empty_text(line)) break;
    size_t start = 0;
    for (;;) {
      size_t amp = line.find('&', start);
      // The split comes before decoding, so "x=A%26B" stays one field with the value "A&B". The
      // last pair uses npos as its length and runs to the end of the line. An empty pair, as in
      // "a=1&&b=2", adds a field with an empty name and value.
      std::string_view pair = line.substr(start, amp == std::string_view::npos ? amp : amp - start);
      add_form_field(into, pair, parse_ini_var(pair));
      if (amp == std::string_view::npos) break;
      start = amp + 1;
    }
  }
}

RequestData read_request(const std::string& data_file) {
  RequestData data;
  std::optional<std::string> text = read_whole_file(data_file);
  if (!text) return data;
  ExternalPolicy external;
  external.folder = folder_of(data_file);
  parse_profile(*text, data, external);
  const std::string& content_file = data.vars[slot::kContentFile];
  // A slot still holding "NIL" means the profile named no content file.
  if (!data.form_section && content_file != kNil) {
    if (std::optional<std::string> content = read_whole_file(content_file))
      parse_content(*content, data.fields);
  }
  return data;
}

// ---- the routines programs call ----

bool CGIINIT() {
  // Only the slots, fields and output page start afresh; the user agent, settings and parts of the
  // process stay.
  Process& p = P();
  p.VARARRAY.reset();
  p.AFIELDARRAY.clear();
  p.NHOUT.close();
  return true;
}

// The slots and fields replace the current ones, unlike in VARINIT, but the user agent stays as it
// was when the profile has none.
OutputPage& CGIFORM(const std::string& data_file_path) {
  RequestData data = read_request(data_file_path);
  Process& p = P();
  p.VARARRAY = std::move(data.vars);
  p.AFIELDARRAY = std::move(data.fields);
  if (data.user_agent) p.YUSERAGENT = *data.user_agent;
  // Without an output file in the profile there is nowhere to write the page: the
  // writers then drop what they are given instead of leaving a stray file behind.
  const std::string& output = p.VARARRAY[slot::kOutputFile];
  // "NIL" means the profile has no such line, and an empty text means the line has no value.
  if (output != kNil && !output.empty()) p.NHOUT.open(output);
  // The HTTP header must be the first thing in the output, so the banner comes after it.
  write_http_header(p.NHOUT);
  write_banner(p.NHOUT, p.settings());
  return p.NHOUT;
}

std::string CGIFIELD(std::string_view name) { return P().AFIELDARRAY.get(name); }

bool VARINIT(std::string_view text, const std::string& request_folder) {
  Process& p = P();
  RequestData data;
  // Moving the current names in lets the parser build on them: earlier slots and fields survive
  // unless a line overwrites a slot. Until they are moved back below, the process's own names must
  // not be read.
  data.vars = std::move(p.VARARRAY);
  data.fields = std::move(p.AFIELDARRAY);
  ExternalPolicy external;
  external.folder = request_folder;
  // data starts with form_section false, so the result speaks for this text alone, not for an
  // earlier one.
  bool form = parse_profile(text, data, external);
  p.VARARRAY = std::move(data.vars);
  p.AFIELDARRAY = std::move(data.fields);
  if (data.user_agent) p.YUSERAGENT = *data.user_agent;
  return form;
}

std::string PARSEINIVAR(std::string_view line) { return parse_ini_var(line); }

std::string FORMATMSGDATA(std::string_view text) { return format_msg_data(text); }

}  // namespace framework
