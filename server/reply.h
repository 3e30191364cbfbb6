// What a page program wrote: a CGI header (Content-type, Status, Location,
// Set-Cookie and a few others), a blank line, the body.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct ProgramReply {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // passed on as they are
  std::string body;
};

// Parses the program's output. The header ends at the first empty line
// (CRLF or LF line ends). Returns nothing when the output does not begin with
// a header line. A text/html or text/plain type without a charset gets
// "charset=windows-1252", the pages' encoding; a Location without a Status
// answers 302.
std::optional<ProgramReply> parse_program_output(const std::string &output);

}  // namespace server
