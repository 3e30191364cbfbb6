// A page program for tests only: it reads the request and writes back, one item per
// "<BR>", every request slot that is not "NIL", every form field and the user agent,
// with names and values URL-encoded so that any byte survives the trip:
//
//   S|<slot>|<value>   F|<name>|<value>   U|<user agent>   W|<working folder>
//   C|<key>|<value>    for each field "echo_setting" naming a setting
//
// Fields steering it: echo_exit=<n> ends with that exit code; echo_debug=<text> sends
// the text through DEBUGSTRING.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "framework/end_request.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/request.h"
#include "framework/settings.h"

using namespace framework;

namespace {

int echo(int argc, char** argv) {
  CGIINIT();
  if (argc < 2) return 0;
  CGIFORM(argv[1]);
  Process& p = P();
  for (int n = 1; n <= VarArray::kSize; ++n)
    if (p.VARARRAY[n] != kNil) PUT("S|" + std::to_string(n) + "|" + url_component(p.VARARRAY[n]), true);
  for (const FormField& f : p.AFIELDARRAY) {
    PUT("F|" + url_component(f.name) + "|" + url_component(f.value), true);
    if (f.name == "echo_setting")
      PUT("C|" + url_component(f.value) + "|" + url_component(setting(f.value, "<unset>")), true);
  }
  PUT("U|" + url_component(p.YUSERAGENT), true);
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) PUT(std::string("W|") + url_component(cwd), true);
  if (CGIFIELD("echo_debug") != kNil) DEBUGSTRING(CGIFIELD("echo_debug"));
  CLOSECGISESSION();
  if (CGIFIELD("echo_exit") != kNil) throw EndRequest{std::atoi(CGIFIELD("echo_exit").c_str())};
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Process process;
  ProcessScope scope(process);
  try {
    return echo(argc, argv);
  } catch (const EndRequest& end) {
    return end.exit_code;
  }
}
