// "Ends the program": thrown where a page program must stop at once (after an error
// page, a refusal page, a missing argument). It is deliberately not a std::exception,
// so handlers written for errors do not swallow it; a catch-all that must clean up
// rethrows it. The program's main wrapper catches it, closes the tables and the page
// and returns the exit code.
#pragma once

namespace framework {

struct EndRequest {
  EndRequest(int code = 0) : exit_code(code) { ++on_its_way(); }
  EndRequest(const EndRequest& other) : exit_code(other.exit_code) { ++on_its_way(); }
  EndRequest& operator=(const EndRequest&) = default;
  ~EndRequest() { --on_its_way(); }

  int exit_code = 0;

  // How many are alive: thrown and not yet done with by the handler that caught them.
  static int& on_its_way() {
    static thread_local int n = 0;
    return n;
  }
};

// True while an EndRequest travels up the stack. The page that ends a request usually
// closed every table before it threw, so a guard that would put a table back on the way
// up (common::KeepPlace) must leave it alone.
inline bool request_ending() { return EndRequest::on_its_way() > 0; }

}  // namespace framework
