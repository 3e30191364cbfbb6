#include "framework/escape.h"

namespace framework {

namespace {

const char kHex[] = "0123456789ABCDEF";

void append_hex_escape(std::string& out, const char* lead, unsigned char c) {
  out += lead;
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

namespace {

std::string escape_html(std::string_view s, bool quotes) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  // The characters between two that need escaping go over as one piece.
  size_t plain = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    std::string_view with;
    switch (s[i]) {
      case '&':
        with = "&amp;";
        break;
      case '<':
        with = "&lt;";
        break;
      case '>':
        with = "&gt;";
        break;
      case '\0':
        break;  // a NUL has no place in a page
      case '"':
        if (!quotes) continue;
        with = "&quot;";
        break;
      case '\'':
        if (!quotes) continue;
        with = "&#39;";
        break;
      default:
        continue;
    }
    out.append(s.data() + plain, i - plain);
    out.append(with);
    plain = i + 1;
  }
  out.append(s.data() + plain, s.size() - plain);
  return out;
}

}  // namespace

std::string html_text(std::string_view s) { return escape_html(s, false); }

std::string html_attr(std::string_view s) { return escape_html(s, true); }

std::string js_string(std::string_view s) {
  // Quotes, "&", "<" and ">" become \xHH rather than \" or \' so that the result is also
  // safe inside an HTML attribute (an event handler) and cannot close a script block,
  // open an HTML comment or end the "-->" comment that wraps our script blocks.
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
      case '\'':
      case '&':
      case '<':
      case '>':
      case '`':
        append_hex_escape(out, "\\x", c);
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          append_hex_escape(out, "\\x", c);
        else
          out += ch;
    }
  }
  return out;
}

std::string url_component(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved)
      out += ch;
    else
      append_hex_escape(out, "%", c);
  }
  return out;
}

}  // namespace framework
