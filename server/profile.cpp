/*
 * Translates a request into the text profile that Windows CGI programs read, and converts form
 * bodies to and from lists of fields. A posted body goes through decode_form, then
 * usable_field_name and needs_external sort its fields, and encode_literal prepares the short
 * ones. build_profile finally writes all sections in a fixed order. The functions share no state,
 * so several threads may call them at once.
 */
#include "server/profile.h"

#include "server/text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace server {
namespace {

// Returns -1 for a character that is no hex digit, which url_decode uses to recognise a broken
// percent code.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string url_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// A header value on one profile line: line breaks and other control bytes
// cannot be part of it.
std::string clean_line_value(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (char c : v)
    if (!is_control(static_cast<unsigned char>(c)) || c == '\t') out += c;
  return out;
}

// Headers that have a place of their own in [CGI] or [Accept], carry a
// credential the programs never need, or were added by the HTTP library.
bool kept_out_of_extra_headers(const std::string &lower_name) {
  static const std::array<std::string_view, 9> names = {"content-type",  "content-length",      "accept",
                                                        "authorization", "proxy-authorization", "remote_addr",
                                                        "remote_port",   "local_addr",          "local_port"};
  return std::find(names.begin(), names.end(), lower_name) != names.end();
}

// Writes the value as given. A line break inside it would start a line of its own in the profile,
// so cleaning or encoding is up to the caller.
void line(std::string &out, std::string_view key, std::string_view value) {
  out.append(key);
  out += '=';
  out.append(value);
  out += "\r\n";
}

}  // namespace

std::vector<FormField> decode_form(std::string_view body) {
  std::vector<FormField> fields;
  size_t start = 0;
  // An empty body runs through once and adds nothing. After the last pair, start is one past the
  // size and the loop ends.
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    if (amp == std::string_view::npos) amp = body.size();
    std::string_view pair = body.substr(start, amp - start);
    // A body posted by a form ends with no line break, but a hand-made one
    // may; the line break is not part of the last value.
    if (amp == body.size())
      while (!pair.empty() && (pair.back() == '\n' || pair.back() == '\r')) pair.remove_suffix(1);
    // Empty pairs are skipped, so "a=1&&b" gives a with "1" and b with "". Only the first equals
    // sign splits: "a=b=c" is a with "b=c". Decoding comes after the split, so an encoded & or =
    // stays part of its value.
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      if (eq == std::string_view::npos)
        fields.push_back({url_decode(pair), ""});
      else
        fields.push_back({url_decode(pair.substr(0, eq)), url_decode(pair.substr(eq + 1))});
    }
    start = amp + 1;
  }
  return fields;
}

std::string encode_form(const std::vector<FormField> &fields) {
  static const char hex[] = "0123456789ABCDEF";
  auto add = [&](std::string &out, std::string_view s) {
    // The unsigned type matters: a byte such as 0xE9 gives the table indexes 14 and 9, hence
    // "%E9", where a signed char could give a negative index. A blank becomes %20, and decode_form
    // reads all of it back.
    for (unsigned char c : s) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  };
  std::string body;
  for (const FormField &f : fields) {
    if (!body.empty()) body += '&';
    add(body, f.name);
    body += '=';
    add(body, f.value);
  }
  return body;
}

// Escapes just the two characters that URL decoding would change: "5%+1" becomes "5%25%2B1". One
// pass over the input keeps the new percent signs from being escaped again.
std::string encode_literal(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (char c : value) {
    if (c == '%')
      out += "%25";
    else if (c == '+')
      out += "%2B";
    else
      out += c;
  }
  return out;
}

bool needs_external(std::string_view value) {
  if (value.empty()) return false;
  // Such values go to a file, which keeps their exact bytes; a line break could not stand on a
  // profile line at all.
  if (value.front() == ' ' || value.back() == ' ') return true;
  for (char c : value)
    if (is_control(static_cast<unsigned char>(c))) return true;
  // The encoded length counts, not the posted one: 254 letters still fit, but 85 plus signs become
  // 255 characters and go to a file.
  return encode_literal(value).size() > 254;
}

