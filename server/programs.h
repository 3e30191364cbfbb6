// Which programs an installation may run. Only these names are ever started;
// a name must also exist as an executable file in its folder.
#pragma once

#include <span>
#include <string_view>

namespace server {

// The page programs of a payroll year's folder, addressed as
// /exes/dlls<yy>/<name>.dll (statementview as /exes/dlls<yy>/statementview.exe).
std::span<const std::string_view> year_programs();

// The sign-in programs at the server root (/portalgate.dll and so on).
std::span<const std::string_view> signin_programs();

// Lower-case name given; true when it is one of the lists above.
bool is_year_program(std::string_view name);
bool is_signin_program(std::string_view name);

// The one program that speaks standard CGI instead of Windows CGI.
inline constexpr std::string_view standard_cgi_program = "statementview";

}  // namespace server
