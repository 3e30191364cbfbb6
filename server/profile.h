// The Windows CGI 1.3 data file ("profile") that describes one request to a
// page program, and the form encoding that goes into it.
//
// The programs decode every value of the profile with one fixed list of
// escapes ("+" and "%20" become a blank, "%25" a percent sign, "%2B" a plus
// sign and a dozen more, upper case only, in one pass), and they trim form
// values on both sides. So that a program gets back exactly what the browser
// sent, a form value is written with "%" as "%25" and "+" as "%2B" and every
// other byte as it is; a value that this cannot carry (a control character,
// a blank at either end, more than 254 bytes) goes to a file of its own under
// [Form External], which the programs read raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct FormField {
  std::string name;
  std::string value;
};

// Splits an application/x-www-form-urlencoded body at "&" and decodes names
// and values ("+" is a blank, %XX a byte; a malformed escape stays as it is).
// Empty pairs are dropped; a pair without "=" has the value "".
std::vector<FormField> decode_form(std::string_view body);

// The fields as an application/x-www-form-urlencoded body that decode_form reads back
// exactly (a form the browser sent as multipart/form-data goes on as this).
std::string encode_form(const std::vector<FormField> &fields);

// The value as written on a [Form Literal] line.
std::string encode_literal(std::string_view value);

// True when the value has to travel in a [Form External] file.
bool needs_external(std::string_view value);

// A name the profile can carry: no "=", no control character, not starting
// with "[" (that would read as a section header). Other fields are dropped.
bool usable_field_name(std::string_view name);

// Everything about the request that goes into [CGI], [System], [Accept] and
// [Extra Headers]. Header names are given as the browser sent them.
struct CgiRequest {
  std::string protocol = "HTTP/1.1";
  std::string method;
  std::string executable_path;  // the program's URL path
  std::string query_string;     // raw, as it came
  std::string server_software = "portal-server";
  std::string server_name;
  std::string server_port;
  std::string server_admin;
  std::string remote_address;
  std::string document_root;
  std::string content_type;
  std::size_t content_length = 0;
  bool keep_alive = false;
  long gmt_offset_seconds = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // the posted content
};

// One form field as it is placed in the profile.
struct ProfileField {
  std::string name;
  std::string literal;        // encoded value, when external_path is empty
  std::string external_path;  // file holding the raw value
  std::size_t external_size = 0;
};

struct ProfilePaths {
  std::string output_file;
  std::string content_file;  // empty: no Content File line
};

// The whole data file (CRLF line ends). has_form writes a [Form Literal]
// section even when there is no literal field, so that the programs never
// fall back to reading the content file for a form post.
std::string build_profile(const CgiRequest &request, const ProfilePaths &paths,
                          const std::vector<ProfileField> &fields, bool has_form);

// A header name in the spelling the programs look for ("cookie" -> "Cookie",
// "ua-cpu" -> "UA-CPU", "x-my-header" -> "X-My-Header").
std::string canonical_header_name(std::string_view name);

}  // namespace server