// A name is written unescaped in front of the equals sign. A leading bracket would look like a
// section header, an equals sign would move the split, and a control byte could break the line. An
// empty name passes.
bool usable_field_name(std::string_view name) {
  if (!name.empty() && name.front() == '[') return false;
  for (char c : name)
    if (c == '=' || is_control(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string canonical_header_name(std::string_view name) {
  // The spellings the programs' request reader looks for.
  static const std::array<std::string_view, 11> known = {
      "x-Serial-Number", "From",  "Pragma", "Accept-Language", "Host",     "UA-pixels",
      "UA-color",        "UA-OS", "UA-CPU", "Cookie",          "Extension"};
  std::string l = lower(name);
  // The known names come first because the general rule would spell them differently: "ua-os" must
  // become "UA-OS", not "Ua-Os". Other names get a capital at the start and after each hyphen, as
  // in "User-Agent".
  for (std::string_view k : known)
    if (lower(k) == l) return std::string(k);
  std::string out = l;
  bool word_start = true;
  for (char &c : out) {
    if (word_start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    word_start = (c == '-');
  }
  return out;
}

std::string build_profile(const CgiRequest &r, const ProfilePaths &paths,
                          const std::vector<ProfileField> &fields, bool has_form) {
  std::string out;
  out.reserve(2048);
  std::string referer, user_agent;
  for (const auto &[name, value] : r.headers) {
    std::string l = lower(name);
    // If the header is repeated, the last one wins. Both of these headers also appear under [Extra
    // Headers], as they are not kept out there.
    if (l == "referer") referer = clean_line_value(value);
    if (l == "user-agent") user_agent = clean_line_value(value);
  }

  out += "[CGI]\r\n";
  line(out, "Request Protocol", r.protocol);
  line(out, "Request Method", r.method);
  line(out, "Executable Path", r.executable_path);
  line(out, "Server Software", r.server_software);
  line(out, "Server Name", r.server_name);
  line(out, "Server Port", r.server_port);
  if (!r.server_admin.empty()) line(out, "Server Admin", r.server_admin);
  line(out, "CGI Version", "CGI/1.3a (Win)");
  line(out, "Remote Address", r.remote_address);
  line(out, "Remote Host", r.remote_address);
  if (!r.content_type.empty()) line(out, "Content Type", clean_line_value(r.content_type));
  line(out, "Content Length", std::to_string(r.content_length));
  line(out, "Query String", clean_line_value(r.query_string));
  line(out, "Request Keep-Alive", r.keep_alive ? "Yes" : "No");
  line(out, "Document Root", r.document_root);
  if (!user_agent.empty()) line(out, "User Agent", user_agent);
  if (!referer.empty()) line(out, "Referer", referer);

  out += "\r\n[System]\r\n";
  line(out, "GMT Offset", std::to_string(r.gmt_offset_seconds));
  line(out, "Debug Mode", "No");
  line(out, "Output File", paths.output_file);
  if (!paths.content_file.empty()) line(out, "Content File", paths.content_file);

  // [Accept]: one line per media type the browser accepts, "type=Yes" or
  // "type=<its parameters>".
  std::string accept_section;
  for (const auto &[name, value] : r.headers) {
    if (lower(name) != "accept") continue;
    std::string_view v = value;
    while (!v.empty()) {
      size_t comma = v.find(',');
      std::string_view item = v.substr(0, comma);
      // Moves on before the tests below, so that their continue statements cannot loop on the same
      // item forever.
      v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
      std::string text = clean_line_value(item);
      size_t b = text.find_first_not_of(' ');
      if (b == std::string::npos) continue;
      text = text.substr(b, text.find_last_not_of(' ') - b + 1);
      if (text.empty() || text[0] == '[') continue;
      size_t semi = text.find(';');
      std::string type = text.substr(0, semi);
      while (!type.empty() && type.back() == ' ') type.pop_back();
      if (type.empty() || type.find('=') != std::string::npos) continue;
      line(accept_section, type, semi == std::string::npos ? "Yes" : text.substr(semi + 1));
    }
  }
  if (!accept_section.empty()) out += "\r\n[Accept]\r\n" + accept_section;

  // [Extra Headers]: every other header, repeated ones joined.
  std::vector<std::pair<std::string, std::string>> extra;
  for (const auto &[name, value] : r.headers) {
    std::string l = lower(name);
    if (kept_out_of_extra_headers(l) || name.empty() || name[0] == '[') continue;
    std::string key = canonical_header_name(name);
    std::string v = clean_line_value(value);
    // Compares the canonical spelling, so "COOKIE" and "cookie" meet in one line. Cookies are
    // joined with a semicolon, as inside a single Cookie header, the others with a comma.
    auto it = std::find_if(extra.begin(), extra.end(), [&](auto &e) { return e.first == key; });
    if (it == extra.end())
      extra.emplace_back(key, v);
    else
      it->second += (l == "cookie" ? "; " : ", ") + v;
  }
  if (!extra.empty()) {
    out += "\r\n[Extra Headers]\r\n";
    for (const auto &[k, v] : extra) line(out, k, v);
  }

  // Fields in the order they were posted: a run of literal values, then a run
  // of external ones and so on, each run under its own section header, since
  // the first of two fields of one name is the one the programs see.
  enum { none, literal, external } open = none;
  // A form thus always has a [Form Literal] section, even an empty one, and it comes before the
  // external fields.
  if (has_form && (fields.empty() || !fields.front().external_path.empty())) {
    out += "\r\n[Form Literal]\r\n";
    open = literal;
  }
  for (const auto &f : fields) {
    bool ext = !f.external_path.empty();
    // A header is written only when the kind changes: literal, literal, external, literal gives
    // three sections.
    if (ext && open != external) out += "\r\n[Form External]\r\n";
    if (!ext && open != literal) out += "\r\n[Form Literal]\r\n";
    open = ext ? external : literal;
    if (ext)
      line(out, f.name, f.external_path + " " + std::to_string(f.external_size));
    else
      line(out, f.name, f.literal);
  }
  out += "\r\n";
  return out;
}

}  // namespace server
