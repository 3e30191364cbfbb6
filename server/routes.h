// What a URL path (already percent-decoded) asks for. Anything that is not
// plainly one of these is not found; a path is never used to reach outside
// the folder it names.
//
//   /                                  the default start page
//   /<signin>.dll                      portalgate, staffgate, demogate
//   /exes/dlls<yy>/<program>.dll       a page program of that payroll year
//   /exes/dlls<yy>/statementview.exe   the pay-stub viewer (standard CGI)
//   /exes/<picture>                    the bureau logos (userlogo.gif, userlogod.gif)
//   /exes/dlls<yy>/<picture>           .gif .jpg .jpeg .png .bmp .ico
//   /exes/dlls<yy>/<document>          .pdf .xlsx, with a sign-in proof only
//   /<path>                            a static file of the web root
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class RouteKind {
  not_found,
  default_page,
  signin_program,
  year_program,
  standard_cgi,
  exes_picture,
  year_picture,
  document,
  web_file,
};

struct Route {
  RouteKind kind = RouteKind::not_found;
  std::string year;                   // two digits, for the year routes
  std::string program;                // lower-case program name
  std::string file_name;              // picture or document name, as asked
  std::vector<std::string> segments;  // web_file: the path below the web root
};

Route classify(std::string_view path);

// Content type of a static file by its extension ("" when not served).
std::string web_file_type(std::string_view name);
std::string year_file_type(std::string_view name);  // pictures and documents

}  // namespace server
