#include "server/reply.h"

#include "server/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace server {
namespace {

bool valid_header_name(std::string_view n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

bool valid_header_value(std::string_view v) {
  for (char c : v)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

// Headers a program may set besides the four the server interprets. Framing
// headers (length, encoding, connection) stay the server's own.
bool passed_on(const std::string &lower_name) {
  static const std::array<std::string_view, 6> names = {
      "content-disposition", "cache-control", "pragma", "expires", "last-modified", "set-cookie"};
  return std::find(names.begin(), names.end(), lower_name) != names.end();
}

}  // namespace

std::optional<ProgramReply> parse_program_output(const std::string &output) {
  size_t crlf = output.find("\r\n\r\n");
  size_t lf = output.find("\n\n");
  size_t header_end, body_start;
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
    header_end = crlf;
    body_start = crlf + 4;
  } else if (lf != std::string::npos) {
    header_end = lf;
    body_start = lf + 2;
  } else {
    header_end = output.size();
    body_start = output.size();
  }

  ProgramReply reply;
  bool any = false, status_given = false, location = false;
  std::string_view head(output.data(), header_end);
  while (!head.empty()) {
    size_t nl = head.find('\n');
    std::string_view ln = head.substr(0, nl);
    head = nl == std::string_view::npos ? std::string_view() : head.substr(nl + 1);
    ln = trim_view(ln);
    if (ln.empty()) continue;
    size_t colon = ln.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view name = trim_view(ln.substr(0, colon));
    std::string_view value = trim_view(ln.substr(colon + 1));
    if (!valid_header_name(name) || !valid_header_value(value)) return std::nullopt;
    any = true;
    std::string l = lower(name);
    if (l == "content-type") {
      reply.content_type = value;
    } else if (l == "status") {
      int code = 0;
      size_t i = 0;
      while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])) && i < 3)
        code = code * 10 + (value[i++] - '0');
      if (i != 3 || code < 100 || code > 599) return std::nullopt;
      reply.status = code;
      status_given = true;
    } else if (l == "location") {
      reply.headers.emplace_back("Location", std::string(value));
      location = true;
    } else if (passed_on(l)) {
      reply.headers.emplace_back(std::string(name), std::string(value));
    }
  }
  if (!any) return std::nullopt;
  if (location && !status_given) reply.status = 302;
  if (reply.content_type.empty()) reply.content_type = "text/html";
  std::string type = lower(reply.content_type);
  if ((type.rfind("text/html", 0) == 0 || type.rfind("text/plain", 0) == 0) &&
      type.find("charset") == std::string::npos)
    reply.content_type += "; charset=windows-1252";
  reply.body = output.substr(body_start);
  return reply;
}

}  // namespace server
