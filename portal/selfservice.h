// Employee self-service in the login hub: an employee signs in with the company code and
// the employee number ("ABC0101") and the web password the employee master keeps
// (common/webpass.h), changes an initial password at the first sign-in, and reaches the
// employee menu with the reports and the pay stubs.
//
// Three requests come here, all with employee "T":
//   sign-in post    justbegin "T": the typed password against WEB_PASS; a password in the
//                   clear of older data signs in once and is stored in the one-way form
//   change post     employeeChangedThePassword "T": the limited proof of an initial-
//                   password sign-in (xUserPass) and the new password (UserPasswordE)
//   return          the employee's full proof (UserPasswordE / xUserPass), from the
//                   reports menu
// Only the company's settings and employee master are opened (OPEN_FILES mode 2): nothing
// of the company is created, rebuilt or packed for a request not yet verified.
#pragma once

#include <string>
#include <string_view>

namespace portal {

// The payroll year the employee banner shows: a two-digit year as given, a four-digit one
// less 2000, else `fallback`.
std::string employee_banner_year(std::string_view get_year_e, std::string_view fallback);

// The request with employee "T". Ends the request with its page.
[[noreturn]] void EMPLOYEE_SELF_SERVICE();

}  // namespace portal
