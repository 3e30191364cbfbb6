// "Ends the program": thrown where a page program must stop at once (after an error
// page, a refusal page, a missing argument). It is deliberately not a std::exception,
// so handlers written for errors do not swallow it; a catch-all that must clean up
// rethrows it. The program's main wrapper catches it, closes the tables and the page
// and returns the exit code.
#pragma once

namespace framework {

struct EndRequest {
  int exit_code = 0;
};

}  // namespace framework
